/*
 * Guards the text in the note editor against loss: it decides whether that text is unsaved, reacts
 * when the stored note changes underneath it, and holds back leaving or closing until the user
 * answers. Three versions are compared: the editor's fields, the note as last taken in
 * (`note_source`) and the note now in the workspace. `follow_open_note` brings the last two
 * together and has to run before a conflict can be seen. Writing goes through `write_note_draft`,
 * which ends the open questions. Separately, a draft file carries the unsaved text and its source
 * over a stop of the window.
 */
#include "shell/note_draft.hpp"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "core/find_by_id.hpp"
#include "core/json_write.hpp"
#include "core/unicode.hpp"
#include "mcp/brain_tools.hpp"
#include "shell/disk_watch.hpp"
#include "shell/frame.hpp"
#include "shell/save_all.hpp"
#include "platform/files.hpp"
#include "store/brain.hpp"

namespace orv {

namespace {

constexpr std::string_view kChangedElsewhere = "Another writer changed this note; the editor keeps your edits.";
constexpr std::string_view kDraftFile = "note-draft.json";
constexpr std::string_view kDraftBack =
    "The editor holds the text it had when the window was stopped; it is not saved yet.";
constexpr std::string_view kDeletedElsewhere =
    "This note is no longer in the workspace; the editor keeps its text, and Save note writes it again.";

// Null both for a new note and for a selected note whose id has left the workspace; callers that
// must tell the two apart check `selected_note` themselves.
const Note* stored_note(const AppState& state) {
  if (!state.brain.selected_note) return nullptr;
  return find_by_id(state.workspace.notes, *state.brain.selected_note);
}

// Text of only spaces counts as blank, as do tags that split into none, so a new note holding
// nothing else is left without a question.
bool editor_blank(const AppState& state) {
  return unicode::trim(state.brain.note_title).empty() && unicode::trim(state.brain.note_body).empty() &&
         split_tags(state.brain.note_tags).empty();
}

// Leaves the texts, the selection and `close_asked` alone; closing the window is settled in
// `answer_close`.
void end_questions(AppState& state) {
  state.brain.note_changed_elsewhere = false;
  state.brain.note_conflict_asked = false;
  state.brain.note_leave.reset();
  state.brain.note_draft_block = BrainFields::DraftBlock::None;
}

// Replaces the editor's content without asking, so the text must be written or given up before
// this runs. No `open_id` means a new note.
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

std::filesystem::path draft_path(const AppState& state) { return state.store.folder / std::string(kDraftFile); }

// The keys must stay the same as those `note_of` reads, or a field is lost over a restart.
json::Value note_value(const Note& n) {
  return json::Value{{"id", n.id},         {"title", n.title},         {"body", n.body},
                     {"tags", n.tags},     {"stub", n.stub},           {"source", n.source},
                     {"createdAt", n.createdAt}, {"updatedAt", n.updatedAt}};
}

// A missing key gives an empty text, false or 0, and tags that are not strings are dropped.
Note note_of(const json::Value& v) {
  Note n;
  n.id = v.value("id", "");
  n.title = v.value("title", "");
  n.body = v.value("body", "");
  if (const auto tags = v.find("tags"); tags != v.end() && tags->is_array()) {
    for (const auto& t : *tags) {
      if (t.is_string()) n.tags.push_back(t.get<std::string>());
    }
  }
  n.stub = v.value("stub", false);
  n.source = v.value("source", "");
  n.createdAt = v.value("createdAt", std::int64_t{0});
  n.updatedAt = v.value("updatedAt", std::int64_t{0});
  return n;
}

// Title, body and tags must all be present as strings, otherwise the whole draft is refused with a
// reason. The note id, its source and the changed mark are optional, since `keep_note_draft`
// writes them only when set.
Result<KeptDraft> read_kept_draft(std::string_view text) {
  const json::Value v = json::Value::parse(text, nullptr, false);
  if (v.is_discarded() || !v.is_object()) return fail("it is not a JSON object");
  const auto text_of = [&v](const char* key) -> Result<std::string> {
    const auto it = v.find(key);
    if (it == v.end() || !it->is_string()) return fail(fmt::format("\"{}\" is not a text", key));
    return it->get<std::string>();
  };
  KeptDraft d;
  auto title = text_of("title");
  if (!title) return std::move(title).take_error();
  auto body = text_of("body");
  if (!body) return std::move(body).take_error();
  auto tags = text_of("tags");
  if (!tags) return std::move(tags).take_error();
  d.title = std::move(*title);
  d.body = std::move(*body);
  d.tags = std::move(*tags);
  if (const auto id = v.find("note"); id != v.end() && id->is_string()) d.note_id = id->get<std::string>();
  if (const auto src = v.find("source"); src != v.end() && src->is_object()) d.source = note_of(*src);
  d.changed_elsewhere = v.value("changedElsewhere", false);
  return d;
}

}  // namespace

// The values are given by position, so their order must follow the fields of `KeptDraft`.
KeptDraft draft_of(const AppState& state) {
  return KeptDraft{state.brain.note_title,    state.brain.note_body,   state.brain.note_tags,
                   state.brain.selected_note, state.brain.note_source, state.brain.note_changed_elsewhere};
}

Status keep_note_draft(AppState& state, const KeptDraft& draft) {
  json::Value v{{"title", draft.title}, {"body", draft.body}, {"tags", draft.tags}};
  if (draft.note_id) v["note"] = *draft.note_id;
  if (draft.source) v["source"] = note_value(*draft.source);
  if (draft.changed_elsewhere) v["changedElsewhere"] = true;
  // The text may be private: the file is the user's alone.
  ORV_TRY(platform::atomic_replace(draft_path(state), json::pretty(v) + "\n", 0600));
  // Reached only when the file was written: a failure returns above and leaves the mark as it was.
  state.note_draft_kept = true;
  return {};
}

void offer_kept_draft(AppState& state) {
  const std::filesystem::path path = draft_path(state);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  auto text = platform::read_file(path);
  Result<KeptDraft> draft = text ? read_kept_draft(*text) : Result<KeptDraft>(fail(text.error()));
  // `note_draft_kept` is still unset on this path, so `forget_kept_draft` does not delete the
  // unreadable file.
  if (!draft) {
    state.notices.push_back(fmt::format("{} did not read ({}); it stays in the data folder", kDraftFile, draft.error()));
    return;
  }
  state.note_draft_kept = true;
  state.brain.note_title = std::move(draft->title);
  state.brain.note_body = std::move(draft->body);
  state.brain.note_tags = std::move(draft->tags);
  state.brain.selected_note = std::move(draft->note_id);
  state.brain.note_source = std::move(draft->source);
  // The note as it is stored now may have moved on since the editor took it in: the first look
  // says so beside the texts, and "Save note" asks before it writes over that change.
  follow_open_note(state);
  // The kept source may already be the other writer's version, because `follow_open_note` moves it
  // there. The comparison then finds no difference, so the mark has to be restored from the file
  // for "Save note" to ask again.
  if (draft->changed_elsewhere && stored_note(state)) {
    state.brain.note_changed_elsewhere = true;
    state.brain.brain_notice = std::string(kChangedElsewhere);
  }
  if (!state.brain.brain_notice) state.brain.brain_notice = std::string(kDraftBack);
  state.notices.push_back("the note editor's text from before the window was stopped is back in the Brain editor");
}

void forget_kept_draft(AppState& state, bool settled) {
  // Without the mark there is no draft file known to be ours to remove. If removal fails the mark
  // stays, so a later call tries again; a file already gone counts as removed.
  if (!state.note_draft_kept || !settled) return;
  std::error_code ec;
  std::filesystem::remove(draft_path(state), ec);
  if (!ec) state.note_draft_kept = false;
}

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

// An edit counts only if it differs from both the stored note and the one taken in. With source
// "A" and editor "A", a stored "C" is somebody else's change, not unsaved text; with editor "AB"
// it is unsaved.
bool note_draft_unsaved(const AppState& state) {
  const Note* stored = stored_note(state);
  if (!stored) return !editor_blank(state);
  if (!editor_differs_from(state, *stored)) return false;
  return !state.brain.note_source || editor_differs_from(state, *state.brain.note_source);
}

// A deleted note is no conflict, as there is no other text to write over. Neither is a change that
// arrived at the same text as the editor's.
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
  // Nothing was typed since the note was taken in, so the stored version simply replaces it.
  if (!editor_differs_from(state, *state.brain.note_source)) {
    open_note(state, *stored);
    return;
  }
  // Moving the source makes each outside change count once. Source "A", editor "AB", stored "C":
  // the source becomes "C" and the mark is set; the next call finds source and stored equal and
  // returns, while the mark keeps the conflict known.
  state.brain.note_source = *stored;
  state.brain.note_changed_elsewhere = true;
  state.brain.brain_notice = std::string(kChangedElsewhere);
}

