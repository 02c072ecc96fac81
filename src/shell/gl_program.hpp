#pragma once
// Building a program of the renderer's from the sources of its two stages, and using it: the
// calls it takes, found by name, and the building itself. Shared by the window's own programs.
#include <span>

namespace orv {

class ProgramCache;

// Finds the renderer's calls by name: `find(fn, "glName")` sets `fn`, null for one it lacks.
struct GlCallFinder {
  void* (*proc_address)(const char* name);
  template <typename Fn>
  void operator()(Fn& fn, const char* name) const {
    fn = reinterpret_cast<Fn>(proc_address(name));
  }
};

struct GlProgramCalls {
  using ProcAddress = void* (*)(const char* name);

  unsigned (*CreateShader)(unsigned) = nullptr;
  void (*ShaderSource)(unsigned, int, const char* const*, const int*) = nullptr;
  void (*CompileShader)(unsigned) = nullptr;
  void (*DeleteShader)(unsigned) = nullptr;
  unsigned (*CreateProgram)() = nullptr;
  void (*AttachShader)(unsigned, unsigned) = nullptr;
  void (*BindAttribLocation)(unsigned, unsigned, const char*) = nullptr;
  void (*LinkProgram)(unsigned) = nullptr;
  void (*GetProgramiv)(unsigned, unsigned, int*) = nullptr;
  void (*DeleteProgram)(unsigned) = nullptr;
  // And what every program's user calls on it.
  void (*UseProgram)(unsigned) = nullptr;
  int (*GetUniformLocation)(unsigned, const char*) = nullptr;

  // Each call by name, null for one the renderer lacks.
  void load(ProcAddress proc_address);
  bool complete() const;
  // The program of the two stages, each of `attributes` at its place in the list, linked through
  // `kept` when given (its stages then compiled only when no kept form serves); 0 when it does not
  // link.
  unsigned build(const char* vertex, const char* fragment, std::span<const char* const> attributes = {},
                 ProgramCache* kept = nullptr) const;
};

}  // namespace orv
