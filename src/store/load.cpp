#include "store/load.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "platform/file_lock.hpp"
#include "store/seed.hpp"
#include "store/workspace_file.hpp"
#include "store/workspace_json.hpp"

namespace orv {

namespace fs = std::filesystem;

namespace {

Workspace take_good(WorkspaceStore& store, DiskCopy& disk, std::int64_t seen_at) {
  const std::uint64_t revision = disk.workspace->revision;
  platform::FileVersion version = platform::version_of(*disk.identity, disk.text);
  store.remember_file(std::move(version), revision, seen_at, std::move(disk.text));
  migrate_workspace(*disk.workspace);
  return std::move(*disk.workspace);
}

// A file that cannot be read holds what nobody here knows: it is neither set aside nor restored
// nor seeded over, and no save writes over it (the save reads it again, and fails as this did).
Workspace stand_in_for_unreadable(WorkspaceStore& store, DiskCopy& disk) {
  store.unreadable = std::move(disk.error);
  store.identity.reset();
  store.known.reset();
  store.save_text_revision = 0;
  return seed_workspace(store.now());
}

}  // namespace

Workspace load_workspace(WorkspaceStore& store) {
  std::error_code ec;
  fs::create_directories(store.folder, ec);

  store.unreadable.reset();
  std::int64_t seen_at = store.file_system_now();
  DiskCopy disk = read_disk_copy(store.folder);
  ++store.file_reads;
  if (disk.kind == DiskCopy::Kind::good) return take_good(store, disk, seen_at);
  if (disk.kind == DiskCopy::Kind::unreadable) return stand_in_for_unreadable(store, disk);

  // Missing or unusable: whatever is written now must not land over a save that another
  // process makes meanwhile, so look again under the lock. Without the lock nothing is written
  // here; the next save writes the workspace.
  auto lock = store.take_lock();
  if (lock) {
    seen_at = store.file_system_now();
    disk = read_disk_copy(store.folder);
    ++store.file_reads;
    if (disk.kind == DiskCopy::Kind::good) return take_good(store, disk, seen_at);
    if (disk.kind == DiskCopy::Kind::unreadable) return stand_in_for_unreadable(store, disk);
  }

  if (disk.kind == DiskCopy::Kind::unusable) {
    if (!keep_unusable(store.folder, disk, store.now())) {
      store.notices.push_back(fmt::format(
          "workspace.json did not parse ({}); it could not be set aside, so the sample workspace was not "
          "written over it",
          disk.error));
      return seed_workspace(store.now());
    }
    store.notices.push_back(fmt::format("workspace.json did not parse ({}); kept it at {}", disk.error, disk.kept->string()));
  }

  // The backup is the last copy that reads: it comes back in place of the sample workspace, so
  // that the saves after this load never make a backup of a seed over it.
  DiskCopy backup = read_disk_copy(store.folder, "workspace.json.bak");
  const bool restore = backup.kind == DiskCopy::Kind::good && !backup.seeded;
  const std::uint64_t file_revision = restore ? backup.workspace->revision : 0;
  Workspace loaded = restore ? std::move(*backup.workspace) : seed_workspace(store.now());
  if (restore) {
    migrate_workspace(loaded);
    // Marked, so that a writer whose base is newer than the backup does not take what the backup
    // lacks for its removals.
    loaded.restoredAt = std::max<std::int64_t>(store.now(), loaded.restoredAt + 1);
    store.notices.push_back(fmt::format("workspace.json {}; restored the last backup, workspace.json.bak",
                                        disk.kind == DiskCopy::Kind::missing ? "was missing" : "was set aside"));
  }
  if (lock) {
    std::string text = write_workspace_json(loaded);
    auto written = write_workspace_over(store.folder, text, disk, store.now(), while_holding(*lock));
    if (written) {
      const std::int64_t written_at = written->identity.mtime_ns;
      store.remember_file(std::move(*written), file_revision, written_at, std::move(text));
    }
  }
  return loaded;
}

}  // namespace orv
