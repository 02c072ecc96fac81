#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "store/records.hpp"

namespace orv {

// The whole text of a workspace.json file as a record, or the reader's error with the line and
// column where reading stopped.
Result<Workspace> read_workspace_json(std::string_view text);
// Pretty JSON, keys in record order, no line feed after the closing brace.
std::string write_workspace_json(const Workspace& workspace);
// The same text, written into the memory of `buffer` (an earlier text of this function).
std::string write_workspace_json(const Workspace& workspace, std::string buffer);

// Where one note's object, from its "{" to its "}", stands in a workspace text.
struct NoteSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// An earlier text of this writer, the notes it was written from (in their order there) and the
// span of each of them in it.
struct EarlierText {
  std::string_view text;
  const CowVector<Note>& notes;
  const std::vector<NoteSpan>& spans;
};

// The same text again, where a note equal to one of `earlier`'s is copied from that text rather
// than written anew (the bytes are the same either way), and with the span of every note put
// in `spans` (and that of the notes array, from its "[" to its "]", in `notes_at`). `earlier` must
// describe a text of this function; `buffer` must not hold it.
std::string write_workspace_json(const Workspace& workspace, std::string buffer, const EarlierText* earlier,
                                 std::vector<NoteSpan>& spans, NoteSpan* notes_at = nullptr);

// `text`, a text of this writer whose notes array is `notes_at` and which was written from the
// very notes `workspace` holds, rewritten in place for the rest of `workspace`: the notes' bytes
// are moved, not written again. Gives the new text; `spans` (the notes' spans in `text`) and
// `notes_at` follow it.
std::string rewrite_around_notes(const Workspace& workspace, std::string text, NoteSpan& notes_at,
                                 std::vector<NoteSpan>& spans);

// `text`, the text of this writer that `spans` (its notes' spans), `notes_at` (its notes array)
// and `then` (the notes it was written from) describe, turned in place into the text of
// `workspace`: the notes equal to one of `then` keep their bytes, moved within the text; only the
// rest is written, through `side` (a writer whose memory is used again for it), and copied into
// the gaps. Gives the same text as write_workspace_json(workspace), in the memory of `text`;
// `spans` and `notes_at` follow it, `scratch` is room for the new spans.
std::string splice_workspace_json(const Workspace& workspace, std::string text, const CowVector<Note>& then,
                                  std::vector<NoteSpan>& spans, NoteSpan& notes_at, std::vector<NoteSpan>& scratch,
                                  json::RecordWriter& side);

// Brings an older record up to the current form: schema 2, a name, a creation time.
void migrate_workspace(Workspace& workspace);

}  // namespace orv
