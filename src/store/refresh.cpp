#include "store/refresh.hpp"

#include "store/workspace_file.hpp"
#include "store/workspace_json.hpp"

namespace orv {

std::string RefreshOutcome::saved_id(const std::string& id) const {
  for (const auto& r : renamed) {
    if (r.from == id) return r.to;
  }
  return id;
}

RefreshOutcome refresh_workspace(WorkspaceStore& store, Workspace& workspace, Workspace& base) {
  RefreshOutcome out;
  const std::int64_t seen_at = store.file_system_now();
  DiskCopy disk = read_disk_copy(store.folder);
  if (disk.kind == DiskCopy::Kind::missing) return out;
  ++store.file_reads;
  if (disk.kind != DiskCopy::Kind::good) {
    store.identity = disk.identity;
    out.error = disk.error;
    return out;
  }
  // The file becomes the merge base below, so the next save may skip reading it again.
  if (disk.identity) {
    const std::uint64_t revision = disk.workspace->revision;
    platform::FileVersion version = platform::version_of(*disk.identity, disk.text);
    store.remember_file(std::move(version), revision, seen_at, std::move(disk.text));
  }
  Workspace theirs = std::move(*disk.workspace);
  migrate_workspace(theirs);

  MergeResult m = merge_workspaces(base, theirs, workspace);
  Workspace merged = std::move(m.merged);
  // The merge joins call times as a set, which folds two calls in one millisecond into one.
  if (workspace.mcpCallTimes == base.mcpCallTimes) merged.mcpCallTimes = theirs.mcpCallTimes;
  merged.revision = theirs.revision;
  merged.schemaVersion = theirs.schemaVersion;

  workspace = std::move(merged);
  base = std::move(theirs);
  out.merged = true;
  out.renamed = std::move(m.renamed);
  out.restored = m.restored;
  return out;
}

}  // namespace orv
