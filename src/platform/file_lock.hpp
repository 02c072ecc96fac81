#pragma once
// A lock between processes that share a folder: a lock file that exists while its holder works.
//
// The lock file appears whole (written under a temporary name, then linked to its name) and
// records its holder: "{pid} {start} {boot} {token} {ms}", the process id, the process's start
// time, this boot of this machine, a random token and the wall-clock time (Unix ms) at which it
// was published (written for each try, after any wait). Whether a lock is abandoned never rests
// on an inode number, which the file system hands straight to the next file, nor on a comparison
// of this machine's clock with another's:
// - a record this machine can check (its boot id is ours) is abandoned exactly when the process
//   it names no longer runs, and is then broken at once; a running holder is never broken;
// - a record of another machine or an earlier boot is abandoned once this process has seen it
//   stand unchanged for `stale_after`;
// - a lock with no record is abandoned once it is older than `stale_after` by the file system's
//   own clock (the time stamped on this waiter's staged record), or once this process has seen it
//   stand unchanged for that long (a lock dated in the future, by a clock that is ahead or by
//   hand, ends too);
// - a lock this process let go of but could not remove is its own, and is broken by its next try.
// A lock is removed (broken, or released by its holder) only under an exclusive lock on the
// companion file "{lock}.guard" (ExclusiveFileLock, taken with a bounded wait), after reading it
// again: of two savers that judged one lock abandoned only one removes it, and nobody removes a
// lock that a third process has taken meanwhile. The system drops the guard of a process that
// dies, so the guard itself is never left behind. A lock or guard that is not a regular file (a
// folder, a FIFO) is an error at once, with that reason.
#include <chrono>
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace orv::platform {

struct LockOptions {
  // How long to wait for a running holder before giving up with an error.
  std::chrono::milliseconds max_wait{10'000};
  // The age at which a lock whose holder cannot be checked counts as abandoned.
  std::chrono::milliseconds stale_after{5'000};
};

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool held() const { return !path_.empty(); }
  // Whether the lock file still carries this holder's record.
  bool still_ours() const;
  // Removes the lock file when it still carries this holder's record; false when it did not
  // (it was broken meanwhile) or nothing was held.
  bool release();

  // How often taking the lock slept, and how many abandoned locks it broke on the way.
  int waits() const { return waits_; }
  int broken() const { return broken_; }
  const std::string& record() const { return record_; }

 private:
  friend Result<FileLock> acquire_lock(const std::filesystem::path& lock, const LockOptions& options);
  std::filesystem::path path_;
  std::string record_;
  int waits_ = 0;
  int broken_ = 0;
};

// Takes the lock. Fails when the lock cannot be created for any reason other than that it
// exists (the folder is missing or read-only, say), and when a lock that is not abandoned stays
// for longer than `max_wait`; the error text says which, and what holds the lock.
Result<FileLock> acquire_lock(const std::filesystem::path& lock, const LockOptions& options = {});

// A lock record without its publishing time (as the records of earlier versions were), for tests
// that leave a lock behind on purpose.
std::string lock_record_for(pid_t pid, std::uint64_t start_ticks, const std::string& boot, const std::string& token);

}  // namespace orv::platform
