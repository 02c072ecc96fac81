#include "store/workspace_json.hpp"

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

void write_notes(json::RecordWriter& w, const std::vector<Note>& notes, NoteTexts& memo) {
  std::lock_guard<std::mutex> hold(memo.mutex);
  const std::uint64_t write = ++memo.writes;
  w.begin_array();
  for (const Note& n : notes) {
    NoteTexts::Entry& e = memo.by_id[n.id];
    if (e.used == 0 || e.depth != w.depth() || !(e.note == n)) {
      json::RecordWriter one = json::RecordWriter::at_depth(w.depth(), 320 + n.body.size() + n.body.size() / 8);
      write_record(one, n);
      e.note = n;
      e.text = one.take();
      e.depth = w.depth();
    }
    e.used = write;
    w.element_text(e.text);
  }
  w.end_array();
  // Notes that are gone are forgotten once they outnumber the ones written.
  if (memo.by_id.size() > 2 * notes.size() + 64) {
    std::erase_if(memo.by_id, [&](const auto& kv) { return kv.second.used != write; });
  }
}

}  // namespace

std::string write_workspace_json(const Workspace& workspace, NoteTexts* notes) {
  json::RecordWriter out(estimated_size(workspace));
  if (!notes) {
    write_record(out, workspace);
    return out.take();
  }
  // The record's own fields in its order, with the notes through the memo.
  out.begin_object();
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          out.key(fd.key);
          const auto& v = workspace.*(fd.member);
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::vector<Note>>) {
            write_notes(out, v, *notes);
          } else {
            write_record(out, v);
          }
        };
        (one(f), ...);
      },
      RecordSpec<Workspace>::fields);
  out.end_object();
  return out.take();
}

void migrate_workspace(Workspace& workspace) {
  if (workspace.schemaVersion < 2) workspace.schemaVersion = 2;
  if (workspace.name.empty()) workspace.name = "Orvelant";
  if (workspace.createdAt == 0) workspace.createdAt = platform::now_ms();
}

}  // namespace orv
