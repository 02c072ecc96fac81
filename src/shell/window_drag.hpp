#pragma once
// The undecorated window's own grips: where a press starts a resize, and where a move or a
// resize puts the window as the pointer travels. Pure, so that the window only applies it.
#include <optional>

#include "platform/window_system.hpp"

namespace orv {

// The smallest window a resize leaves.
inline constexpr int kMinWindowWidth = 800;
inline constexpr int kMinWindowHeight = 600;
// The band along each edge that resizes the window.
inline constexpr double kGripBand = 6.0;

// Which edge grip, if any, lies under a point of a window of the given size; corners win over
// edges.
std::optional<platform::WmDrag> grip_at(double x, double y, int width, int height);

// A window's place and size on the screen.
struct WindowBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowBox&) const = default;
};

// Where a drag puts a window that was at `start` when it began, the pointer having travelled
// (dx, dy) since: a move follows the pointer; a resize moves the dragged edges, stops at the
// smallest size and keeps the opposite edges where they were.
WindowBox follow_drag(platform::WmDrag how, WindowBox start, int dx, int dy);

}  // namespace orv
