#include "store/workspace_file.hpp"

#include <fmt/format.h>

#include "core/unicode.hpp"
#include "platform/files.hpp"
#include "store/backed_up_file.hpp"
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
  DiskCopy disk;
  auto read = platform::read_data_file(folder / name);
  // A link to a file that does not exist yet stands for that file: the first save creates it.
  if (read.absent) return disk;
  if (!read.file) {
    // A FIFO, a socket or a device at the name holds none of the user's bytes: it is set aside as
    // a file that does not read, and the save puts the workspace in its place. A folder or a file
    // that exists and cannot be read is left where it is.
    std::error_code ec;
    const fs::file_type type = fs::status(folder / name, ec).type();
    const bool special = !ec && type != fs::file_type::regular && type != fs::file_type::directory &&
                         type != fs::file_type::not_found;
    disk.kind = special ? DiskCopy::Kind::unusable : DiskCopy::Kind::unreadable;
    disk.error = std::move(read.error);
    // As far as it can be seen: a watcher that met it once waits for it to change.
    disk.identity = platform::file_identity(folder / name);
    return disk;
  }
  disk.identity = read.file->identity;
  disk.text = std::move(read.file->bytes);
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
  auto kept = platform::keep_copy(folder, kCorruptPrefix, kCorruptSuffix, disk.text, now_ms);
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
  switch (disk.kind) {
    case DiskCopy::Kind::missing:
    case DiskCopy::Kind::good:
      break;
    case DiskCopy::Kind::unusable:
      if (auto kept = keep_unusable(folder, disk, now_ms); !kept) {
        return fail(fmt::format(
            "workspace.json does not read ({}) and could not be kept aside ({}), so it was not written over",
            disk.error, kept.error()));
      }
      break;
    case DiskCopy::Kind::unreadable:
      // What it holds is unknown, so nothing may take its place.
      return fail(fmt::format("{}; it was not written over", disk.error));
  }
  // A seed holds nobody's work, and bytes that do not read are no backup.
  const bool back_up = disk.kind == DiskCopy::Kind::good && !disk.seeded;
  return replace_backing_up(folder / "workspace.json", workspace_backup_path(folder), text, back_up, before_publish);
}

}  // namespace orv
