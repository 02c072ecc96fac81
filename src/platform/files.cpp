#include "platform/files.hpp"
#include "platform/files_shared.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "platform/process.hpp"

namespace orv::platform {

std::string os_error_text(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

Status write_all(int fd, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (n == 0) return fail("failed to write whole buffer");
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

namespace {

// Makes `out` hold `bytes` of room. A large text gets its memory in huge pages where the
// system offers them (the hint is ignored elsewhere): its first touch then costs one fault per
// two megabytes rather than one per page, which on a large file costs more than reading it.
void make_room(std::string& out, std::size_t bytes) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (out.empty() && bytes >= 2 * kHuge) {
    out.reserve(bytes);
    const auto start = reinterpret_cast<std::uintptr_t>(out.data());
    const std::uintptr_t from = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (start + out.capacity()) & ~(kHuge - 1);
    if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  out.resize(bytes);
}

// Reads from the descriptor's current offset into `buffer` from `got` on, until the buffer is
// full or the file ends; `got` counts what the buffer holds.
Status fill(int fd, std::string& buffer, std::size_t& got) {
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {};
}

std::int64_t ns_of(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::int64_t>(st.st_size), ns_of(st.st_mtim), ns_of(st.st_ctim)};
}

// Opens a data file so that nothing at its name can block the caller: a FIFO, a device or a socket
// would hold an open (or the first read) for as long as no other program serves it. The open
// never waits, and only a regular file is kept; a folder keeps the system's own error.
Result<UniqueFd> open_checked(const fs::path& path, int flags, unsigned mode = 0644, struct stat* st_out = nullptr) {
  const auto not_regular = [&] { return fail(fmt::format("{} is not a regular file", path.filename().string())); };
  if ((flags & O_ACCMODE) == O_RDONLY) {
    if (const int injected = injected_read_failure(path)) return fail(os_error_text(injected));
  }
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode));
  if (!fd) {
    // A FIFO with no reader, or a socket, refuses a write open at once.
    const int err = errno;
    if ((err == ENXIO || err == ENODEV) && is_special_file(path)) return not_regular();
    return fail(os_error_text(err));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return not_regular();
  // Reads and writes of a regular file never take the flag into account; dropped all the same.
  const int fl = ::fcntl(fd.get(), F_GETFL);
  if (fl >= 0) (void)::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  if (st_out) *st_out = st;
  return fd;
}

}  // namespace

std::optional<FileIdentity> file_identity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_of(st);
}

