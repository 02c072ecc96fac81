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

}  // namespace

std::string write_workspace_json(const Workspace& workspace) { return write_workspace_json(workspace, {}); }

std::string write_workspace_json(const Workspace& workspace, std::string buffer) {
  json::RecordWriter out(std::move(buffer), estimated_size(workspace));
  write_record(out, workspace);
  return out.take();
}

void migrate_workspace(Workspace& workspace) {
  if (workspace.schemaVersion < 2) workspace.schemaVersion = 2;
  if (workspace.name.empty()) workspace.name = "Orvelant";
  if (workspace.createdAt == 0) workspace.createdAt = platform::now_ms();
}

}  // namespace orv
