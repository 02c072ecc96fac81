#include "platform/glfw_api.hpp"

#include <dlfcn.h>

#include <fmt/format.h>

namespace orv::platform {

namespace {

Result<const GlfwApi*> open_library() {
  void* lib = ::dlopen("libglfw.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return fail(fmt::format("could not load the window library: {}", ::dlerror()));
  static GlfwApi api;
#define ORV_GLFW_RESOLVE(name)                                                        \
  api.name = reinterpret_cast<decltype(api.name)>(::dlsym(lib, #name));              \
  if (!api.name) return fail(fmt::format("the window library lacks {}", #name));
  ORV_GLFW_FUNCTIONS(ORV_GLFW_RESOLVE)
#undef ORV_GLFW_RESOLVE
  api.glfwGetX11Display = reinterpret_cast<decltype(api.glfwGetX11Display)>(::dlsym(lib, "glfwGetX11Display"));
  api.glfwGetX11Window = reinterpret_cast<decltype(api.glfwGetX11Window)>(::dlsym(lib, "glfwGetX11Window"));
  return &api;
}

}  // namespace

Result<const GlfwApi*> load_glfw() {
  static const Result<const GlfwApi*> loaded = open_library();
  return loaded;
}

}  // namespace orv::platform
