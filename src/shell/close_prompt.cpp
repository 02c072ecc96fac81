/*
 * Decides whether a close of the window may go ahead, and draws the question when it may not. Two
 * flags in AppState carry a held-up close from pass to pass: close_asked, and
 * close_waits_for_save, which lets a later pass finish the close by itself. close_must_wait
 * handles the request, close_prompt draws the card and acts on the answer, and close_unattended
 * settles everything in one call without drawing. They learn of a failed save from unsaved_reason,
 * so each saves what is pending before it relies on that answer.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/unicode.hpp"
#include "shell/app_state.hpp"
#include "shell/disk_watch.hpp"
#include "shell/chrome.hpp"
#include "shell/layers.hpp"
#include "shell/note_draft.hpp"
#include "shell/prompt_keys.hpp"
#include "shell/save_all.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

constexpr std::string_view kUnsavedAtClose = "The note editor holds text that is not saved.";
// Of this and the two texts below at most one shows: a reason that blocked the last answer goes
// before this warning.
constexpr std::string_view kSaveReplaces =
    "Another writer changed this note since you opened it; saving puts your text in its place.";
constexpr std::string_view kNeedsTitle = "Give the note a title to save it.";
constexpr std::string_view kSaveFailed = "The note could not be saved, so the window stays open.";
constexpr std::string_view kStaysOpen = "The window stays open: the last save did not reach the disk.";
constexpr std::string_view kKeptHere =
    "Your changes are kept in this window. Free space or fix the data folder and try again; the window closes "
    "once everything is saved.";

bool nothing_unsaved(const AppState& state) {
  // unsaved_reason tells only of saves that failed; a change not tried yet shows in the dirty
  // flag.
  return !state.dirty && !state.kept_copy_unwritten && !unsaved_reason(state) && !note_draft_unsaved(state);
}

void end_close_wait(AppState& state) {
  state.close_asked = false;
  state.close_waits_for_save = false;
}

// The prompt's card over the whole window, which takes every input, so that nothing beneath
// answers a click while it asks; `body` draws below the kicker.
template <class Body>
void prompt_card(AppState& state, Ui& root, const Rect& card, Body&& body) {
  const Rect w = root.max_rect();
  top_layer(root, "##close-prompt", w, true, [&](Ui& layer) {
    const Painter& p = layer.painter();
    p.rect_filled(w, Rounding{}, Rgba{0, 0, 0, 100});
    p.rect_filled(card, Rounding::same(16), palette_color(Slot::Surface2));
    p.rect_stroke(card, Rounding::same(16), 1, palette_color(Slot::LineStrong));
    // The 22 taken off each side is the 44 that both callers subtract from the card's width to
    // measure their text, so these must change together.
    Ui inner = layer.child(card.shrink(22, 20));
    kicker_label(inner, "close the window", state.theme_state.palette.accent());
    inner.space(8);
    body(inner);
  });
}

// Closes unless what is pending cannot be written: then the prompt stays, with the reason.
void close_when_saved(AppState& state, Shell& shell) {
  if (state.dirty || state.kept_copy_unwritten) save_all(state);
  // Asked after the save, so that a failure of this very attempt keeps the window open. Both flags
  // are set because the close may come from the note question, with no failed save before it.
  if (unsaved_reason(state)) {
    state.close_asked = true;
    state.close_waits_for_save = true;
    return;
  }
  end_close_wait(state);
  shell.host().close();
}

// The prompt of a close that a failed save holds up.
void failed_save_prompt(AppState& state, Ui& root, const std::string& reason) {
  const Rect w = root.max_rect();
  const float width = std::min(w.width() - 80, 560.0f);
  const float text_width = width - 44;
  const Painter& measure = root.painter();
  // The card's size is needed before its content is drawn, so the texts are measured here with the
  // fonts and width they are drawn with below. In a window 600 wide the card is 520 and the text
  // wraps at 476.
  const float height = 130 + measure.layout_text(kStaysOpen, FontId::prop(13.5f), text_width).size.y +
                       measure.layout_text(reason, FontId::prop(12), text_width).size.y +
                       measure.layout_text(kKeptHere, FontId::prop(12), text_width).size.y;
  const Rect card = Rect::from_center_size(w.center(), {width, height});
  Shell& shell = root.shell();
  enum class Pick { TryAgain, CloseAnyway, KeepWorking };
  // The buttons only record the choice; it is carried out after the card is drawn, so no save or
  // close runs in the middle of the layer.
  std::optional<Pick> pick;
  prompt_card(state, root, card, [&](Ui& inner) {
    inner.label_wrapped(kStaysOpen, FontId::prop(13.5f), palette_color(Slot::Text));
    inner.space(6);
    inner.label_wrapped(reason, FontId::prop(12), kDangerText);
    inner.space(6);
    inner.label_wrapped(kKeptHere, FontId::prop(12), palette_color(Slot::Dim));
    inner.space(14);
    inner.horizontal([&](Ui& row) {
      const PromptKeys keys(state, row, "close-failed-save", {3, 0, 2}, true);
      if (keys.picked(row, 0, action_button(row, state.theme_state, "Try again", true))) pick = Pick::TryAgain;
      if (keys.picked(row, 1, danger_button(row, "Close anyway"))) pick = Pick::CloseAnyway;
      if (keys.picked(row, 2, action_button(row, state.theme_state, "Keep working", false))) pick = Pick::KeepWorking;
    });
  });
  if (!pick) return;
  switch (*pick) {
    case Pick::TryAgain:
      if (note_draft_unsaved(state)) {
        (void)answer_close(state, DraftAnswer::Save, std::max<std::int64_t>(shell.clock().wall_ms(), 0));
        // Set again whatever the answer did to it, so that the prompt stays up when the retry
        // fails; close_when_saved clears it on success.
        state.close_asked = true;
      } else {
        save_all(state);
      }
      if (nothing_unsaved(state)) close_when_saved(state, shell);
      return;
    case Pick::CloseAnyway:
      end_close_wait(state);
      shell.host().close();
      return;
    case Pick::KeepWorking:
      end_close_wait(state);
      // Cleared so that the next close does not open with a warning left over from this one.
      state.brain.note_draft_block = BrainFields::DraftBlock::None;
      return;
  }
}

}  // namespace

std::optional<std::string> unsaved_reason(const AppState& state) {
  if (state.save_failure && state.save_waits_for_holder) return std::string(kWaitingForHolder);
  if (state.save_failure) return fmt::format("could not save the workspace: {}", *state.save_failure);
  // An old failure stops counting once the file holds what the window holds, for instance after
  // another writer saved the same content. While control_on_disk is empty it differs from any
  // control, so the failure counts.
  if (state.control_save_failure && state.control_on_disk != state.control) {
    return fmt::format("could not save the control plane: {}", *state.control_save_failure);
  }
  return std::nullopt;
}

std::optional<std::string> close_unattended(AppState& state, std::int64_t now_ms) {
  std::vector<std::string> lost;
  // Other writers' changes are taken in before the conflict test below, which could otherwise miss
  // one and let the editor's text replace it.
  take_disk_changes(state);
  follow_open_note(state);
  if (note_draft_unsaved(state)) {
    const KeptDraft draft = draft_of(state);
    const bool writable = !unicode::trim(state.brain.note_title).empty() && !note_draft_conflicted(state);
    if (!writable || write_note_draft(state, now_ms, HeldFile::Wait) != DraftWrite::Written) {
      if (Status kept = keep_note_draft(state, draft); !kept) {
        lost.push_back(fmt::format("the note editor's text could not be kept in note-draft.json: {}", kept.error()));
      }
    } else {
      forget_kept_draft(state, true);
    }
  } else {
    forget_kept_draft(state, true);
  }
  if (state.dirty || state.kept_copy_unwritten) save_all(state, HeldFile::Wait);
  // The save's failure goes to the front. With a workspace error E and a draft that was kept, the
  // result reads "could not save the workspace: E; the note editor's text is kept in
  // note-draft.json".
  if (auto reason = unsaved_reason(state)) lost.insert(lost.begin(), std::move(*reason));
  if (lost.empty()) return std::nullopt;
  std::string text;
  for (const std::string& part : lost) text += (text.empty() ? "" : "; ") + part;
  if (state.note_draft_kept && lost.size() == 1) text += "; the note editor's text is kept in note-draft.json";
  return text;
}

bool close_must_wait(AppState& state) {
  if (ask_before_close(state)) return true;
  // What the passes have not written yet is written now, and a close never goes over a failure.
  if (state.dirty || state.kept_copy_unwritten) save_all(state);
  // Asked even when nothing was pending, since a failure from an earlier pass holds the close up
  // as well.
  if (!unsaved_reason(state)) return false;
  state.close_asked = true;
  state.close_waits_for_save = true;
  return true;
}

void close_prompt(AppState& state, Ui& root) {
  if (const auto reason = unsaved_reason(state)) {
    // Set here too, as a prompt opened for the note may meet a failure only now; once all is
    // saved, a later pass closes without another click.
    state.close_waits_for_save = true;
    failed_save_prompt(state, root, *reason);
    return;
  }
  // A retry of the pass saved what the close waited for: the close goes ahead.
  if (state.close_waits_for_save && nothing_unsaved(state)) {
    end_close_wait(state);
    root.shell().host().close();
    return;
  }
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
  prompt_card(state, root, card, [&](Ui& inner) {
    inner.label_wrapped(kUnsavedAtClose, FontId::prop(13.5f), palette_color(Slot::Text));
    inner.space(6);
    if (!warning.empty()) {
      inner.label_wrapped(warning, FontId::prop(12), kWarning);
      inner.space(6);
    }
    inner.space(14);
    inner.horizontal([&](Ui& row) {
      const PromptKeys keys(state, row, "close-unsaved-note", {3, 0, 2}, true);
      if (keys.picked(row, 0, action_button(row, state.theme_state, "Save and close", true))) {
        answer = DraftAnswer::Save;
      }
      if (keys.picked(row, 1, danger_button(row, "Discard and close"))) answer = DraftAnswer::Discard;
      if (keys.picked(row, 2, action_button(row, state.theme_state, "Keep editing", false))) {
        answer = DraftAnswer::KeepEditing;
      }
    });
  });
  // A wall clock before 1970 counts as 0. An answer that lets the close go on still passes through
  // close_when_saved, where a failed save can stop it.
  if (answer && answer_close(state, *answer, std::max<std::int64_t>(shell.clock().wall_ms(), 0))) {
    close_when_saved(state, shell);
  } else if (answer == DraftAnswer::KeepEditing) {
    // Without this, a later pass that finds everything saved could close the window on somebody
    // who chose to stay.
    state.close_waits_for_save = false;
  }
}

}  // namespace orv