bool file_absent(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

Result<IdentifiedBytes> read_file_identified(const fs::path& path) {
  struct stat st {};
  auto opened = open_checked(path, O_RDONLY, 0, &st);
  if (!opened) return std::move(opened).take_error();
  const int fd = opened->get();
  // Read straight into the text, sized by the file's length (plus room to see its end), so a
  // large file is neither copied twice nor grown step by step; a file that grows meanwhile is
  // read to its new end.
  IdentifiedBytes result;
  std::string& out = result.bytes;
  result.identity = identity_of(st);
  const std::size_t want = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
  std::size_t got = 0;
  do {
    make_room(out, got + (got == 0 ? want : std::max<std::size_t>(got / 2, 65536)));
    ORV_TRY(fill(fd, out, got));
  } while (got == out.size());
  out.resize(got);
  return result;
}

DataFileRead read_data_file(const fs::path& path) {
  DataFileRead out;
  auto read = read_file_identified(path);
  if (read) {
    out.file = std::move(*read);
  } else if (file_absent(path)) {
    out.absent = true;
  } else {
    // No lock of another program keeps a reader out here: every failure is the file's own.
    out.error = unreadable_file_text(path, read.error());
  }
  return out;
}

Result<Comparison> file_holds(const fs::path& path, std::string_view expected) {
  struct stat st {};
  auto opened = open_checked(path, O_RDONLY, 0, &st);
  if (!opened) return std::move(opened).take_error();
  const int fd = opened->get();
  Comparison out;
  out.identity = identity_of(st);
  if (static_cast<std::int64_t>(expected.size()) != out.identity.size) return out;
  auto same = reads_as(expected, [&](std::string& chunk, std::size_t& got) { return fill(fd, chunk, got); });
  if (!same) return std::move(same).take_error();
  out.same = *same;
  return out;
}

FileVersion version_of(const FileIdentity& identity, std::string_view bytes) {
  return FileVersion{identity, std::string(bytes.substr(0, std::min(bytes.size(), kVersionHeadBytes)))};
}

Result<FileVersion> file_version(const fs::path& path) {
  struct stat st {};
  auto opened = open_checked(path, O_RDONLY, 0, &st);
  if (!opened) return std::move(opened).take_error();
  FileVersion v{identity_of(st), std::string(kVersionHeadBytes, '\0')};
  std::size_t got = 0;
  ORV_TRY(fill(opened->get(), v.head, got));
  v.head.resize(got);
  return v;
}

Result<std::string> read_file(const fs::path& path) {
  auto r = read_file_identified(path);
  if (!r) return fail(r.error());
  return std::move(r->bytes);
}

Status write_file(const fs::path& path, std::string_view content, unsigned mode) {
  // Not truncated before it is known to be a regular file.
  auto opened = open_checked(path, O_WRONLY | O_CREAT, mode);
  if (!opened) return std::move(opened).take_error();
  const int fd = opened->release();
  Status st = ::ftruncate(fd, 0) == 0 ? write_all(fd, content) : fail(os_error_text(errno));
  if (st && ::fsync(fd) != 0) st = fail(os_error_text(errno));
  if (::close(fd) != 0 && st) st = fail(os_error_text(errno));
  return st;
}

Status append_file(const fs::path& path, std::string_view content) {
  auto opened = open_checked(path, O_WRONLY | O_CREAT | O_APPEND);
  if (!opened) return std::move(opened).take_error();
  const int fd = opened->release();
  Status st = write_all(fd, content);
  if (::close(fd) != 0 && st) st = fail(os_error_text(errno));
  return st;
}

fs::path temporary_name(const fs::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  return with_suffix(target, fmt::format(".tmp.{}.{}", ::getpid(), counter++));
}

namespace {

fs::path folder_of(const fs::path& p) {
  fs::path parent = p.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// A rename or link is durable only once the folder that holds the name is flushed too.
Status flush_folder(const fs::path& file) {
  const int fd = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  Status st;
  if (::fsync(fd) != 0) st = fail(os_error_text(errno));
  ::close(fd);
  return st;
}

// The error of a rename that took place but whose folder could not be flushed.
Status flushed_or_error(const fs::path& file, Status flushed) {
  if (flushed) return flushed;
  return fail(fmt::format("{} was replaced, but its folder could not be flushed ({}); the change may not be on disk",
                          file.filename().string(), flushed.error()));
}

bool no_replace_rename_unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }
bool links_unsupported(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK || err == EXDEV;
}

}  // namespace

Result<StagedFile> StagedFile::write(const fs::path& target, std::string_view content, unsigned mode,
                                     Flush flush, std::optional<unsigned> exact_mode) {
  for (int attempt = 0;; ++attempt) {
    fs::path path = temporary_name(target);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      // A name left by an ended process whose pid came round again: take the next number.
      if (errno == EEXIST && attempt < 64) continue;
      return fail(os_error_text(errno));
    }
    StagedFile staged(target, std::move(path), mode, flush);
    Status st = write_all(fd, content);
    if (st && exact_mode && ::fchmod(fd, *exact_mode) != 0) st = fail(os_error_text(errno));
    if (st && flush == Flush::durable && ::fsync(fd) != 0) st = fail(os_error_text(errno));
    struct stat written {};
    if (st && ::fstat(fd, &written) == 0) staged.identity_ = identity_of(written);
    if (::close(fd) != 0 && st) st = fail(os_error_text(errno));
    if (!st) return std::move(st).take_error();
    return staged;
  }
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      mode_(other.mode_),
      flush_(other.flush_),
      identity_(other.identity_) {
  other.path_.clear();
}

StagedFile::~StagedFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

Status StagedFile::publish_replace() {
  if (::rename(path_.c_str(), target_.c_str()) != 0) return fail(os_error_text(errno));
  path_.clear();
  if (flush_ == Flush::durable) return flushed_or_error(target_, flush_folder(target_));
  return {};
}

Result<StagedFile> StagedFile::link_of(const fs::path& existing, const fs::path& target) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    fs::path name = temporary_name(target);
    // A link of a symbolic link would be a second link, which follows the file it names to its
    // next version.
    if (::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return StagedFile(target, std::move(name), 0644, Flush::none);
    }
    if (errno == EEXIST) continue;
    if (!links_unsupported(errno)) return fail(os_error_text(errno));
    break;
  }
  auto bytes = read_file(existing);
  if (!bytes) return std::move(bytes).take_error();
  auto copy = write(target, *bytes);
  if (copy) copy->flush_ = Flush::none;
  return copy;
}

