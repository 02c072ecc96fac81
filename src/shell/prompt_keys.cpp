#include "shell/prompt_keys.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "shell/app_state.hpp"
#include "shell/shell.hpp"

namespace orv {

PromptKeys::PromptKeys(AppState& state, Ui& ui, std::string_view prompt, PromptChoices choices, bool layer)
    : ring_(state.theme_state.palette.accent()) {
  AppState::PromptMark& mark = state.prompt_mark;
  // A prompt not drawn in the pass before is one that opens (again): it starts at its default.
  if (mark.prompt != prompt || mark.pass + 1 < state.pass_count || mark.marked >= choices.count) {
    mark.prompt = std::string(prompt);
    mark.marked = choices.default_choice;
  }
  mark.pass = state.pass_count;
  Shell& shell = ui.shell();
  const InputTable& in = shell.input();
  if (layer && shell.field_focus() && ImGui::GetCurrentContext()) ImGui::ClearActiveID();
  if (layer && in.pressed(Key::Escape)) key_pick_ = choices.cancel_choice;
  const bool keys = layer ? !shell.field_focus() : state.screen_keys;
  if (keys && choices.count > 0) {
    if (in.pressed(Key::Tab) && !in.command_held()) {
      const bool back = (in.mods & ModShift) != 0;
      mark.marked = (mark.marked + (back ? choices.count - 1 : 1)) % choices.count;
      // The prompt has the keyboard: the toolkit's own Tab does not move into a field as well.
      if (ImGui::GetCurrentContext()) ImGui::NavMoveRequestCancel();
    }
    if (in.pressed(Key::Enter) || in.pressed(Key::KeypadEnter)) key_pick_ = mark.marked;
    if (in.pressed(Key::Escape)) key_pick_ = choices.cancel_choice;
  }
  marked_ = mark.marked;
}

bool PromptKeys::picked(const Ui& ui, int i, const Response& button) const {
  if (i == marked_) ui.painter().rect_stroke(button.rect.expand(3), Rounding::same(10), 1.5f, ring_);
  return button.clicked || key_pick_ == i;
}

}  // namespace orv
