#include "platform/glfw_api.hpp"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <windows.h>
#include <GLFW/glfw3native.h>

namespace orv::platform {

// The library is linked into the program, so the table is filled at once and never fails.
Result<const GlfwApi*> load_glfw() {
  static const GlfwApi api = [] {
    GlfwApi a;
#define ORV_GLFW_BIND(name) a.name = &::name;
    ORV_GLFW_FUNCTIONS(ORV_GLFW_BIND)
#undef ORV_GLFW_BIND
    a.glfwGetWin32Window = [](GLFWwindow* w) -> void* { return ::glfwGetWin32Window(w); };
    return a;
  }();
  return &api;
}

}  // namespace orv::platform
