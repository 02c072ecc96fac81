#include "store/workspace_json.hpp"

#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/clock.hpp"

namespace orv {

Result<Workspace> read_workspace_json(std::string_view text) { return read_record_text<Workspace>(text); }

namespace {

// A little more than the text of `w` takes, so that the writer's buffer is allocated once: the
// texts themselves (escapes may lengthen them), and the keys, layout and numbers of each record.
std::size_t estimated_size(const Workspace& w) {
  std::size_t n = 4'096 + w.name.size() + w.mcpCallTimes.size() * 24 + w.mutedPresets.size() * 48;
  for (const auto& i : w.installed) n += 96 + i.skillId.size();
  for (const auto& r : w.runs) n += 320 + r.id.size() + r.skillId.size() + r.skillName.size() + r.prompt.size();
  for (const auto& note : w.notes) {
    n += 224 + note.id.size() + note.title.size() + note.body.size() + note.source.size();
    for (const auto& t : note.tags) n += 8 + t.size();
  }
  for (const auto& p : w.customPacks) {
    n += 224 + p.id.size() + p.name.size() + p.description.size();
    for (const auto& id : p.skillIds) n += 8 + id.size();
  }
  n += w.appearance.customThemes.size() * 640;
  return n + n / 16;
}

}  // namespace

std::string write_workspace_json(const Workspace& workspace) { return write_workspace_json(workspace, {}); }

std::string write_workspace_json(const Workspace& workspace, std::string buffer) {
  json::RecordWriter out(std::move(buffer), estimated_size(workspace));
  write_record(out, workspace);
  return out.take();
}

namespace {

// Finds, for each note in turn, an equal note of the earlier text. Notes mostly keep their order
// from one save to the next, so the note after the last one found is tried first and the id
// index is built only when that fails.
class EarlierNotes {
 public:
  explicit EarlierNotes(const EarlierText& earlier) : earlier_(earlier) {}

  // The earlier text of the note at `i` of `notes`, or nothing when the earlier text has no
  // note equal to it.
  std::optional<std::string_view> text_of(const CowVector<Note>& notes, std::size_t i) {
    // The same notes as then, shared by both copies: every note is where it was.
    if (notes.shares_with(earlier_.notes)) return span_text(i);
    const Note& note = notes[i];
    const std::vector<Note>& then = earlier_.notes;
    std::size_t j = next_;
    if (j >= then.size() || then[j].id != note.id) {
      if (!indexed_) index();
      auto it = by_id_.find(note.id);
      if (it == by_id_.end()) return std::nullopt;
      j = it->second;
    }
    next_ = j + 1;
    if (!(then[j] == note)) return std::nullopt;
    return span_text(j);
  }

 private:
  std::string_view span_text(std::size_t j) const {
    const NoteSpan& span = earlier_.spans[j];
    return earlier_.text.substr(span.begin, span.end - span.begin);
  }

  void index() {
    indexed_ = true;
    by_id_.reserve(earlier_.notes.size());
    for (std::size_t j = 0; j < earlier_.notes.size(); ++j) by_id_.emplace(earlier_.notes[j].id, j);
  }

  const EarlierText& earlier_;
  std::size_t next_ = 0;
  bool indexed_ = false;
  std::unordered_map<std::string_view, std::size_t> by_id_;
};

}  // namespace

std::string write_workspace_json(const Workspace& workspace, std::string buffer, const EarlierText* earlier,
                                 std::vector<NoteSpan>& spans, NoteSpan* notes_at) {
  spans.clear();
  spans.reserve(workspace.notes.size());
  std::optional<EarlierNotes> found;
  // Spans that do not fit the text they describe would copy the wrong bytes: such a text is not used.
  if (earlier && earlier->spans.size() == earlier->notes.size() &&
      (earlier->spans.empty() || earlier->spans.back().end <= earlier->text.size())) {
    found.emplace(*earlier);
  }
  json::RecordWriter out(std::move(buffer), estimated_size(workspace));
  write_record_with(out, workspace, [&](json::RecordWriter& w, const CowVector<Note>& notes) {
    const std::size_t open = w.size();  // a key's value: no separator before the bracket
    w.begin_array();
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const std::size_t before = w.size();
      if (auto text = found ? found->text_of(notes, i) : std::nullopt) {
        w.written_value(*text);
      } else {
        write_record(w, notes[i]);
      }
      // The object starts at its brace, after the comma, line feed and indent that lead to it.
      const std::string_view written = w.text().substr(before);
      spans.push_back({before + written.find('{'), w.size()});
    }
    w.end_array();
    if (notes_at) *notes_at = {open, w.size()};
  });
  return out.take();
}

namespace {

// Room in `text` for `size` bytes, and for the next saves' few more, but not twice the text (as
// the string's own reserve would give).
void make_room(std::string& text, std::size_t size) {
  if (text.capacity() >= size) return;
  std::string bigger;
  bigger.reserve(size + size / 8);
  bigger.append(text);
  text.swap(bigger);
}

}  // namespace

