/*
 * Counts the events one pass may take, walking from the front and stopping before the first that
 * conflicts with those already counted.
 */
#include "shell/input_queue.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace orv {

std::size_t events_for_pass(const std::deque<InputEvent>& queue) {
  std::vector<int> changed_keys;
  std::vector<int> changed_buttons;
  std::optional<std::uint8_t> pass_mods;
  auto seen = [](const std::vector<int>& v, int code) { return std::find(v.begin(), v.end(), code) != v.end(); };
  auto same_mods = [&pass_mods](std::uint8_t mods) {
    if (pass_mods && *pass_mods != mods) return false;
    pass_mods = mods;
    return true;
  };
  std::size_t n = 0;
  for (const InputEvent& e : queue) {
    if (e.kind == InputEvent::Kind::Key) {
      // A repeat changes no state, so it may share a pass with its press: down, repeat, up of one
      // key counts 2 and leaves the release queued.
      if (!e.repeat && seen(changed_keys, e.code)) break;
      if (!same_mods(e.mods)) break;
      if (!e.repeat) changed_keys.push_back(e.code);
    } else if (e.kind == InputEvent::Kind::Button) {
      if (seen(changed_buttons, e.code)) break;
      if (!same_mods(e.mods)) break;
      changed_buttons.push_back(e.code);
    }
    ++n;
  }
  return n;
}

}  // namespace orv
