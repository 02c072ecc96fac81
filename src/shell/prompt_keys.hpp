#pragma once
// The keyboard of a prompt. Its choices are numbered in the order they are drawn; Tab and
// Shift+Tab move the mark among them, Enter takes the marked one (the default choice until the
// mark moves) and Esc the cancel. A ring shows the marked choice.
#include <optional>
#include <string_view>

#include "shell/layout.hpp"

namespace orv {

struct AppState;

struct PromptChoices {
  int count = 0;
  int default_choice = 0;
  int cancel_choice = 0;
};

class PromptKeys {
 public:
  // A prompt on a screen takes the keys only while the screen does (no text field holds them, no
  // layer is open). A prompt that is itself a layer over everything (`layer`) takes them
  // whatever was open, and a text field beneath it lets go of the keyboard.
  PromptKeys(AppState& state, Ui& ui, std::string_view prompt, PromptChoices choices, bool layer = false);
  // Whether choice `i` was picked in this pass, by a click on its button or by the keyboard;
  // rings the button while it holds the mark.
  bool picked(const Ui& ui, int i, const Response& button) const;

 private:
  int marked_ = 0;
  std::optional<int> key_pick_;
  Rgba ring_;
};

}  // namespace orv
