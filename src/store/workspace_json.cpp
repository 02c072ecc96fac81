#include "store/workspace_json.hpp"

#include "platform/clock.hpp"

namespace orv {

Result<Workspace> read_workspace_json(std::string_view text) { return read_record_text<Workspace>(text); }

std::string write_workspace_json(const Workspace& workspace) { return write_record_text(workspace); }

void migrate_workspace(Workspace& workspace) {
  if (workspace.schemaVersion < 2) workspace.schemaVersion = 2;
  if (workspace.name.empty()) workspace.name = "Orvelant";
  if (workspace.createdAt == 0) workspace.createdAt = platform::now_ms();
}

}  // namespace orv
