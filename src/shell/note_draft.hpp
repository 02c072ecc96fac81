#pragma once
// The Brain editor's texts as a draft of a note: whether they hold anything that no stored note
// has, what another writer did to the open note meanwhile, and the steps away from them, which
// ask first rather than drop what the user typed. The Brain screen and the window's close
// prompt share it.
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "shell/app_state.hpp"
#include "shell/save_all.hpp"

namespace orv {

// Opening a note copies its title, body and tags into the editor; clearing empties them. Both
// end any question the editor was asking.
void open_note(AppState& state, const Note& note);
void clear_editor(AppState& state);

// Whether the editor's texts differ from what opening `note` puts there, read as a save would
// write them: the titles trimmed, the body exactly, the tags as the field splits them.
bool editor_differs_from(const AppState& state, const Note& note);

// Whether the editor holds text that would be lost if it were emptied now: a new note with any
// text, the open note's edits (unless the stored note already says the same), or the text of an
// open note that is no longer stored.
bool note_draft_unsaved(const AppState& state);

// Whether saving the editor now would put the user's text over another writer's change of the
// open note that the editor has not shown.
bool note_draft_conflicted(const AppState& state);

// Brings the editor up to the stored workspace: an untouched editor shows the stored note's new
// text; one with edits keeps them and notes the change; a note gone elsewhere leaves its text.
void follow_open_note(AppState& state);

// Writes the editor's note through the brain's write rule and saves at once.
enum class DraftWrite : std::uint8_t { Written, NeedsTitle, SaveFailed };
DraftWrite write_note_draft(AppState& state, std::int64_t now_ms, HeldFile held = HeldFile::TryNextPass);

// The editor's texts kept in the data folder (note-draft.json) when the window is stopped with
// nobody to ask about them, and offered back in the editor at the next start. The file goes
// once the editor no longer holds them unsaved (written, discarded, or the window closed by
// the user) and stays while it does, so a crash meanwhile loses nothing.
struct KeptDraft {
  std::string title, body, tags;
  std::optional<std::string> note_id;  // the open note the texts edit, if any
  std::optional<Note> source;          // that note as the editor took it in
  bool changed_elsewhere = false;      // another writer changed it under the texts since
};
KeptDraft draft_of(const AppState& state);
Status keep_note_draft(AppState& state, const KeptDraft& draft);
// At start: puts a kept draft in the editor, with a notice; a file that does not read stays
// where it is, and the notice says so.
void offer_kept_draft(AppState& state);
// Removes the file once nothing in the editor needs it (`settled`: the editor's texts are
// saved or were dropped by the user).
void forget_kept_draft(AppState& state, bool settled);

// "Save note": when the open note changed elsewhere under the user's edits, asks which text to
// keep instead of writing; otherwise writes. A change another writer saved since the last look
// at the file is taken in first.
void save_note_clicked(AppState& state, std::int64_t now_ms);
// The answer to that question: the other writer's text into the editor, or the user's own
// written over it.
void keep_other_text(AppState& state);
void save_own_text(AppState& state, std::int64_t now_ms);

// Opening another note (`open_id`) or a new one (none): at once when nothing would be lost,
// else the step waits in `note_leave` for an answer.
void leave_note_draft(AppState& state, std::optional<std::string> open_id);
enum class DraftAnswer : std::uint8_t { Save, Discard, KeepEditing };
void answer_note_leave(AppState& state, DraftAnswer answer, std::int64_t now_ms);

// The close control and the window system's close: true when the close must wait for the
// close prompt (the editor holds unsaved text), which it then opens.
bool ask_before_close(AppState& state);
// The close prompt's answer; true when the window may close now. A save that did not reach the
// disk keeps the window open.
bool answer_close(AppState& state, DraftAnswer answer, std::int64_t now_ms);

}  // namespace orv
