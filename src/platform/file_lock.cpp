#include "platform/file_lock.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "platform/process.hpp"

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
  // Four words, or five with the time the lock was published.
  if ((words.size() == 4 || words.size() == 5) && h.pid > 0) {
    const auto start_ok = std::from_chars(words[1].data(), words[1].data() + words[1].size(), h.start);
    h.boot = std::string(words[2]);
    h.full = start_ok.ec == std::errc() && !h.boot.empty() && !words[3].empty();
  }
  return h;
}

std::string random_token() {
  unsigned char bytes[16];
  try {
    std::random_device system_randomness;
    for (auto& b : bytes) b = static_cast<unsigned char>(system_randomness());
  } catch (...) {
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

std::int64_t wall_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A lock that cannot be judged by its holder or by its date (no record, or dated ahead of this
// machine's clock) is judged by how long this process has seen it stand unchanged.
struct Sighting {
  FileIdentity identity;
  std::string text;
  std::chrono::steady_clock::time_point first;
};

std::mutex sightings_mutex;
std::map<std::string, Sighting> sightings;

std::chrono::steady_clock::duration unchanged_for(const fs::path& lock, std::string_view text, const FileIdentity& id) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> hold(sightings_mutex);
  Sighting& s = sightings[lock.string()];
  if (s.first == std::chrono::steady_clock::time_point{} || !(s.identity == id) || s.text != text) {
    s = Sighting{id, std::string(text), now};
  }
  return now - s.first;
}

void forget_sighting(const fs::path& lock) {
  std::lock_guard<std::mutex> hold(sightings_mutex);
  sightings.erase(lock.string());
}

// Records of locks this process let go of but could not remove: while one stands it is this
// process's own, and the next look of this process breaks it.
std::mutex leftovers_mutex;
std::vector<std::string> leftovers;

bool own_leftover(std::string_view text) {
  std::lock_guard<std::mutex> hold(leftovers_mutex);
  return std::find(leftovers.begin(), leftovers.end(), text) != leftovers.end();
}

void set_leftover(const std::string& record, bool standing) {
  std::lock_guard<std::mutex> hold(leftovers_mutex);
  const auto it = std::find(leftovers.begin(), leftovers.end(), record);
  if (standing && it == leftovers.end()) leftovers.push_back(record);
  if (!standing && it != leftovers.end()) leftovers.erase(it);
}

// `fs_now_ns` is the file system's own idea of now (the time it stamped on this waiter's staged
// record), for a lock whose holder cannot be asked: only times taken on one clock are compared.
bool abandoned(const fs::path& lock, std::string_view text, const FileIdentity& id, const LockOptions& options,
               std::int64_t fs_now_ns) {
  if (!text.empty() && own_leftover(text)) return true;
  const Holder h = parse_record(text);
  if (h.full && !boot_id().empty() && h.boot == boot_id()) return !process_running(h.pid, h.start);
  // A lock of another machine is judged by what this process saw of it, never by its date: the
  // two machines' clocks need not agree, and a folder kept in step between them may carry the
  // other machine's times.
  if (!h.full) {
    const std::int64_t modified = id.mtime_ns;
    const std::int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>(options.stale_after).count();
    if (fs_now_ns > 0 && modified <= fs_now_ns && fs_now_ns - modified > limit) return true;
  }
  return unchanged_for(lock, text, id) > options.stale_after;
}

// What is wrong with a lock that is not given up, for the error of a waiter that gives up.
std::string held_text(const fs::path& lock, std::string_view text, const FileIdentity& id, const LockOptions& options) {
  const std::string name = lock.filename().string();
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(options.max_wait).count();
  const auto stale = std::chrono::duration_cast<std::chrono::seconds>(options.stale_after).count();
  const Holder h = parse_record(text);
  if (h.full && !boot_id().empty() && h.boot == boot_id()) {
    return fmt::format("{} is held by process {}, which is still at work after {} s", name, h.pid, waited);
  }
  if (h.full) {
    return fmt::format("{} is held by process {} of another machine or an earlier start of this one, and is taken "
                       "over once it has stood unchanged for {} s",
                       name, h.pid, stale);
  }
  const std::int64_t ahead_s = (id.mtime_ns - wall_ns() + 500'000'000) / 1'000'000'000;
  if (ahead_s > 0) {
    return fmt::format("{} names no holder and is dated {} s in the future; it is taken over once it has stood "
                       "unchanged for {} s",
                       name, ahead_s, stale);
  }
  return fmt::format("{} names no holder (it is empty or not a lock this program wrote); it is taken over once it "
                     "has stood unchanged for {} s",
                     name, stale);
}

fs::path guard_path(const fs::path& lock) { return with_suffix(lock, ".guard"); }

// Only the holder of the guard "{lock}.guard" removes the lock. It is held for a moment only, so
// a wait for it is short; one that does not end (a holder stopped inside it) ends the wait.
class Guard {
 public:
  Guard(const fs::path& lock, std::chrono::milliseconds max_wait) : held_(guard_path(lock), max_wait) {}
  bool ok() const { return held_.ok(); }

 private:
  ExclusiveFileLock held_;
};

constexpr std::chrono::milliseconds kReleaseGuardWait{2'000};

struct Seen {
  bool exists = false;
  bool judged = true;
  // Something other than a regular file stands at the lock's name (a folder, say).
  bool special = false;
  std::string text;
  FileIdentity identity;
};

// The lock file's record and identity, read through one handle so they belong together. A lock
// that is there but cannot be read is judged by its identity alone (with no record); one whose
// identity cannot be seen either is not judged at all.
Seen look(const fs::path& lock) {
  Seen s;
  auto read = read_file_identified(lock);
  if (!read) {
    // Looked up afresh: the lock that failed to open may be gone, and another in its place.
    auto id = file_identity(lock);
    s.exists = id.has_value() || !file_absent(lock);
    s.judged = id.has_value();
    s.special = id.has_value() && is_special_file(lock);
    if (id) s.identity = *id;
    return s;
  }
  s.exists = true;
  s.text = std::move(read->bytes);
  if (s.text.size() > 4096) s.text.resize(4096);
  s.identity = read->identity;
  return s;
}

// Removes the lock file; nothing when it was not there (any more), an error when it stays.
Result<bool> remove_lock(const fs::path& lock) {
  std::error_code ec;
  const bool removed = fs::remove(lock, ec);
  if (ec) return fail(ec.message());
  return removed;
}

// `refused`: the lock can never be taken as things stand (its name or its guard's is not a
// regular file), so waiting is no use.
enum class Outcome { gone, held, broken, refused };

std::string not_regular_text(const fs::path& file) {
  return fmt::format("{} is not a regular file (a folder or another special file stands at its name), so the lock "
                     "cannot be taken until it is removed",
                     file.filename().string());
}

// Under the guard: reads the lock again and removes it when it is abandoned. `why` says what
// holds it when it stays.
Outcome break_if_abandoned(const fs::path& lock, const LockOptions& options, std::int64_t fs_now_ns,
                           std::chrono::milliseconds guard_wait, std::string& why) {
  Guard guard(lock, guard_wait);
  if (!guard.ok()) {  // without the guard no lock is ever removed
    if (is_special_file(guard_path(lock))) {
      why = not_regular_text(guard_path(lock));
      return Outcome::refused;
    }
    why = fmt::format("{} could not be judged: its guard file could not be taken", lock.filename().string());
    return Outcome::held;
  }
  const Seen seen = look(lock);
  if (!seen.exists) return Outcome::gone;
  if (seen.special) {
    why = not_regular_text(lock);
    return Outcome::refused;
  }
  if (!seen.judged) {
    why = fmt::format("{} could not be judged: it can be neither read nor looked at", lock.filename().string());
    return Outcome::held;
  }
  if (!abandoned(lock, seen.text, seen.identity, options, fs_now_ns)) {
    why = held_text(lock, seen.text, seen.identity, options);
    return Outcome::held;
  }
  const auto removed = remove_lock(lock);
  if (!removed) {
    why = fmt::format("{} is abandoned but could not be removed: {}", lock.filename().string(), removed.error());
    return Outcome::held;
  }
  set_leftover(seen.text, false);
  if (!*removed) return Outcome::gone;
  forget_sighting(lock);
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
  bool ours = false, standing = false;
  // A removal that fails (a busy file on some systems, a passing error) is tried again; a lock
  // that still stands after that stays known as this process's own, so that its next look
  // breaks it rather than waiting on itself.
  for (int attempt = 0; attempt < 3 && !ours; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
    Guard guard(path_, kReleaseGuardWait);
    const Seen seen = guard.ok() ? look(path_) : Seen{};
    standing = !guard.ok() || seen.text == record_;
    if (!guard.ok() || seen.text != record_) continue;
    const auto removed = remove_lock(path_);
    ours = removed && *removed;
    standing = !removed;
  }
  if (standing && !ours) set_leftover(record_, true);
  path_.clear();
  return ours;
}

Result<FileLock> acquire_lock(const fs::path& lock, const LockOptions& options) {
  const pid_t self = current_pid();
  const std::string holder = lock_record_for(self, process_start_ticks(self), boot_id(), random_token());
  const auto deadline = std::chrono::steady_clock::now() + options.max_wait;
  std::minstd_rand jitter(static_cast<unsigned>(self));
  FileLock out;
  std::string why;
  std::optional<StagedFile> staged;
  std::string record;
  while (true) {
    // The lock appears whole with its record, which carries the moment it was published: it is
    // staged afresh for every try, so a lock taken after a long wait is as young as it looks.
    // Nothing is lost with a lock that a power cut empties: such a lock is judged by its age.
    record = fmt::format("{} {}", holder, wall_ns() / 1'000'000);
    staged.reset();
    auto written = StagedFile::write(lock, record, 0644, StagedFile::Flush::none);
    if (!written) return fail(fmt::format("could not create {}: {}", lock.filename().string(), written.error()));
    staged.emplace(std::move(*written));
    auto published = staged->publish_exclusive();
    if (!published) return fail(fmt::format("could not create {}: {}", lock.filename().string(), published.error()));
    if (*published) {
      out.path_ = lock;
      out.record_ = record;
      remove_orphan_temporaries(lock);  // staged records of waiters that were killed
      return out;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const Outcome seen = break_if_abandoned(lock, options, staged->identity().mtime_ns,
                                            std::max(left, std::chrono::milliseconds(0)), why);
    switch (seen) {
      case Outcome::gone:
        continue;
      case Outcome::broken:
        ++out.broken_;
        continue;
      case Outcome::refused:
        return fail(why);
      case Outcome::held:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return fail(why);
    // Most holders are done within a few milliseconds; a long one is polled less often.
    ++out.waits_;
    const int step = std::min(out.waits_, 20);
    std::this_thread::sleep_for(std::chrono::microseconds(500 * step + jitter() % 1000));
  }
}

}  // namespace orv::platform
