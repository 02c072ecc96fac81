/*
 * Both results depend on the arguments alone: a press position becomes a grip, and a grip with the
 * pointer's travel becomes a new box. Travel is measured from the box the drag began with, not
 * from the last one returned, so a resize pushed past the minimum and back again follows the
 * pointer without drift.
 */
#include "shell/window_drag.hpp"

#include <algorithm>

namespace orv {

namespace {

using platform::WmDrag;

struct Edges {
  bool left = false, right = false, top = false, bottom = false;
};

Edges edges_of(WmDrag how) {
  switch (how) {
    case WmDrag::TopLeft: return {.left = true, .top = true};
    case WmDrag::Top: return {.top = true};
    case WmDrag::TopRight: return {.right = true, .top = true};
    case WmDrag::Right: return {.right = true};
    case WmDrag::BottomRight: return {.right = true, .bottom = true};
    case WmDrag::Bottom: return {.bottom = true};
    case WmDrag::BottomLeft: return {.left = true, .bottom = true};
    case WmDrag::Left: return {.left = true};
    case WmDrag::Move: break;
  }
  return {};
}

}  // namespace

std::optional<WmDrag> grip_at(double x, double y, int width, int height) {
  // The far bands begin at width - 6 and height - 6: at width 800, x = 5.9 and x = 794 hit a band,
  // x = 6 does not.
  const bool left = x < kGripBand, right = x >= width - kGripBand;
  const bool top = y < kGripBand, bottom = y >= height - kGripBand;
  if (top && left) return WmDrag::TopLeft;
  if (top && right) return WmDrag::TopRight;
  if (bottom && left) return WmDrag::BottomLeft;
  if (bottom && right) return WmDrag::BottomRight;
  if (left) return WmDrag::Left;
  if (right) return WmDrag::Right;
  if (top) return WmDrag::Top;
  if (bottom) return WmDrag::Bottom;
  return std::nullopt;
}

WindowBox follow_drag(WmDrag how, WindowBox start, int dx, int dy) {
  if (how == WmDrag::Move) return {start.x + dx, start.y + dy, start.width, start.height};
  const Edges e = edges_of(how);
  WindowBox out = start;
  if (e.right) out.width = std::max(kMinWindowWidth, start.width + dx);
  if (e.bottom) out.height = std::max(kMinWindowHeight, start.height + dy);
  if (e.left) {
    out.width = std::max(kMinWindowWidth, start.width - dx);
    // Derived from the clamped width, not from dx, or the right edge would slide: x = 100, width =
    // 1000, dx = 300 give width 800 and x = 300.
    out.x = start.x + start.width - out.width;
  }
  if (e.top) {
    out.height = std::max(kMinWindowHeight, start.height - dy);
    out.y = start.y + start.height - out.height;
  }
  return out;
}

}  // namespace orv
