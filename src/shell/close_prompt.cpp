#include <algorithm>
#include <optional>

#include "shell/app_state.hpp"
#include "shell/chrome.hpp"
#include "shell/layers.hpp"
#include "shell/note_draft.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

constexpr std::string_view kUnsavedAtClose = "The note editor holds text that is not saved.";
constexpr std::string_view kSaveReplaces =
    "Another writer changed this note since you opened it; saving puts your text in its place.";
constexpr std::string_view kNeedsTitle = "Give the note a title to save it.";
constexpr std::string_view kSaveFailed = "The note could not be saved, so the window stays open.";

}  // namespace

void close_prompt(AppState& state, Ui& root) {
  const Rect w = root.max_rect();
  std::string_view warning;
  if (state.brain.note_draft_block == BrainFields::DraftBlock::NeedsTitle) {
    warning = kNeedsTitle;
  } else if (state.brain.note_draft_block == BrainFields::DraftBlock::SaveFailed) {
    warning = kSaveFailed;
  } else if (note_draft_conflicted(state)) {
    warning = kSaveReplaces;
  }
  const float width = std::min(w.width() - 80, 520.0f);
  float height = 134;
  if (!warning.empty()) {
    // The card grows by the lines the warning wraps to.
    height += root.painter().layout_text(warning, FontId::prop(12), width - 44).size.y + 6;
  }
  const Rect card = Rect::from_center_size(w.center(), {width, height});
  Shell& shell = root.shell();
  std::optional<DraftAnswer> answer;
  // The whole window takes input, so nothing beneath the prompt answers a click while it asks.
  top_layer(root, "##close-prompt", w, true, [&](Ui& layer) {
    const Painter& p = layer.painter();
    p.rect_filled(w, Rounding{}, Rgba{0, 0, 0, 100});
    p.rect_filled(card, Rounding::same(16), palette_color(Slot::Surface2));
    p.rect_stroke(card, Rounding::same(16), 1, palette_color(Slot::LineStrong));
    Ui inner = layer.child(card.shrink(22, 20));
    kicker_label(inner, "close the window", state.theme_state.palette.accent());
    inner.space(8);
    inner.label_wrapped(kUnsavedAtClose, FontId::prop(13.5f), palette_color(Slot::Text));
    inner.space(6);
    if (!warning.empty()) {
      inner.label_wrapped(warning, FontId::prop(12), kWarning);
      inner.space(6);
    }
    inner.space(14);
    inner.horizontal([&](Ui& row) {
      if (action_button(row, state.theme_state, "Save and close", true).clicked) answer = DraftAnswer::Save;
      if (danger_button(row, "Discard and close").clicked) answer = DraftAnswer::Discard;
      if (action_button(row, state.theme_state, "Keep editing", false).clicked) answer = DraftAnswer::KeepEditing;
    });
  });
  if (!answer && shell.input().pressed(Key::Escape)) answer = DraftAnswer::KeepEditing;
  if (answer && answer_close(state, *answer, std::max<std::int64_t>(shell.clock().wall_ms(), 0))) shell.host().close();
}

}  // namespace orv
