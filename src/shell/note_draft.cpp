#include "shell/note_draft.hpp"

#include "core/find_by_id.hpp"
#include "core/unicode.hpp"
#include "mcp/brain_tools.hpp"
#include "shell/disk_watch.hpp"
#include "shell/frame.hpp"
#include "shell/save_all.hpp"
#include "store/brain.hpp"

namespace orv {

namespace {

constexpr std::string_view kChangedElsewhere = "Another writer changed this note; the editor keeps your edits.";
constexpr std::string_view kDeletedElsewhere =
    "This note is no longer in the workspace; the editor keeps its text, and Save note writes it again.";

const Note* stored_note(const AppState& state) {
  if (!state.brain.selected_note) return nullptr;
  return find_by_id(state.workspace.notes, *state.brain.selected_note);
}

bool editor_blank(const AppState& state) {
  return unicode::trim(state.brain.note_title).empty() && unicode::trim(state.brain.note_body).empty() &&
         split_tags(state.brain.note_tags).empty();
}

void end_questions(AppState& state) {
  state.brain.note_changed_elsewhere = false;
  state.brain.note_conflict_asked = false;
  state.brain.note_leave.reset();
  state.brain.note_draft_block = BrainFields::DraftBlock::None;
}

void take_leave(AppState& state, const BrainFields::NoteLeave& to) {
  if (!to.open_id) {
    clear_editor(state);
    return;
  }
  if (const Note* note = find_by_id(state.workspace.notes, *to.open_id)) {
    open_note(state, *note);
  } else {
    // The note went while the question waited: the editor's text is written or discarded
    // already, so the editor starts a new note.
    clear_editor(state);
  }
}

BrainFields::DraftBlock block_of(DraftWrite w) {
  switch (w) {
    case DraftWrite::NeedsTitle:
      return BrainFields::DraftBlock::NeedsTitle;
    case DraftWrite::SaveFailed:
      return BrainFields::DraftBlock::SaveFailed;
    case DraftWrite::Written:
      break;
  }
  return BrainFields::DraftBlock::None;
}

}  // namespace

void open_note(AppState& state, const Note& note) {
  state.brain.selected_note = note.id;
  state.brain.note_title = note.title;
  state.brain.note_body = note.body;
  state.brain.note_tags = join_tags(note.tags);
  state.brain.note_source = note;
  state.brain.brain_notice.reset();
  end_questions(state);
}

void clear_editor(AppState& state) {
  state.brain.selected_note.reset();
  state.brain.note_title.clear();
  state.brain.note_body.clear();
  state.brain.note_tags.clear();
  state.brain.note_source.reset();
  state.brain.brain_notice.reset();
  end_questions(state);
}

bool editor_differs_from(const AppState& state, const Note& note) {
  // Both sides as opening the note and a save read them: a stored title with outer spaces, or
  // tags that another tool wrote unsplit, are no edit of the user's.
  return unicode::trim(state.brain.note_title) != unicode::trim(note.title) || state.brain.note_body != note.body ||
         split_tags(state.brain.note_tags) != split_tags(join_tags(note.tags));
}

bool note_draft_unsaved(const AppState& state) {
  const Note* stored = stored_note(state);
  if (!stored) return !editor_blank(state);
  if (!editor_differs_from(state, *stored)) return false;
  return !state.brain.note_source || editor_differs_from(state, *state.brain.note_source);
}

bool note_draft_conflicted(const AppState& state) {
  return state.brain.note_changed_elsewhere && stored_note(state) && note_draft_unsaved(state);
}

void follow_open_note(AppState& state) {
  if (!state.brain.selected_note || !state.brain.note_source) return;
  const Note* stored = stored_note(state);
  if (!stored) {
    state.brain.brain_notice = std::string(kDeletedElsewhere);
    return;
  }
  if (*stored == *state.brain.note_source) return;
  if (!editor_differs_from(state, *state.brain.note_source)) {
    open_note(state, *stored);
    return;
  }
  state.brain.note_source = *stored;
  state.brain.note_changed_elsewhere = true;
  state.brain.brain_notice = std::string(kChangedElsewhere);
}

DraftWrite write_note_draft(AppState& state, std::int64_t now_ms) {
  const std::string title(unicode::trim(state.brain.note_title));
  if (title.empty()) return DraftWrite::NeedsTitle;
  const Note written = write_note(state.workspace, state.brain.selected_note, title, state.brain.note_body,
                                  split_tags(state.brain.note_tags), std::max<std::int64_t>(now_ms, 0));
  state.brain.selected_note = written.id;
  state.brain.note_source = written;
  state.brain.brain_notice.reset();
  end_questions(state);
  state.dirty = true;
  save_all(state);
  // A failed save keeps the note in the window's workspace and tries again on a later pass.
  return state.dirty ? DraftWrite::SaveFailed : DraftWrite::Written;
}

void save_note_clicked(AppState& state, std::int64_t now_ms) {
  take_disk_changes(state);
  follow_open_note(state);
  if (note_draft_conflicted(state)) {
    state.brain.note_conflict_asked = true;
    state.brain.note_leave.reset();
    return;
  }
  (void)write_note_draft(state, now_ms);
}

void keep_other_text(AppState& state) {
  if (const Note* stored = stored_note(state)) {
    open_note(state, *stored);
  } else {
    end_questions(state);
  }
}

void save_own_text(AppState& state, std::int64_t now_ms) { (void)write_note_draft(state, now_ms); }

void leave_note_draft(AppState& state, std::optional<std::string> open_id) {
  BrainFields::NoteLeave to{std::move(open_id)};
  if (!note_draft_unsaved(state)) {
    take_leave(state, to);
    return;
  }
  state.brain.note_leave = std::move(to);
  state.brain.note_conflict_asked = false;
  state.brain.note_draft_block = BrainFields::DraftBlock::None;
}

void answer_note_leave(AppState& state, DraftAnswer answer, std::int64_t now_ms) {
  if (!state.brain.note_leave) return;
  const BrainFields::NoteLeave to = *state.brain.note_leave;
  switch (answer) {
    case DraftAnswer::KeepEditing:
      state.brain.note_leave.reset();
      state.brain.note_draft_block = BrainFields::DraftBlock::None;
      return;
    case DraftAnswer::Save: {
      const DraftWrite w = write_note_draft(state, now_ms);
      if (w == DraftWrite::NeedsTitle) {
        state.brain.note_leave = to;
        state.brain.note_draft_block = BrainFields::DraftBlock::NeedsTitle;
        return;
      }
      // A failed save still holds the note in the window's workspace, which keeps trying.
      take_leave(state, to);
      return;
    }
    case DraftAnswer::Discard:
      take_leave(state, to);
      return;
  }
}

bool ask_before_close(AppState& state) {
  follow_open_note(state);
  if (!note_draft_unsaved(state)) return false;
  state.close_asked = true;
  state.brain.note_draft_block = BrainFields::DraftBlock::None;
  return true;
}

bool answer_close(AppState& state, DraftAnswer answer, std::int64_t now_ms) {
  switch (answer) {
    case DraftAnswer::KeepEditing:
      state.close_asked = false;
      state.brain.note_draft_block = BrainFields::DraftBlock::None;
      navigate(state, Screen::Brain);
      return false;
    case DraftAnswer::Save: {
      const DraftWrite w = write_note_draft(state, now_ms);
      state.brain.note_draft_block = block_of(w);
      if (w != DraftWrite::Written) return false;
      state.close_asked = false;
      return true;
    }
    case DraftAnswer::Discard:
      state.close_asked = false;
      return true;
  }
  return false;
}

}  // namespace orv