// Does not check for a conflict; callers that must ask do so first. Without a title it returns
// before touching anything, so open questions stay open.
DraftWrite write_note_draft(AppState& state, std::int64_t now_ms, HeldFile held) {
  const std::string title(unicode::trim(state.brain.note_title));
  if (title.empty()) return DraftWrite::NeedsTitle;
  const Note written = write_note(state.workspace, state.brain.selected_note, title, state.brain.note_body,
                                  split_tags(state.brain.note_tags), std::max<std::int64_t>(now_ms, 0));
  state.brain.selected_note = written.id;
  state.brain.note_source = written;
  state.brain.brain_notice.reset();
  end_questions(state);
  // Set before saving because the result is read back from it: still dirty after `save_all` means
  // the save failed.
  state.dirty = true;
  save_all(state, held);
  // A failed save keeps the note in the window's workspace and tries again on a later pass.
  return state.dirty ? DraftWrite::SaveFailed : DraftWrite::Written;
}

void save_note_clicked(AppState& state, std::int64_t now_ms) {
  // The comparison below works on the workspace, so disk changes must be in it first.
  take_disk_changes(state);
  follow_open_note(state);
  if (note_draft_conflicted(state)) {
    state.brain.note_conflict_asked = true;
    state.brain.note_leave.reset();
    return;
  }
  (void)write_note_draft(state, now_ms);
}

