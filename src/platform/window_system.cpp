/*
 * Connects the window to X11: the constructor takes the display and window from GLFW and asks once
 * whether the window manager accepts drags, and the later calls hand those stored handles to the
 * X11 helpers. With no X11 display, drags are refused and the pointer's place is unknown.
 */
#include "platform/window_system.hpp"

#include "platform/x11_wm.hpp"

namespace orv::platform {

NativeWindow::NativeWindow(const GlfwApi& api, GLFWwindow* window) {
  Display* display = api.glfwGetX11Display ? api.glfwGetX11Display() : nullptr;
  display_ = display;
  if (display && api.glfwGetX11Window) window_ = api.glfwGetX11Window(window);
  moves_ = wm_offers_move_resize(display);
}

bool NativeWindow::start_drag(WmDrag how, ScreenPoint pointer) {
  if (!moves_ || !window_) return false;
  // The cast keeps the number, which goes unchanged into the window manager's message, so the
  // values of WmDrag must not be renumbered.
  return wm_start_drag(static_cast<Display*>(display_), static_cast<unsigned long>(window_),
                       static_cast<X11Drag>(how), X11Point{pointer.x, pointer.y});
}

std::optional<ScreenPoint> NativeWindow::pointer_on_screen() const {
  const auto p = x11_pointer_on_screen(static_cast<Display*>(display_));
  if (!p) return std::nullopt;
  return ScreenPoint{p->x, p->y};
}

// An X session ends its programs with SIGHUP or SIGTERM.
void NativeWindow::on_session_end(void (*)(void*, const char*), void*) {}

// The window library reads the work area from the window manager itself.
std::optional<ScreenRect> desktop_work_area() { return std::nullopt; }

std::vector<std::string> url_opener_argv(const std::string& url) { return {"/usr/bin/env", "xdg-open", url}; }

Status open_url_in_place(const std::string&) { return fail("the system opens no web address by itself"); }

}  // namespace orv::platform
