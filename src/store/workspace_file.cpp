#include "store/workspace_file.hpp"


#include <cerrno>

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

DiskCopy read_disk_copy(const fs::path& folder) {
  const fs::path file = folder / "workspace.json";
  DiskCopy disk;
  auto read = platform::read_file_identified(file);
  if (!read) {
    if (platform::is_missing(file)) return disk;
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

Result<platform::FileVersion> write_workspace_over(const fs::path& folder, std::string_view text, DiskCopy& disk,
                                                   std::int64_t now_ms) {
  const fs::path file = folder / "workspace.json";
  switch (disk.kind) {
    case DiskCopy::Kind::missing:
      break;
    case DiskCopy::Kind::good:
      // The backup is a second name for the file about to be replaced; a failure only costs it.
      (void)platform::link_replace(file, folder / "workspace.json.bak");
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
  return platform::replace_keeping_mode(file, text);
}

}  // namespace orv
