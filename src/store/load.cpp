#include "store/load.hpp"

#include <system_error>

#include <fmt/format.h>

#include "platform/file_lock.hpp"
#include "store/seed.hpp"
#include "store/workspace_file.hpp"
#include "store/workspace_json.hpp"

namespace orv {

namespace fs = std::filesystem;

Workspace load_workspace(WorkspaceStore& store) {
  std::error_code ec;
  fs::create_directories(store.folder, ec);

  DiskCopy disk = read_disk_copy(store.folder);
  ++store.file_reads;
  if (disk.kind == DiskCopy::Kind::good) {
    store.remember_file(platform::version_of(*disk.identity, disk.text), disk.workspace->revision);
    migrate_workspace(*disk.workspace);
    return std::move(*disk.workspace);
  }

  // Missing or unusable: whatever is written now must not land over a save that another
  // process makes meanwhile, so look again under the lock. Without the lock nothing is written
  // here; the next save writes the workspace.
  auto lock = platform::acquire_lock(workspace_lock_path(store.folder), {.max_wait = store.lock_wait});
  if (lock) {
    disk = read_disk_copy(store.folder);
    ++store.file_reads;
    if (disk.kind == DiskCopy::Kind::good) {
      store.remember_file(platform::version_of(*disk.identity, disk.text), disk.workspace->revision);
      migrate_workspace(*disk.workspace);
      return std::move(*disk.workspace);
    }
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
  Workspace seed = seed_workspace(store.now());
  if (lock) {
    if (auto written = write_workspace_over(store.folder, write_workspace_json(seed), disk, store.now())) {
      store.remember_file(std::move(*written), seed.revision);
    }
  }
  return seed;
}

}  // namespace orv
