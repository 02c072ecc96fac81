/*
 * Fills one process-wide table of GLFW function pointers from the shared library at run time.
 * load_glfw runs open_library once, when its local static is initialised, and keeps the result, so
 * a failed load is not tried again.
 */
#include "platform/glfw_api.hpp"

#include <fmt/format.h>

#include "platform/lazy_library.hpp"

namespace orv::platform {

namespace {

Result<const GlfwApi*> open_library() {
  // Static because the caller gets a pointer to it that outlives this call.
  static GlfwApi api;
#define ORV_GLFW_ENTRY(name) lazy_function(#name, api.name),
  const LazyFunction table[] = {ORV_GLFW_FUNCTIONS(ORV_GLFW_ENTRY)
                                // Native access for the window manager, where the library has it.
                                lazy_function("glfwGetX11Display", api.glfwGetX11Display, true),
                                lazy_function("glfwGetX11Window", api.glfwGetX11Window, true)};
#undef ORV_GLFW_ENTRY
  const LazyBinding bound = bind_library("libglfw.so.3", table);
  if (!bound.opened) return fail(fmt::format("could not load the window library: {}", bound.why_not_opened));
  if (!bound.ok()) return fail(fmt::format("the window library lacks {}", bound.missing));
  return &api;
}

}  // namespace

Result<const GlfwApi*> load_glfw() {
  static const Result<const GlfwApi*> loaded = open_library();
  return loaded;
}

}  // namespace orv::platform
