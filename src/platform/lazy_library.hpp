#pragma once
// A library opened when first needed rather than at start, and a table of its functions bound to
// pointers. The library stays loaded for the rest of the process: what was bound from it, and
// its global state, stay valid.
#include <span>
#include <string>

namespace orv::platform {

// One entry of a table: the function's name in the library and the pointer it is bound to.
struct LazyFunction {
  const char* name;
  void* slot;
  void (*store)(void* slot, void* address);
  bool optional;  // left null when the library lacks it, which fails nothing
};

template <class F>
LazyFunction lazy_function(const char* name, F& slot, bool optional = false) {
  return {name, &slot, [](void* s, void* address) { *static_cast<F*>(s) = reinterpret_cast<F>(address); }, optional};
}

// What became of a binding. The entries bound before a failure keep their pointers.
struct LazyBinding {
  bool opened = false;
  std::string why_not_opened;     // the system's text when the library could not be opened
  const char* missing = nullptr;  // else the first function of the table the library lacks
  bool ok() const { return opened && !missing; }
};

// Opens the library `file` and binds every function of `table`, in order, until one is missing.
LazyBinding bind_library(const char* file, std::span<const LazyFunction> table);

}  // namespace orv::platform
