#include "shell/gl_program.hpp"

namespace orv {

namespace {

// The renderer's constants used here (the values of the published interface).
constexpr unsigned kVertexStage = 0x8B31, kFragmentStage = 0x8B30, kLinked = 0x8B82;

}  // namespace

void GlProgramCalls::load(ProcAddress proc_address) {
  const auto find = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(proc_address(name)); };
  find(CreateShader, "glCreateShader");
  find(ShaderSource, "glShaderSource");
  find(CompileShader, "glCompileShader");
  find(DeleteShader, "glDeleteShader");
  find(CreateProgram, "glCreateProgram");
  find(AttachShader, "glAttachShader");
  find(BindAttribLocation, "glBindAttribLocation");
  find(LinkProgram, "glLinkProgram");
  find(GetProgramiv, "glGetProgramiv");
  find(DeleteProgram, "glDeleteProgram");
  find(UseProgram, "glUseProgram");
  find(GetUniformLocation, "glGetUniformLocation");
}

bool GlProgramCalls::complete() const {
  return CreateShader && ShaderSource && CompileShader && DeleteShader && CreateProgram && AttachShader &&
         BindAttribLocation && LinkProgram && GetProgramiv && DeleteProgram && UseProgram && GetUniformLocation;
}

unsigned GlProgramCalls::build(const char* vertex, const char* fragment, std::span<const char* const> attributes) const {
  const auto stage = [&](unsigned kind, const char* source) {
    const unsigned s = CreateShader(kind);
    ShaderSource(s, 1, &source, nullptr);
    CompileShader(s);
    return s;
  };
  const unsigned v = stage(kVertexStage, vertex), f = stage(kFragmentStage, fragment);
  const unsigned program = CreateProgram();
  AttachShader(program, v);
  AttachShader(program, f);
  for (unsigned i = 0; i < attributes.size(); ++i) BindAttribLocation(program, i, attributes[i]);
  LinkProgram(program);
  DeleteShader(v);
  DeleteShader(f);
  int linked = 0;
  GetProgramiv(program, kLinked, &linked);
  if (!linked) {
    DeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace orv
