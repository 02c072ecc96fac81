#pragma once
// Files the program owns. Nothing here ever shows a reader half a file: a replaced file is
// written whole under a temporary name of this writer's own and renamed over the old one, and a
// file that must not replace anything is written whole first and then linked to its name.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/unique_fd.hpp"

namespace orv::platform {

namespace fs = std::filesystem;

// Every open of a data file here (the reads, the writes of a whole file, the descriptors below,
// the exclusive lock) refuses what is not a regular file without waiting on it: a FIFO, a device
// or a socket at the name gives the error "{name} is not a regular file" at once.
Result<std::string> read_file(const fs::path& path);

// What tells one version of a file from another without reading it: the file (device and
// inode), its length, its modification time and its status-change time, each to the step of the
// file system's clock. A file replaced by a rename has a new inode, or a new change time when the
// file system hands the freed inode number straight on; one rewritten in place has a new change
// time, which no program can set back. Within one step of the clock two versions can look the
// same: the store confirms such a version by its content before it trusts it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// The identity of the file at `path` now; nothing when it cannot be seen (missing, no access).
std::optional<FileIdentity> file_identity(const fs::path& path);
// Whether no file stands at `path` (a symbolic link to a file that does not exist counts as none),
// as opposed to one that cannot be seen for another reason.
bool file_absent(const fs::path& path);
// Reads the file and gives its identity as it stood before the read began, so that a change
// made during the read shows as a different identity on the next look.
struct IdentifiedBytes {
  std::string bytes;
  FileIdentity identity;
};
Result<IdentifiedBytes> read_file_identified(const fs::path& path);
// A file the program keeps its records in (workspace.json, control.json, their backups), read
// whole: its bytes, or that no file stands at the name, or why the one there could not be read,
// as a sentence that names it: "{name} is held open by another program (…)" for a sharing or
// lock violation, which another program's short hold causes and which is waited out for a
// while first (`kHeldFileWait`), else "{name} cannot be read: {cause}" (permission denied, an
// input/output error, not a regular file). A file that cannot be read is never one that does
// not parse: nothing may be written over it.
struct DataFileRead {
  std::optional<IdentifiedBytes> file;
  bool absent = false;
  std::string error;
};
DataFileRead read_data_file(const fs::path& path);
inline constexpr std::chrono::milliseconds kHeldFileWait{2'000};
// The sentences above, from the system's own error text.
std::string held_file_text(const fs::path& path, std::string_view os_text);
std::string unreadable_file_text(const fs::path& path, std::string_view os_text);
// Tests only: every open for reading of a file named `file_name` (the reads above, the looks at
// its version) fails as the system error `os_error` would, whatever the file holds: a reader
// running as the superuser, whom no mode stops, or an input/output error that no test can make a
// disk give. 0 lets it be read again.
void fail_data_reads_for_test(std::string file_name, int os_error);
// The error injected for `path`, 0 for none.
int injected_read_failure(const fs::path& path);

// Whether the file at `path` holds exactly `expected`, compared as it is read (no copy of the
// file is made; the read stops at the first difference), with its identity as it stood before
// the read began.
struct Comparison {
  bool same = false;
  FileIdentity identity;
};
Result<Comparison> file_holds(const fs::path& path, std::string_view expected);

// The file that a save of `path` replaces: `path` itself, or, when it is a symbolic link, the
// file the chain of links ends at (which need not exist yet). A link that cannot be followed
// (a loop, say) is an error.
Result<fs::path> link_target(const fs::path& path);

// One version of a file: its identity and its first bytes. Two looks that give the same version
// saw the same file unless it was rewritten in place, at its old length, within one tick of the
// file system's clock and without a change to its first bytes. Files this program writes are
// never rewritten in place, and the first bytes of workspace.json hold its revision.
inline constexpr std::size_t kVersionHeadBytes = 256;
struct FileVersion {
  FileIdentity identity;
  std::string head;
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};
// The version of the file at `path` now, from one open descriptor.
Result<FileVersion> file_version(const fs::path& path);
// The version that bytes read whole with the identity `identity` describe.
FileVersion version_of(const FileIdentity& identity, std::string_view bytes);
// Creates or truncates `path` and writes `content` (flushed), with the given permission bits
// for a new file. Only for files nobody reads while they are written.
Status write_file(const fs::path& path, std::string_view content, unsigned mode = 0644);
Status append_file(const fs::path& path, std::string_view content);

// The temporary name this process uses for its next write of `target`:
// "{target}.tmp.{pid}.{n}". No two writers, and no two writes of one process, share one.
fs::path temporary_name(const fs::path& target);

// Writes `content` to a fresh temporary file beside `target`, flushes it, renames it over
// `target` and flushes the folder. On failure `target` is as it was and the temporary file is
// gone. A new `target` gets `mode` (less the process's umask).
Status atomic_replace(const fs::path& target, std::string_view content, unsigned mode = 0644);
// The same for a file whose permission bits are the owner's choice: an existing `target` keeps
// its own (a read-only file stays read-only); a new one gets 0644 less the umask. Gives the
// version it published, as the writer saw it, so that no later writer can be mistaken for it.
// `before_publish`, when given, runs once the new file is written and flushed, just before the
// rename; its error stops the replace, and nothing is replaced. A rename whose folder cannot be
// flushed afterwards is an error that says the change may not be on disk.
Result<FileVersion> replace_keeping_mode(const fs::path& target, std::string_view content,
                                         const std::function<Status()>& before_publish = {});

// Publishes `content` as `path` only when no file has that name: the file is whole from the
// moment it exists, and a file already there always wins. True when this call created it,
// false when the name was taken.
Result<bool> create_exclusive(const fs::path& path, std::string_view content, unsigned mode = 0644);

// Keeps the bytes of a file that is about to be written over under the name
// "{prefix}{ms}{suffix}" in `folder` (ms from `now_ms`), never replacing a file. When a file of
// that pattern already holds exactly these bytes it counts as kept. Gives the kept path.
Result<fs::path> keep_copy(const fs::path& folder, std::string_view prefix, std::string_view suffix,
                           std::string_view bytes, std::int64_t now_ms);
// The same for a file whose bytes cannot be read: it is moved to the new name, which must not
// exist yet.
Result<fs::path> keep_by_moving(const fs::path& file, const fs::path& folder, std::string_view prefix,
                                std::string_view suffix, std::int64_t now_ms);
// The name both give a kept file: "{prefix}{ms}{suffix}" in `folder`.
fs::path kept_path(const fs::path& folder, std::string_view prefix, std::string_view suffix, std::int64_t now_ms);

// An exclusive lock between processes on the whole file `path` (created when missing), held
// while the object lives; taking it waits for another holder, for at most `max_wait` when given.
// The system drops the lock of a process that ends, however it ends.
class ExclusiveFileLock {
 public:
  explicit ExclusiveFileLock(const fs::path& path, std::optional<std::chrono::milliseconds> max_wait = std::nullopt);
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  // False when the file could not be opened or locked: nothing is held.
  bool ok() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

// While one stands on a thread, a replace on that thread whose target another program holds open
// in a way that stops it (on Windows: open without delete sharing) is tried once and fails at
// once, where it would otherwise wait a few seconds for the hold to end; `met_hold` then says so.
// A caller that must not stand still (the window's UI thread) tries again later instead. Where
// no open file stops a replace, it changes nothing.
class ReplaceWithoutWaiting {
 public:
  ReplaceWithoutWaiting() : outer_(current_) { current_ = this; }
  ~ReplaceWithoutWaiting() { current_ = outer_; }
  ReplaceWithoutWaiting(const ReplaceWithoutWaiting&) = delete;
  ReplaceWithoutWaiting& operator=(const ReplaceWithoutWaiting&) = delete;
  bool met_hold() const { return met_hold_; }
  // The innermost one of this thread, if any, and the replace's report to it.
  static ReplaceWithoutWaiting* active() { return current_; }
  void note_hold() { met_hold_ = true; }

 private:
  static inline thread_local ReplaceWithoutWaiting* current_ = nullptr;
  ReplaceWithoutWaiting* outer_;
  bool met_hold_ = false;
};

// Bytes written whole and flushed under a temporary name beside `target`, waiting to be
// published under the real name. The temporary file is removed when the object goes, unless it
// was published.
class StagedFile {
 public:
  // Durable: flushed to the disk before it is published, and its name flushed after. A file
  // whose loss in a power cut costs nothing (a lock) may skip both.
  enum class Flush { durable, none };
  // `exact_mode`, when given, is set as it stands (no umask) before the file is published.
  static Result<StagedFile> write(const fs::path& target, std::string_view content, unsigned mode = 0644,
                                  Flush flush = Flush::durable, std::optional<unsigned> exact_mode = std::nullopt);
  // A second name of the file `existing`, waiting to replace `target`: once published, `target`
  // keeps these bytes however `existing` is replaced or rewritten later. Where links are refused
  // the bytes are copied instead (also when `existing` is a symbolic link to another file
  // system: the link is followed). Its publishing does not flush the folder; the next flushed
  // rename in the folder does.
  static Result<StagedFile> link_of(const fs::path& existing, const fs::path& target);
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // Renames the file over the target and flushes the folder.
  Status publish_replace();
  // Gives the file the target's name only when no file has it: true when published, false when
  // the name was taken (the staged file stays, for another try).
  Result<bool> publish_exclusive();
  const fs::path& path() const { return path_; }
  // The written file's identity; a rename keeps it.
  const FileIdentity& identity() const { return identity_; }

 private:
  StagedFile(fs::path target, fs::path path, unsigned mode, Flush flush)
      : target_(std::move(target)), path_(std::move(path)), mode_(mode), flush_(flush) {}
  fs::path target_;
  fs::path path_;
  unsigned mode_;
  Flush flush_;
  FileIdentity identity_;
};

// Removes the temporary files beside `target` that processes of this machine left behind when
// they ended in the middle of a write.
void remove_orphan_temporaries(const fs::path& target);

// `path` + suffix, as a path.
fs::path with_suffix(const fs::path& path, std::string_view suffix);

// A path from UTF-8 text on every system (a path made from a plain string takes the system's
// narrow code page where paths are UTF-16).
inline fs::path utf8_path(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string os_error_text(int err);

// Writes every byte to an open descriptor, retrying interrupted writes; a write that takes no
// bytes is an error.
Status write_all(int fd, std::string_view content);

// Descriptors for the few callers that keep a file open. Each closes when a child program is
// started, so no child inherits it; an invalid descriptor when the file cannot be opened.
UniqueFd open_for_reading(const fs::path& path);
// Creates the file when it is missing; every write goes to its end.
UniqueFd open_for_appending(const fs::path& path);
// What one read gives, at most `size` bytes, retrying interrupted reads; 0 at the end.
Result<std::size_t> read_bytes(int fd, char* buffer, std::size_t size);
// The same from `offset`, leaving the descriptor's own offset alone.
Result<std::size_t> read_at(int fd, char* buffer, std::size_t size, std::int64_t offset);
// The identity of the open file.
std::optional<FileIdentity> identity_of_open(int fd);
// Creates or empties the file, for one writer that rewrites it in place with `write_at`.
UniqueFd open_for_rewriting(const fs::path& path);
Status write_at(int fd, std::string_view content, std::int64_t offset);
// Makes `folder` as a folder only this user may enter, or checks that the one there is such a
// folder of this user (making it private when it is not); any other failure to make it is left
// to the first use of the folder to report.
Status make_private_folder(const fs::path& folder);
// Whether something that is not a regular file (a folder, a FIFO, a device, a socket) stands at
// `path`, links followed.
bool is_special_file(const fs::path& path);
// The file system's own idea of now, as the time it stamps on a file created beside `beside`
// (which is removed at once): the clock a network share or a shared folder of a virtual machine
// keeps can differ from this machine's. Unix ns.
Result<std::int64_t> file_system_now_ns(const fs::path& beside);
// Whether `path` is a regular file this user may run.
bool is_runnable(const fs::path& path);

}  // namespace orv::platform
