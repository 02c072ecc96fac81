#pragma once
// One pass's input, as the shortcuts read it: key presses and repeats with their modifiers, typed
// characters and the pointer. The window (or the UI driver) fills it and the toolkit's io from
// the same events; the pass empties it when it ends.
#include <cstdint>
#include <optional>
#include <vector>

#include "shell/geometry.hpp"

namespace orv {

// Key codes are the platform window's (letters are their upper-case ASCII codes).
enum class Key : int {
  Space = 32,
  A = 65, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Escape = 256,
  Enter = 257,
  Tab = 258,
  Backspace = 259,
  Insert = 260,
  Delete = 261,
  Right = 262,
  Left = 263,
  Down = 264,
  Up = 265,
  PageUp = 266,
  PageDown = 267,
  Home = 268,
  End = 269,
  KeypadEnter = 335,
};
inline constexpr int kKeyCodeCount = 512;

enum Mod : std::uint8_t { ModNone = 0, ModShift = 1, ModCtrl = 2, ModAlt = 4, ModSuper = 8 };

struct KeyEvent {
  Key key;
  bool repeat = false;
  std::uint8_t mods = ModNone;
};

struct InputTable {
  std::vector<KeyEvent> presses;  // presses and repeats; releases are not kept
  std::vector<char32_t> typed;
  std::optional<Vec2> pointer;    // none: outside the window
  std::uint8_t mods = ModNone;    // held during the pass

  bool command_held() const { return (mods & ModCtrl) != 0; }
  // Several presses of one key in one pass act once.
  bool pressed(Key k) const {
    for (const KeyEvent& e : presses) {
      if (e.key == k) return true;
    }
    return false;
  }
  bool typed_char(char32_t c) const {
    for (char32_t t : typed) {
      if (t == c) return true;
    }
    return false;
  }
  void clear_events() {
    presses.clear();
    typed.clear();
  }
};

}  // namespace orv
