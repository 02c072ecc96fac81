#include "store/workspace_file.hpp"

#include <fmt/format.h>

#include "core/unicode.hpp"
#include "platform/files.hpp"
#include "store/workspace_json.hpp"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCorruptPrefix = "workspace.corrupt-";
constexpr std::string_view kCorruptSuffix = ".json";

}  // namespace

fs::path workspace_lock_path(const fs::path& folder) { return folder / "workspace.json.lock"; }

fs::path workspace_backup_path(const fs::path& folder) { return folder / "workspace.json.bak"; }

DiskCopy read_disk_copy(const fs::path& folder, std::string_view name) {
  const fs::path file = folder / name;
  DiskCopy disk;
  auto read = platform::read_file_identified(file);
  if (!read) {
    // A link to a file that does not exist yet stands for that file: the first save creates it.
    if (platform::file_absent(file)) return disk;
    disk.kind = DiskCopy::Kind::unusable;
    disk.error = read.error();
    return disk;
  }
  disk.readable = true;
  disk.identity = read->identity;
  disk.text = std::move(read->bytes);
  if (!unicode::is_valid_utf8(disk.text)) {
    disk.kind = DiskCopy::Kind::unusable;
    disk.error = "stream did not contain valid UTF-8";
    return disk;
  }
  auto parsed = read_workspace_json(disk.text);
  if (!parsed) {
    disk.kind = DiskCopy::Kind::unusable;
    disk.error = parsed.error();
    return disk;
  }
  disk.kind = DiskCopy::Kind::good;
  disk.seeded = parsed->revision == 0;
  disk.workspace = std::move(*parsed);
  return disk;
}

Status keep_unusable(const fs::path& folder, DiskCopy& disk, std::int64_t now_ms) {
  if (disk.kept) return {};
  auto kept = disk.readable
                  ? platform::keep_copy(folder, kCorruptPrefix, kCorruptSuffix, disk.text, now_ms)
                  : platform::keep_by_moving(folder / "workspace.json", folder, kCorruptPrefix, kCorruptSuffix, now_ms);
  if (!kept) return std::move(kept).take_error();
  disk.kept = std::move(*kept);
  return {};
}

std::function<Status()> while_holding(const platform::FileLock& lock) {
  return [&lock]() -> Status {
    if (lock.still_ours()) return {};
    return fail("the workspace lock was taken over by another process");
  };
}

Result<platform::FileVersion> write_workspace_over(const fs::path& folder, std::string_view text, DiskCopy& disk,
                                                   std::int64_t now_ms, const std::function<Status()>& before_publish) {
  const fs::path file = folder / "workspace.json";
  // The file about to be replaced gets a second, temporary name; only once the new file stands
  // in its place does that name become the backup. Until then the previous backup stays, and the
  // backup is never a second name of the live file, which another program may rewrite in place.
  std::optional<platform::StagedFile> backup;
  switch (disk.kind) {
    case DiskCopy::Kind::missing:
      break;
    case DiskCopy::Kind::good:
      if (!disk.seeded) {
        // A failure only costs the backup.
        if (auto staged = platform::StagedFile::link_of(file, workspace_backup_path(folder))) backup.emplace(std::move(*staged));
      }
      break;
    case DiskCopy::Kind::unusable:
      // The previous backup stays: it is the last copy that reads.
      if (auto kept = keep_unusable(folder, disk, now_ms); !kept) {
        return fail(fmt::format(
            "workspace.json does not read ({}) and could not be kept aside ({}), so it was not written over",
            disk.error, kept.error()));
      }
      break;
  }
  auto written = platform::replace_keeping_mode(file, text, before_publish);
  if (written && backup) (void)backup->publish_replace();
  return written;
}

}  // namespace orv
