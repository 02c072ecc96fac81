// How much of the queued input one pass takes: never a key or button changed twice, and never
// keys or buttons with two sets of modifiers, so a chord reaches the toolkit whole.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "shell/input_queue.hpp"
#include "shell/input.hpp"

namespace orv {
namespace {

constexpr int kCtrl = 341, kV = 86, kA = 65;

InputEvent press(InputEvent::Kind kind, int code, bool down, std::uint8_t mods) {
  InputEvent e{kind};
  e.code = code;
  e.down = down;
  e.mods = mods;
  return e;
}
InputEvent key(int code, bool down, std::uint8_t mods = 0) { return press(InputEvent::Kind::Key, code, down, mods); }
InputEvent held(int code, std::uint8_t mods = 0) {
  InputEvent e = key(code, true, mods);
  e.repeat = true;
  return e;
}
InputEvent button(int code, bool down, std::uint8_t mods = 0) {
  return press(InputEvent::Kind::Button, code, down, mods);
}
InputEvent character(char32_t c) {
  InputEvent e{InputEvent::Kind::Char};
  e.ch = c;
  return e;
}
InputEvent pointer(float x, float y) {
  InputEvent e{InputEvent::Kind::Pointer};
  e.pos = {x, y};
  return e;
}

// Splits a queue into the passes that take it.
std::vector<std::size_t> passes(std::deque<InputEvent> q) {
  std::vector<std::size_t> out;
  while (!q.empty()) {
    const std::size_t n = events_for_pass(q);
    EXPECT_GT(n, 0u);
    if (n == 0) break;
    out.push_back(n);
    q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

TEST(InputQueue, EachPassTakesOneStateOfKeysButtonsAndModifiers) {
  const struct {
    std::string what;
    std::deque<InputEvent> queue;
    std::vector<std::size_t> passes;
  } cases[] = {
      // The order the window gets under load: Ctrl down in one pass, then V down, Ctrl up and
      // V up before the next.
      {"ctrl up right after v, its press a pass before",
       {key(kV, true, ModCtrl), key(kCtrl, false), key(kV, false)},
       {1, 2}},
      // Where the modifier's own press does not carry it yet.
      {"ctrl press without its own modifier", {key(kCtrl, true), key(kV, true, ModCtrl)}, {1, 1}},
      {"a press and its release", {key(kA, true), character(U'a'), key(kA, false)}, {2, 1}},
      {"typed keys with the same modifiers share a pass",
       {key(kA, true), character(U'a'), key(kV, true), character(U'v')},
       {4}},
      {"a held key's repeats", {key(kA, true), held(kA), held(kA), key(kA, false)}, {3, 1}},
      {"a click and its release", {pointer(1, 2), button(0, true), button(0, false)}, {2, 1}},
      {"ctrl+click with ctrl up in the same pass",
       {button(0, true, ModCtrl), key(kCtrl, false), button(0, false)},
       {1, 2}},
      {"characters and moves alone", {character(U'x'), pointer(3, 4), character(U'y')}, {3}},
  };
  for (const auto& c : cases) EXPECT_EQ(passes(c.queue), c.passes) << c.what;
}

}  // namespace
}  // namespace orv
