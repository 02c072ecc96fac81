#pragma once
// The window library, loaded when the window opens rather than at start where the system loads
// libraries that way: the MCP server and the one-shot commands never pay for it (or for the
// libraries it pulls in). Where it is linked in, the table points at its functions.
#include <string>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "core/result.hpp"

typedef struct _XDisplay Display;

namespace orv::platform {

// Each entry has the signature of the library function of the same name.
#define ORV_GLFW_FUNCTIONS(X)          \
  X(glfwInit)                          \
  X(glfwTerminate)                     \
  X(glfwSetErrorCallback)              \
  X(glfwDefaultWindowHints)            \
  X(glfwWindowHint)                    \
  X(glfwWindowHintString)              \
  X(glfwCreateWindow)                  \
  X(glfwDestroyWindow)                 \
  X(glfwMakeContextCurrent)            \
  X(glfwGetProcAddress)                \
  X(glfwSwapBuffers)                   \
  X(glfwSwapInterval)                  \
  X(glfwWindowShouldClose)             \
  X(glfwSetWindowShouldClose)          \
  X(glfwWaitEventsTimeout)             \
  X(glfwPollEvents)                    \
  X(glfwPostEmptyEvent)                \
  X(glfwGetWindowSize)                 \
  X(glfwGetFramebufferSize)            \
  X(glfwSetWindowSize)                 \
  X(glfwGetWindowPos)                  \
  X(glfwSetWindowPos)                  \
  X(glfwSetWindowSizeLimits)           \
  X(glfwGetWindowAttrib)               \
  X(glfwMaximizeWindow)                \
  X(glfwRestoreWindow)                 \
  X(glfwIconifyWindow)                 \
  X(glfwSetClipboardString)            \
  X(glfwGetClipboardString)            \
  X(glfwGetPrimaryMonitor)             \
  X(glfwGetMonitorWorkarea)            \
  X(glfwGetVideoMode)                  \
  X(glfwSetWindowUserPointer)          \
  X(glfwGetWindowUserPointer)          \
  X(glfwSetKeyCallback)                \
  X(glfwSetCharCallback)               \
  X(glfwSetMouseButtonCallback)        \
  X(glfwSetCursorPosCallback)          \
  X(glfwSetCursorEnterCallback)        \
  X(glfwSetScrollCallback)             \
  X(glfwSetWindowCloseCallback)        \
  X(glfwSetWindowRefreshCallback)      \
  X(glfwSetWindowSizeCallback)         \
  X(glfwGetCursorPos)                  \
  X(glfwCreateStandardCursor)          \
  X(glfwDestroyCursor)                 \
  X(glfwSetCursor)                     \
  X(glfwGetError)

struct GlfwApi {
#define ORV_GLFW_MEMBER(name) decltype(&::name) name = nullptr;
  ORV_GLFW_FUNCTIONS(ORV_GLFW_MEMBER)
#undef ORV_GLFW_MEMBER
  // Native access for the window manager's move and resize; null on the systems that lack them.
  Display* (*glfwGetX11Display)() = nullptr;
  unsigned long (*glfwGetX11Window)(GLFWwindow*) = nullptr;
  void* (*glfwGetWin32Window)(GLFWwindow*) = nullptr;
};

// Loads the library once per process; later calls give the same table or the same error.
Result<const GlfwApi*> load_glfw();

}  // namespace orv::platform