std::string rewrite_around_notes(const Workspace& workspace, std::string text, NoteSpan& notes_at,
                                 std::vector<NoteSpan>& spans) {
  // Everything but the notes, with the place where their array goes.
  std::size_t at = 0;
  json::RecordWriter out;
  write_record_with(out, workspace, [&](json::RecordWriter& w, const CowVector<Note>&) {
    w.written_value("");
    at = w.size();
  });
  const std::string_view rest = out.text();
  const std::string_view head = rest.substr(0, at), tail = rest.substr(at);
  const std::size_t array_size = notes_at.end - notes_at.begin;
  const std::size_t size = head.size() + array_size + tail.size();
  make_room(text, size);
  if (text.size() < size) text.resize(size);
  // The array moves to where the new head ends (memmove: the two places may overlap).
  if (head.size() != notes_at.begin) {
    std::memmove(text.data() + head.size(), text.data() + notes_at.begin, array_size);
    const std::ptrdiff_t by = static_cast<std::ptrdiff_t>(head.size()) - static_cast<std::ptrdiff_t>(notes_at.begin);
    for (NoteSpan& span : spans) {
      span.begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span.begin) + by);
      span.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span.end) + by);
    }
  }
  std::memcpy(text.data(), head.data(), head.size());
  std::memcpy(text.data() + head.size() + array_size, tail.data(), tail.size());
  text.resize(size);
  notes_at = {head.size(), head.size() + array_size};
  return text;
}

std::string splice_workspace_json(const Workspace& workspace, std::string text, const CowVector<Note>& then,
                                  std::vector<NoteSpan>& spans, NoteSpan& notes_at, std::vector<NoteSpan>& scratch,
                                  json::RecordWriter& side) {
  // A note kept from the text: where it stands in `side`'s text (which leaves it out) and where its
  // bytes are now.
  struct Kept {
    std::size_t at, from, size;
  };
  std::vector<Kept> kept;
  kept.reserve(workspace.notes.size());
  // Each note's span in `side`'s text; a kept note's is empty, at its place there.
  std::vector<NoteSpan>& side_spans = scratch;
  side_spans.clear();
  side_spans.reserve(workspace.notes.size());
  std::optional<EarlierNotes> found;
  const EarlierText earlier{text, then, spans};
  if (spans.size() == then.size() && (spans.empty() || spans.back().end <= text.size())) found.emplace(earlier);
  NoteSpan side_notes_at;
  side.restart();
  write_record_with(side, workspace, [&](json::RecordWriter& w, const CowVector<Note>& notes) {
    const std::size_t open = w.size();
    w.begin_array();
    // Kept notes must stand in the text in the order they are kept, so that each move below
    // finds its bytes where they were: one that comes from before the last kept one is written.
    std::size_t kept_end = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const std::size_t before = w.size();
      const auto old = found ? found->text_of(notes, i) : std::nullopt;
      const std::size_t from = old ? static_cast<std::size_t>(old->data() - text.data()) : 0;
      if (old && from >= kept_end) {
        w.written_value("");  // what leads to the note, without it
        kept.push_back({w.size(), from, old->size()});
        kept_end = from + old->size();
        side_spans.push_back({w.size(), w.size()});
      } else {
        write_record(w, notes[i]);
        const std::string_view written = w.text().substr(before);
        side_spans.push_back({before + written.find('{'), w.size()});
      }
    }
    w.end_array();
    side_notes_at = {open, w.size()};
  });

  // Where a place of `side`'s text lands in the new one: after the kept notes before it.
  std::size_t total = side.size();
  for (const Kept& k : kept) total += k.size;
  make_room(text, total);
  if (text.size() < total) text.resize(total);
  char* const data = text.data();
  // The kept notes move first, each to where it belongs, while the bytes of every note not yet
  // moved still stand where they were: those that move towards the start in order, then those that
  // move towards the end from the last. A note's place and its bytes both rise with its order,
  // so no move writes over bytes still to be moved.
  std::vector<std::size_t> to(kept.size());
  std::size_t shift = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    to[k] = kept[k].at + shift;
    shift += kept[k].size;
    if (to[k] < kept[k].from) std::memmove(data + to[k], data + kept[k].from, kept[k].size);
  }
  for (std::size_t k = kept.size(); k-- > 0;) {
    if (to[k] > kept[k].from) std::memmove(data + to[k], data + kept[k].from, kept[k].size);
  }
  // Then the written bytes fill the places between them.
  const std::string_view written = side.text();
  std::size_t piece = 0;
  shift = 0;
  for (const Kept& k : kept) {
    std::memcpy(data + piece + shift, written.data() + piece, k.at - piece);
    piece = k.at;
    shift += k.size;
  }
  std::memcpy(data + piece + shift, written.data() + piece, written.size() - piece);
  text.resize(total);

  // The spans in the new text.
  spans.clear();
  spans.reserve(side_spans.size());
  shift = 0;
  std::size_t next_kept = 0;
  for (const NoteSpan& span : side_spans) {
    if (span.begin == span.end && next_kept < kept.size() && kept[next_kept].at == span.begin) {
      spans.push_back({to[next_kept], to[next_kept] + kept[next_kept].size});
      shift += kept[next_kept++].size;
    } else {
      spans.push_back({span.begin + shift, span.end + shift});
    }
  }
  notes_at = {side_notes_at.begin, side_notes_at.end + total - side.size()};
  return text;
}

void migrate_workspace(Workspace& workspace) {
  if (workspace.schemaVersion < 2) workspace.schemaVersion = 2;
  if (workspace.name.empty()) workspace.name = "Orvelant";
  if (workspace.createdAt == 0) workspace.createdAt = platform::now_ms();
}

}  // namespace orv
