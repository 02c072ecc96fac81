/*
 * Builds a linked shader program through function pointers looked up by name at run time. load
 * fills the pointers, complete tells whether all were found, and build calls them directly, so it
 * needs a loaded, complete table and a current context. Compiling and linking sit in one closure,
 * which build runs itself or hands to the cache.
 */
#include "shell/gl_program.hpp"

#include <string>

#include "shell/program_cache.hpp"

namespace orv {

namespace {

// The renderer's constants used here (the values of the published interface).
constexpr unsigned kVertexStage = 0x8B31, kFragmentStage = 0x8B30, kLinked = 0x8B82;

}  // namespace

void GlProgramCalls::load(ProcAddress proc_address) {
  const GlCallFinder find{proc_address};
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

unsigned GlProgramCalls::build(const char* vertex, const char* fragment, std::span<const char* const> attributes,
                               ProgramCache* kept) const {
  // The length is passed as null, so each source has to end with a null character.
  const auto stage = [&](unsigned kind, const char* source) {
    const unsigned s = CreateShader(kind);
    ShaderSource(s, 1, &source, nullptr);
    return s;
  };
  const unsigned v = stage(kVertexStage, vertex), f = stage(kFragmentStage, fragment);
  const unsigned program = CreateProgram();
  AttachShader(program, v);
  AttachShader(program, f);
  std::string bound;
  // Locations take effect only at the next link, so they are bound before it. The names are also
  // joined in order, {"a", "b"} giving "a\nb\n", so another order gives the cache another text.
  for (unsigned i = 0; i < attributes.size(); ++i) {
    BindAttribLocation(program, i, attributes[i]);
    bound += attributes[i];
    bound += '\n';
  }
  const auto compile_and_link = [&] {
    CompileShader(v);
    CompileShader(f);
    LinkProgram(program);
  };
  bool linked = false;
  if (kept) {
    linked = kept->link(program, vertex, fragment, bound, compile_and_link);
  } else {
    compile_and_link();
    int status = 0;
    GetProgramiv(program, kLinked, &status);
    linked = status != 0;
  }
  // A shader still attached is only marked here and goes away with its program, so this suits both
  // outcomes.
  DeleteShader(v);
  DeleteShader(f);
  if (!linked) {
    DeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace orv