Result<bool> StagedFile::publish_exclusive() {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
    path_.clear();
    // The answer says whether the name is now this file's, which a failed flush does not undo.
    if (flush_ == Flush::durable) (void)flush_folder(target_);
    return true;
  }
  int err = errno;
  if (err == EEXIST) return false;
  if (!no_replace_rename_unsupported(err)) return fail(os_error_text(err));
  if (::link(path_.c_str(), target_.c_str()) == 0) {
    if (flush_ == Flush::durable) (void)flush_folder(target_);
    return true;
  }
  err = errno;
  if (err == EEXIST) return false;
  if (!links_unsupported(err)) return fail(os_error_text(err));
  // A file system with neither: an exclusive create is the closest there is, and a reader may
  // meet the file before its bytes are in.
  auto content = read_file(path_);
  if (!content) return std::move(content).take_error();
  const int fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    return fail(os_error_text(errno));
  }
  Status st = write_all(fd, *content);
  if (st && ::fsync(fd) != 0) st = fail(os_error_text(errno));
  if (::close(fd) != 0 && st) st = fail(os_error_text(errno));
  if (!st) {
    ::unlink(target_.c_str());
    return std::move(st).take_error();
  }
  return true;
}

Status atomic_replace(const fs::path& target, std::string_view content, unsigned mode) {
  auto staged = StagedFile::write(target, content, mode);
  if (!staged) return std::move(staged).take_error();
  return staged->publish_replace();
}

Result<FileVersion> replace_keeping_mode(const fs::path& target, std::string_view content,
                                         const std::function<Status()>& before_publish) {
  auto file = link_target(target);
  if (!file) return std::move(file).take_error();
  std::optional<unsigned> bits;
  struct stat st {};
  if (::stat(file->c_str(), &st) == 0 && S_ISREG(st.st_mode)) bits = st.st_mode & 0777;
  auto staged = StagedFile::write(*file, content, 0644, StagedFile::Flush::durable, bits);
  if (!staged) return std::move(staged).take_error();
  FileIdentity identity = staged->identity();
  if (before_publish) ORV_TRY(before_publish());
  ORV_TRY(staged->publish_replace());
  // The rename sets the file's change time, so the version is taken once more after it; when
  // another writer replaced the file already, the staged identity stays, which no file matches.
  struct stat after {};
  if (::stat(file->c_str(), &after) == 0) {
    const FileIdentity now = identity_of(after);
    if (now.device == identity.device && now.inode == identity.inode) identity = now;
  }
  return version_of(identity, content);
}

Result<bool> create_exclusive(const fs::path& path, std::string_view content, unsigned mode) {
  auto staged = StagedFile::write(path, content, mode);
  if (!staged) return std::move(staged).take_error();
  return staged->publish_exclusive();
}

