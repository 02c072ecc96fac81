#pragma once
// What the undecorated window asks of the window system beyond the window library: handing a
// move or a resize to the system's own loop, the pointer on the screen, the desktop's work area,
// and opening a web address in the user's browser.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/glfw_api.hpp"

namespace orv::platform {

// The edges a resize drags; Move hands the whole window over.
enum class WmDrag : int {
  TopLeft = 0, Top = 1, TopRight = 2, Right = 3, BottomRight = 4, Bottom = 5, BottomLeft = 6, Left = 7,
  Move = 8,
};

struct ScreenPoint {
  int x = 0, y = 0;
};

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class NativeWindow {
 public:
  NativeWindow(const GlfwApi& api, GLFWwindow* window);
  // False when no window manager takes moves and resizes: the window then follows the pointer
  // by hand.
  bool system_moves() const { return moves_; }
  // Hands the drag the left button holds to the system, which moves the window by the
  // pointer's travel from `pointer`. The button's release goes to the system, not the window.
  bool start_drag(WmDrag how, ScreenPoint pointer);
  // The pointer on the screen, read from the system (not from events, which lag behind a move).
  std::optional<ScreenPoint> pointer_on_screen() const;
  // Calls `on_end(user, what)` on the window's thread when the user's session ends (`what`
  // names it: "the log-off", "the shut-down") where the system says so to the window; the
  // system may end the process as soon as the call returns. Where the session's end comes to
  // the process as a signal instead (see `on_stop_request`), nothing is called.
  void on_session_end(void (*on_end)(void* user, const char* what), void* user);

 private:
  void* display_ = nullptr;
  std::uintptr_t window_ = 0;
  bool moves_ = false;
};

// The desktop less the task bars, where the system says it apart from the window library.
std::optional<ScreenRect> desktop_work_area();

// The program that opens a web address, started and watched like any child; empty where the
// system opens addresses itself (`open_url_in_place`).
std::vector<std::string> url_opener_argv(const std::string& url);
Status open_url_in_place(const std::string& url);

}  // namespace orv::platform