// Drops the user's edits for the stored version. If that note is gone, the editor keeps its text
// and only the questions end.
void keep_other_text(AppState& state) {
  if (const Note* stored = stored_note(state)) {
    open_note(state, *stored);
  } else {
    end_questions(state);
  }
}

// The user's answer to the conflict question, so it writes over the other version without asking
// again.
void save_own_text(AppState& state, std::int64_t now_ms) { (void)write_note_draft(state, now_ms); }

void leave_note_draft(AppState& state, std::optional<std::string> open_id) {
  BrainFields::NoteLeave to{std::move(open_id)};
  if (!note_draft_unsaved(state)) {
    take_leave(state, to);
    return;
  }
  // Only one question stands at a time: this one closes the conflict question, as
  // `save_note_clicked` drops a waiting leave.
  state.brain.note_leave = std::move(to);
  state.brain.note_conflict_asked = false;
  state.brain.note_draft_block = BrainFields::DraftBlock::None;
}

void answer_note_leave(AppState& state, DraftAnswer answer, std::int64_t now_ms) {
  if (!state.brain.note_leave) return;
  // A copy, because both the write and `take_leave` reset `note_leave` through `end_questions`.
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

// True means the close has to wait for `answer_close`; false means nothing would be lost.
bool ask_before_close(AppState& state) {
  follow_open_note(state);
  if (!note_draft_unsaved(state)) return false;
  state.close_asked = true;
  state.brain.note_draft_block = BrainFields::DraftBlock::None;
  return true;
}

// True lets the window close; false keeps it open.
bool answer_close(AppState& state, DraftAnswer answer, std::int64_t now_ms) {
  switch (answer) {
    case DraftAnswer::KeepEditing:
      state.close_asked = false;
      state.brain.note_draft_block = BrainFields::DraftBlock::None;
      navigate(state, Screen::Brain);
      return false;
    case DraftAnswer::Save: {
      const DraftWrite w = write_note_draft(state, now_ms);
      // Set after the write, which clears the block itself on its way through `end_questions`.
      state.brain.note_draft_block = block_of(w);
      // Stricter than leaving a note: after a failed save the note is only in memory, which ends
      // with the window, so the question stays up.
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
