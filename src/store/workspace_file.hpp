#pragma once
// workspace.json on disk, for the load and the save: what the file holds at one moment, keeping
// a copy that does not read before anything writes over it, and the write with its backup.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "store/records.hpp"

namespace orv {

struct DiskCopy {
  // Unusable: bytes that were read and do not read as a workspace; unreadable: a file that stands
  // there but could not be read (no permission, an input/output error, held by another program),
  // which nothing may set aside or write over.
  enum class Kind { missing, good, unusable, unreadable };
  Kind kind = Kind::missing;
  // The bytes as read (good and unusable). Empty for a good file that was known without reading
  // it.
  std::string text;
  // Why an unusable file does not read, or why an unreadable one could not be read (a sentence
  // that names the file).
  std::string error;
  // A good file's record, as read (not yet migrated).
  std::optional<Workspace> workspace;
  // Where an unusable file's bytes are kept, once they are.
  std::optional<std::filesystem::path> kept;
  // The file's identity as it stood when it was read (when it could be).
  std::optional<platform::FileIdentity> identity;
  // A good file that a load seeded (revision 0, which no save writes): it holds nobody's work,
  // so it never replaces the backup.
  bool seeded = false;
};

std::filesystem::path workspace_lock_path(const std::filesystem::path& folder);

// Reads workspace.json once and judges it (or another file of the folder, such as the backup).
DiskCopy read_disk_copy(const std::filesystem::path& folder, std::string_view name = "workspace.json");
std::filesystem::path workspace_backup_path(const std::filesystem::path& folder);

// Keeps the bytes of an unusable file under "workspace.corrupt-{ms}.json"; sets `kept`.
Status keep_unusable(const std::filesystem::path& folder, DiskCopy& disk, std::int64_t now_ms);

// The check a write under `lock` makes just before the new file takes its name: a lock broken
// meanwhile (judged abandoned by another machine, say) means another writer may be saving now,
// and nothing is replaced.
std::function<Status()> while_holding(const platform::FileLock& lock);

// Writes `text` over the file that `disk` describes, by the atomic replace, which keeps the
// permission bits of the file it replaces; a good file that is not a seed becomes
// workspace.json.bak once the new file is in place (a failed replace leaves the previous backup);
// an unusable one must be kept first, or nothing is written; an unreadable one is never written
// over (the error names it and why). `before_publish` runs just before
// the new file takes the name (see `replace_keeping_mode`). Gives the version it wrote.
Result<platform::FileVersion> write_workspace_over(const std::filesystem::path& folder, std::string_view text,
                                                   DiskCopy& disk, std::int64_t now_ms,
                                                   const std::function<Status()>& before_publish = {});

}  // namespace orv
