#include "platform/file_lock.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <random>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/windows_common.hpp"

#include <bcrypt.h>

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

struct Holder {
  pid_t pid = 0;
  std::uint64_t start = 0;
  std::string boot;
  bool full = false;  // all four fields were there
};

Holder parse_record(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    words.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  Holder h;
  if (words.empty()) return h;
  const auto pid_ok = std::from_chars(words[0].data(), words[0].data() + words[0].size(), h.pid);
  if (pid_ok.ec != std::errc() || pid_ok.ptr != words[0].data() + words[0].size()) h.pid = 0;
  if (words.size() == 4 && h.pid > 0) {
    const auto start_ok = std::from_chars(words[1].data(), words[1].data() + words[1].size(), h.start);
    h.boot = std::string(words[2]);
    h.full = start_ok.ec == std::errc() && !h.boot.empty() && !words[3].empty();
  }
  return h;
}

std::string random_token() {
  unsigned char bytes[16];
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    // No system randomness: the clock and the pid still set this holder apart from others.
    std::seed_seq seq{static_cast<unsigned>(current_pid()),
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::mt19937 gen(seq);
    for (auto& b : bytes) b = static_cast<unsigned char>(gen());
  }
  std::string out;
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

bool abandoned(std::string_view text, std::int64_t modified, const LockOptions& options) {
  const Holder h = parse_record(text);
  if (h.full && !boot_id().empty() && h.boot == boot_id()) return !process_running(h.pid, h.start);
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>(options.stale_after).count();
  return modified <= now && now - modified > limit;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A byte-range lock on "{lock}.guard" for as long as the object lives; the system drops the
// lock of a process that ends.
class Guard {
 public:
  explicit Guard(const fs::path& lock) {
    const fs::path guard = with_suffix(lock, ".guard");
    h_ = windows::Handle(::CreateFileW(guard.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h_) return;
    OVERLAPPED at{};
    if (!::LockFileEx(h_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) h_.reset();
  }
  ~Guard() {
    if (!h_) return;
    OVERLAPPED at{};
    ::UnlockFileEx(h_.get(), 0, 1, 0, &at);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  bool ok() const { return static_cast<bool>(h_); }

 private:
  windows::Handle h_;
};

struct Seen {
  bool exists = false;
  std::string text;
  std::int64_t modified_ns = 0;
};

// The lock file's record and time, read through one handle so they belong together.
Seen look(const fs::path& lock) {
  Seen s;
  windows::Handle h(::CreateFileW(lock.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) {
    const DWORD err = ::GetLastError();
    s.exists = err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND;
    return s;
  }
  s.exists = true;
  FILETIME written{};
  if (::GetFileTime(h.get(), nullptr, nullptr, &written)) s.modified_ns = windows::unix_ns(written);
  char buf[256];
  while (s.text.size() < 4096) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr) || n == 0) break;
    s.text.append(buf, n);
  }
  return s;
}

// Removes the lock file; false when it is not there (any more).
bool remove_lock(const fs::path& lock) { return ::DeleteFileW(lock.c_str()) != 0; }

enum class Outcome { gone, held, broken };

// Under the guard: reads the lock again and removes it when it is abandoned.
Outcome break_if_abandoned(const fs::path& lock, const LockOptions& options, pid_t& holder) {
  Guard guard(lock);
  if (!guard.ok()) return Outcome::held;  // without the guard no lock is ever removed
  const Seen seen = look(lock);
  if (!seen.exists) return Outcome::gone;
  holder = parse_record(seen.text).pid;
  if (!abandoned(seen.text, seen.modified_ns, options)) return Outcome::held;
  if (!remove_lock(lock)) {
    const DWORD err = ::GetLastError();
    return err == ERROR_FILE_NOT_FOUND ? Outcome::gone : Outcome::held;
  }
  return Outcome::broken;
}

}  // namespace

std::string lock_record_for(pid_t pid, std::uint64_t start_ticks, const std::string& boot, const std::string& token) {
  return fmt::format("{} {} {} {}", pid, start_ticks, boot.empty() ? "-" : boot, token);
}

FileLock::FileLock(FileLock&& other) noexcept
    : path_(std::move(other.path_)), record_(std::move(other.record_)), waits_(other.waits_), broken_(other.broken_) {
  other.path_.clear();
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    record_ = std::move(other.record_);
    waits_ = other.waits_;
    broken_ = other.broken_;
    other.path_.clear();
  }
  return *this;
}

FileLock::~FileLock() { release(); }

bool FileLock::still_ours() const { return held() && look(path_).text == record_; }

bool FileLock::release() {
  if (!held()) return false;
  bool ours = false;
  {
    Guard guard(path_);
    if (guard.ok() && look(path_).text == record_) ours = remove_lock(path_);
  }
  path_.clear();
  return ours;
}

Result<FileLock> acquire_lock(const fs::path& lock, const LockOptions& options) {
  const pid_t self = current_pid();
  const std::string record = lock_record_for(self, process_start_ticks(self), boot_id(), random_token());
  // Written once: the lock appears with its whole record, and the staged copy stays beside it
  // while this process waits.
  // Nothing is lost with a lock that a power cut empties: such a lock is judged by its age.
  auto staged = StagedFile::write(lock, record, 0644, StagedFile::Flush::none);
  if (!staged) return fail(fmt::format("could not create {}: {}", lock.filename().string(), staged.error()));

  const auto deadline = std::chrono::steady_clock::now() + options.max_wait;
  std::minstd_rand jitter(static_cast<unsigned>(self));
  FileLock out;
  pid_t holder = 0;
  while (true) {
    auto published = staged->publish_exclusive();
    if (!published) return fail(fmt::format("could not create {}: {}", lock.filename().string(), published.error()));
    if (*published) {
      out.path_ = lock;
      out.record_ = record;
      remove_orphan_temporaries(lock);  // staged records of waiters that were killed
      return out;
    }
    switch (break_if_abandoned(lock, options, holder)) {
      case Outcome::gone:
        continue;
      case Outcome::broken:
        ++out.broken_;
        continue;
      case Outcome::held:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail(fmt::format("{} is held by process {}, which is still at work after {} s",
                              lock.filename().string(), holder,
                              std::chrono::duration_cast<std::chrono::seconds>(options.max_wait).count()));
    }
    // Most holders are done within a few milliseconds; a long one is polled less often.
    ++out.waits_;
    const int step = std::min(out.waits_, 20);
    std::this_thread::sleep_for(std::chrono::microseconds(500 * step + jitter() % 1000));
  }
}

}  // namespace orv::platform