Result<fs::path> keep_by_moving(const fs::path& file, const fs::path& folder, std::string_view prefix,
                                std::string_view suffix, std::int64_t now_ms) {
  const fs::path to = kept_path(folder, prefix, suffix, now_ms);
  // A kept copy whose move is not yet on the disk costs nothing: the file is still under one of
  // its two names after a power cut.
  if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    (void)flush_folder(to);
    return to;
  }
  if (errno != EINVAL && errno != ENOSYS) return fail(os_error_text(errno));
  // No replace-free rename here: give the file its second name first, then drop the first.
  if (::link(file.c_str(), to.c_str()) != 0) return fail(os_error_text(errno));
  ::unlink(file.c_str());
  (void)flush_folder(to);
  return to;
}

void remove_orphan_temporaries(const fs::path& target) {
  const std::string prefix = target.filename().string() + ".tmp.";
  DIR* dir = ::opendir(folder_of(target).c_str());
  if (!dir) return;
  const pid_t self = ::getpid();
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (ec != std::errc() || end == rest.data() || *end != '.') continue;
    if (pid == self || process_running(pid)) continue;
    ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

UniqueFd open_for_reading(const fs::path& path) {
  auto fd = open_checked(path, O_RDONLY);
  return fd ? std::move(*fd) : UniqueFd();
}

UniqueFd open_for_appending(const fs::path& path) {
  auto fd = open_checked(path, O_WRONLY | O_APPEND | O_CREAT);
  return fd ? std::move(*fd) : UniqueFd();
}

Result<std::size_t> read_bytes(int fd, char* buffer, std::size_t size) {
  while (true) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(os_error_text(errno));
  }
}

Result<std::size_t> read_at(int fd, char* buffer, std::size_t size, std::int64_t offset) {
  while (true) {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(os_error_text(errno));
  }
}

std::optional<FileIdentity> identity_of_open(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return identity_of(st);
}

ExclusiveFileLock::ExclusiveFileLock(const fs::path& path, std::optional<std::chrono::milliseconds> max_wait) {
  auto opened = open_checked(path, O_RDWR | O_CREAT);
  if (!opened) return;
  fd_ = std::move(*opened);
  if (!max_wait) {
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        fd_.reset();
        return;
      }
    }
    return;
  }
  // A holder stopped while it holds the lock must not hold every other writer for ever.
  const auto deadline = std::chrono::steady_clock::now() + *max_wait;
  for (int tries = 1; ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0; ++tries) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      fd_.reset();
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 * std::min(tries, 25)));
  }
}

// Closing drops the flock.
ExclusiveFileLock::~ExclusiveFileLock() = default;

bool is_special_file(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

Result<std::int64_t> file_system_now_ns(const fs::path& beside) {
  const fs::path probe = temporary_name(beside);
  UniqueFd fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return fail(os_error_text(errno));
  struct stat st {};
  const int got = ::fstat(fd.get(), &st);
  const int err = errno;
  fd.reset();
  ::unlink(probe.c_str());
  if (got != 0) return fail(os_error_text(err));
  return std::max(ns_of(st.st_mtim), ns_of(st.st_ctim));
}

bool is_runnable(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

UniqueFd open_for_rewriting(const fs::path& path) {
  auto fd = open_checked(path, O_WRONLY | O_CREAT);
  if (!fd || ::ftruncate(fd->get(), 0) != 0) return UniqueFd();
  return std::move(*fd);
}

Status write_at(int fd, std::string_view content, std::int64_t offset) {
  while (true) {
    const ssize_t n = ::pwrite(fd, content.data(), content.size(), static_cast<off_t>(offset));
    if (n >= 0 && static_cast<std::size_t>(n) == content.size()) return {};
    if (n >= 0) return fail("failed to write whole buffer");
    if (errno != EINTR) return fail(os_error_text(errno));
  }
}

Status make_private_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    return fail(fmt::format("{} exists and is not a folder of this user", folder.string()));
  }
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return fail(fmt::format("{} cannot be made private", folder.string()));
  }
  return {};
}

}  // namespace orv::platform
