#include "platform/glfw_api.hpp"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <windows.h>
#include <GLFW/glfw3native.h>

namespace orv::platform {

namespace {

// The controller libraries the window library loads at its start, in the order it tries them,
// and frees again at its end.
constexpr const wchar_t* kControllerLibraries[] = {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll",
                                                   L"xinput1_2.dll", L"xinput1_1.dll"};

// Under Wine the controller library runs a thread of its own from its first load. Freed, the
// library stops that thread and waits for its "done" event, and the thread still has the code
// after setting that event to run: once the wait is over the loader unmaps the library, and in
// a fraction of closes the thread goes on into unmapped pages, so the process ends with an
// access violation after the window has gone. Kept loaded to the process's end, the library
// is never freed while the thread runs; at the end the system stops the thread itself.
void keep_controller_library() {
  for (const wchar_t* name : kControllerLibraries) {
    HMODULE module = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module)) return;
  }
}

int init_keeping_controller_library() {
  const int started = ::glfwInit();
  if (started) keep_controller_library();
  return started;
}

}  // namespace

// The library is linked into the program, so the table is filled at once and never fails.
Result<const GlfwApi*> load_glfw() {
  static const GlfwApi api = [] {
    GlfwApi a;
#define ORV_GLFW_BIND(name) a.name = &::name;
    ORV_GLFW_FUNCTIONS(ORV_GLFW_BIND)
#undef ORV_GLFW_BIND
    a.glfwInit = init_keeping_controller_library;
    a.glfwGetWin32Window = [](GLFWwindow* w) -> void* { return ::glfwGetWin32Window(w); };
    return a;
  }();
  return &api;
}

}  // namespace orv::platform
