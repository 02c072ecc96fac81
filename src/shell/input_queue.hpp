#pragma once
// The window's input as the system reported it, queued, and how much of it one pass takes.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "shell/geometry.hpp"

namespace orv {

// One input event as the window reported it. Events wait in a queue so that a press and its
// release never reach the toolkit in one pass: it reads key and button state once per pass, and
// a click that xdotool sends within a millisecond would otherwise be lost.
struct InputEvent {
  enum class Kind { Key, Char, Button, Pointer, Leave, Wheel } kind;
  int code = 0;
  bool down = false;
  bool repeat = false;
  std::uint8_t mods = 0;
  char32_t ch = 0;
  Vec2 pos{};
  float wheel = 0;
};

// How many events from the queue's front the next pass takes: up to the first that would change
// a key or button already changed in this pass, or that comes with other modifiers than the keys
// and buttons before it in this pass. The toolkit holds one set of modifiers per pass: a chord
// whose modifier is let go right after its key (Ctrl+V with Ctrl up in the same pass, as a quick
// hand or a slow pass brings) would otherwise reach it as the bare key, and the paste or
// shortcut would be lost. Never 0 for a queue that holds events.
std::size_t events_for_pass(const std::deque<InputEvent>& queue);

}  // namespace orv
