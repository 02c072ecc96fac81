/*
 * Loads a library with its symbols resolved at once, then hands each address found to its table
 * entry's own store function; after a missing required entry, the later slots stay untouched.
 */
#include "platform/lazy_library.hpp"

#include <dlfcn.h>

namespace orv::platform {

LazyBinding bind_library(const char* file, std::span<const LazyFunction> table) {
  LazyBinding bound;
  void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    bound.why_not_opened = why ? why : "";
    return bound;
  }
  bound.opened = true;
  for (const LazyFunction& f : table) {
    void* address = ::dlsym(handle, f.name);
    if (!address && !f.optional) {
      bound.missing = f.name;
      break;
    }
    f.store(f.slot, address);
  }
  return bound;
}

}  // namespace orv::platform
