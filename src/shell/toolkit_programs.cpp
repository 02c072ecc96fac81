// The toolkit's renderer builds its program through the table of calls its loader fills in
// (published with the loader's header); for as long as a KeptToolkitPrograms lives, five entries
// of that table are this file's: a stage's source is noted and its compile put off, and the
// program's link goes through the cache, which compiles the stages only when no kept form serves.
// Compiled on its own: the loader's header names every call of the renderer as a macro.
#include <backends/imgui_impl_opengl3_loader.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/program_cache.hpp"

namespace orv {

namespace {

struct Stage {
  GLenum kind = 0;
  std::string source;
  bool put_off = false;  // its compile waits for the link
};

struct Interposed {
  ProgramCache* cache = nullptr;
  PFNGLCREATESHADERPROC create = nullptr;
  PFNGLSHADERSOURCEPROC source = nullptr;
  PFNGLCOMPILESHADERPROC compile = nullptr;
  PFNGLGETSHADERIVPROC get_stage = nullptr;
  PFNGLATTACHSHADERPROC attach = nullptr;
  PFNGLLINKPROGRAMPROC link = nullptr;
  std::map<GLuint, Stage> stages;
  std::map<GLuint, std::vector<GLuint>> attached;
};

// The table's entries are plain calls, so what they need is here for the one window's thread.
Interposed* g_interposed = nullptr;

GLuint APIENTRY create_stage(GLenum kind) {
  const GLuint stage = g_interposed->create(kind);
  if (stage) g_interposed->stages[stage].kind = kind;
  return stage;
}

void APIENTRY note_source(GLuint stage, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
  std::string text;
  for (GLsizei i = 0; i < count; ++i) {
    if (!strings[i]) continue;
    text.append(strings[i], lengths && lengths[i] >= 0 ? static_cast<std::size_t>(lengths[i]) : std::strlen(strings[i]));
  }
  g_interposed->stages[stage].source = std::move(text);
  g_interposed->source(stage, count, strings, lengths);
}

void APIENTRY put_off_compile(GLuint stage) {
  auto it = g_interposed->stages.find(stage);
  if (it == g_interposed->stages.end()) {
    g_interposed->compile(stage);
    return;
  }
  it->second.put_off = true;
}

// A stage whose compile is put off answers that it compiled: the link says whether it did.
void APIENTRY stage_value(GLuint stage, GLenum what, GLint* value) {
  auto it = g_interposed->stages.find(stage);
  if (what == GL_COMPILE_STATUS && it != g_interposed->stages.end() && it->second.put_off) {
    *value = GL_TRUE;
    return;
  }
  g_interposed->get_stage(stage, what, value);
}

void APIENTRY attach_stage(GLuint program, GLuint stage) {
  g_interposed->attached[program].push_back(stage);
  g_interposed->attach(program, stage);
}

void APIENTRY link_program(GLuint program) {
  Interposed& in = *g_interposed;
  const std::vector<GLuint> stages = in.attached[program];
  const Stage* vertex = nullptr;
  const Stage* fragment = nullptr;
  bool known = stages.size() == 2;
  for (GLuint s : stages) {
    auto it = in.stages.find(s);
    if (it == in.stages.end()) {
      known = false;
    } else if (it->second.kind == GL_VERTEX_SHADER) {
      vertex = &it->second;
    } else if (it->second.kind == GL_FRAGMENT_SHADER) {
      fragment = &it->second;
    }
  }
  const auto build = [&] {
    for (GLuint s : stages) {
      auto it = in.stages.find(s);
      if (it != in.stages.end() && std::exchange(it->second.put_off, false)) in.compile(s);
    }
    in.link(program);
  };
  if (known && vertex && fragment) {
    in.cache->link(program, vertex->source, fragment->source, {}, build);
  } else {
    build();
  }
  // Linked from a kept form, the program needs its stages no more.
  for (GLuint s : stages) {
    if (auto it = in.stages.find(s); it != in.stages.end()) it->second.put_off = false;
  }
}

}  // namespace

KeptToolkitPrograms::KeptToolkitPrograms(ProgramCache& cache) {
  auto& gl = imgl3wProcs.gl;
  if (!cache.keeps() || g_interposed || !gl.CreateShader || !gl.ShaderSource || !gl.CompileShader || !gl.GetShaderiv ||
      !gl.AttachShader || !gl.LinkProgram) {
    return;
  }
  g_interposed = new Interposed{&cache, gl.CreateShader, gl.ShaderSource, gl.CompileShader, gl.GetShaderiv,
                                gl.AttachShader, gl.LinkProgram, {}, {}};
  gl.CreateShader = create_stage;
  gl.ShaderSource = note_source;
  gl.CompileShader = put_off_compile;
  gl.GetShaderiv = stage_value;
  gl.AttachShader = attach_stage;
  gl.LinkProgram = link_program;
  installed_ = true;
}

KeptToolkitPrograms::~KeptToolkitPrograms() {
  if (!installed_) return;
  auto& gl = imgl3wProcs.gl;
  // A stage no program linked is compiled now, as it would have been.
  for (auto& [stage, s] : g_interposed->stages) {
    if (s.put_off) g_interposed->compile(stage);
  }
  gl.CreateShader = g_interposed->create;
  gl.ShaderSource = g_interposed->source;
  gl.CompileShader = g_interposed->compile;
  gl.GetShaderiv = g_interposed->get_stage;
  gl.AttachShader = g_interposed->attach;
  gl.LinkProgram = g_interposed->link;
  delete std::exchange(g_interposed, nullptr);
}

}  // namespace orv
