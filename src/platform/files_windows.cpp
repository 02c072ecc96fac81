#include <cstring>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "platform/files_shared.hpp"
#include "platform/process.hpp"
#include "platform/windows_common.hpp"

namespace orv::platform {

using windows::Handle;

std::string os_error_text(int err) {
  return fmt::format("{} (os error {})", windows::error_description(static_cast<DWORD>(err)), err);
}

namespace {

Error last_error() { return fail(os_error_text(static_cast<int>(::GetLastError()))); }

Status write_handle(HANDLE h, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(h, p, chunk, &n, nullptr)) return last_error();
    if (n == 0) return fail("failed to write whole buffer");
    p += n;
    left -= n;
  }
  return {};
}

// Every open lets other programs read, write, rename and delete the file meanwhile, as on Linux:
// a reader here never keeps a writer elsewhere from replacing the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Handle open_for_reading_handle(const fs::path& path) {
  return Handle(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Only a file on a disk is a data file: a device or a pipe at the name could hold a read for as
// long as nobody serves it.
Status regular(HANDLE h, const fs::path& path) {
  if (::GetFileType(h) == FILE_TYPE_DISK) return {};
  return fail(fmt::format("{} is not a regular file", path.filename().string()));
}

// Another program that opened the file without read sharing (a virus scanner, a backup or sync
// client, an editor) or locked a range of it holds it for a moment.
bool held_for_reading(DWORD err) { return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION; }

void pause_before_retry(int attempt) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5 * (attempt + 1), 100)));
}

// Such a hold is waited out for up to kHeldFileWait; `code`, when given, receives the system's
// error of an open that failed.
Result<Handle> open_data_file(const fs::path& path, DWORD* code = nullptr) {
  if (const int injected = injected_read_failure(path)) {
    if (code) *code = static_cast<DWORD>(injected);
    return fail(os_error_text(injected));
  }
  const auto give_up = std::chrono::steady_clock::now() + kHeldFileWait;
  for (int attempt = 0;; ++attempt) {
    Handle h = open_for_reading_handle(path);
    if (h) {
      ORV_TRY(regular(h.get(), path));
      return h;
    }
    const DWORD err = ::GetLastError();
    if (!held_for_reading(err) || std::chrono::steady_clock::now() >= give_up) {
      if (code) *code = err;
      return fail(os_error_text(static_cast<int>(err)));
    }
    pause_before_retry(attempt);
  }
}

std::optional<FileIdentity> identity_of(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
  FileIdentity id;
  id.device = info.dwVolumeSerialNumber;
  id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  id.mtime_ns = windows::unix_ns(info.ftLastWriteTime);
  // The change time moves with every write and rename and no program sets it back, as on Linux.
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    FILETIME changed{static_cast<DWORD>(basic.ChangeTime.LowPart), static_cast<DWORD>(basic.ChangeTime.HighPart)};
    id.ctime_ns = windows::unix_ns(changed);
  }
  return id;
}

Status fill(HANDLE h, std::string& buffer, std::size_t& got) {
  while (got < buffer.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(h, buffer.data() + got, want, &n, nullptr)) {
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      return last_error();
    }
    if (n == 0) break;
    got += n;
  }
  return {};
}

// A replace that meets the target held open by another program without delete sharing (an
// indexer, a virus scanner, an editor) fails with a sharing error for as long as that program
// holds it; such holds are short, so the replace is tried again for a while.
bool held_by_another(DWORD err) {
  return err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

// Whether another program has `path` open without delete sharing now: a denied replace for that
// reason ends when the program lets go, one for any other (a folder's permissions) does not.
bool open_without_delete_sharing(const wchar_t* path) {
  const HANDLE h = ::CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

BOOL move_retrying(const wchar_t* from, const wchar_t* to, DWORD flags) {
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(from, to, flags)) return TRUE;
    const DWORD err = ::GetLastError();
    ReplaceWithoutWaiting* no_wait = ReplaceWithoutWaiting::active();
    if (no_wait && held_by_another(err) && open_without_delete_sharing(to)) no_wait->note_hold();
    if (!held_by_another(err) || attempt >= 40 || no_wait) {
      ::SetLastError(err);
      return FALSE;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5 * (attempt + 1), 100)));
  }
}

bool exists_now(const fs::path& p) { return ::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The C runtime's descriptor for an open handle, which then owns it; none when the runtime has
// no room for another, and the handle stays with the caller.
UniqueFd descriptor_of(Handle& h, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), flags | _O_BINARY);
  if (fd < 0) return UniqueFd();
  h.release();
  return UniqueFd(fd);
}

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

}  // namespace

Status write_all(int fd, std::string_view content) {
  const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return fail(os_error_text(ERROR_INVALID_HANDLE));
  return write_handle(h, content);
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += utf8_path(suffix).native();
  return out;
}

std::optional<FileIdentity> file_identity(const fs::path& path) {
  Handle h = open_for_reading_handle(path);
  if (!h) return std::nullopt;
  return identity_of(h.get());
}

bool file_absent(const fs::path& path) {
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD err = ::GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

Result<Comparison> file_holds(const fs::path& path, std::string_view expected) {
  auto opened = open_data_file(path);
  if (!opened) return std::move(opened).take_error();
  Handle& h = *opened;
  Comparison out;
  const auto id = identity_of(h.get());
  if (!id) return last_error();
  out.identity = *id;
  if (static_cast<std::int64_t>(expected.size()) != out.identity.size) return out;
  auto same = reads_as(expected, [&](std::string& chunk, std::size_t& got) { return fill(h.get(), chunk, got); });
  if (!same) return std::move(same).take_error();
  out.same = *same;
  return out;
}

namespace {

// A read that meets a range another program locked is tried again, as a held open is.
Result<IdentifiedBytes> read_identified(const fs::path& path, DWORD* code) {
  const auto give_up = std::chrono::steady_clock::now() + kHeldFileWait;
  for (int attempt = 0;; ++attempt) {
    auto opened = open_data_file(path, code);
    if (!opened) return std::move(opened).take_error();
    Handle& h = *opened;
    IdentifiedBytes result;
    std::size_t want = 65536;
    if (auto id = identity_of(h.get())) {
      result.identity = *id;
      if (id->size > 0) want = static_cast<std::size_t>(id->size) + 1;
    }
    std::string& out = result.bytes;
    std::size_t got = 0;
    Status st;
    do {
      out.resize(got + (got == 0 ? want : std::max<std::size_t>(got / 2, 65536)));
      st = fill(h.get(), out, got);
    } while (st && got == out.size());
    if (st) {
      out.resize(got);
      return result;
    }
    const DWORD err = ::GetLastError();
    if (!held_for_reading(err) || std::chrono::steady_clock::now() >= give_up) {
      if (code) *code = err;
      return std::move(st).take_error();
    }
    pause_before_retry(attempt);
  }
}

}  // namespace

Result<IdentifiedBytes> read_file_identified(const fs::path& path) { return read_identified(path, nullptr); }

DataFileRead read_data_file(const fs::path& path) {
  DataFileRead out;
  DWORD code = ERROR_SUCCESS;
  auto read = read_identified(path, &code);
  if (read) {
    out.file = std::move(*read);
  } else if (file_absent(path)) {
    out.absent = true;
  } else if (held_for_reading(code)) {
    out.error = held_file_text(path, read.error());
  } else if (code == ERROR_ACCESS_DENIED) {
    out.error = unreadable_file_text(path, fmt::format("permission denied (os error {})", code));
  } else {
    out.error = unreadable_file_text(path, read.error());
  }
  return out;
}

FileVersion version_of(const FileIdentity& identity, std::string_view bytes) {
  return FileVersion{identity, std::string(bytes.substr(0, std::min(bytes.size(), kVersionHeadBytes)))};
}

Result<FileVersion> file_version(const fs::path& path) {
  auto opened = open_data_file(path);
  if (!opened) return std::move(opened).take_error();
  Handle& h = *opened;
  auto id = identity_of(h.get());
  if (!id) return last_error();
  FileVersion v{*id, std::string(kVersionHeadBytes, '\0')};
  std::size_t got = 0;
  ORV_TRY(fill(h.get(), v.head, got));
  v.head.resize(got);
  return v;
}

Result<std::string> read_file(const fs::path& path) {
  auto r = read_file_identified(path);
  if (!r) return fail(r.error());
  return std::move(r->bytes);
}

Status write_file(const fs::path& path, std::string_view content, unsigned) {
  Handle h(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return last_error();
  ORV_TRY(regular(h.get(), path));
  ORV_TRY(write_handle(h.get(), content));
  if (!::FlushFileBuffers(h.get())) return last_error();
  return {};
}

Status append_file(const fs::path& path, std::string_view content) {
  Handle h(::CreateFileW(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return last_error();
  ORV_TRY(regular(h.get(), path));
  return write_handle(h.get(), content);
}

fs::path temporary_name(const fs::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  return with_suffix(target, fmt::format(".tmp.{}.{}", static_cast<std::uint32_t>(current_pid()), counter++));
}

Result<StagedFile> StagedFile::write(const fs::path& target, std::string_view content, unsigned mode, Flush flush,
                                     std::optional<unsigned> exact_mode) {
  for (int attempt = 0;; ++attempt) {
    fs::path path = temporary_name(target);
    Handle h(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) {
      const DWORD err = ::GetLastError();
      if ((err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) && attempt < 64) continue;
      return fail(os_error_text(static_cast<int>(err)));
    }
    StagedFile staged(target, std::move(path), mode, flush);
    Status st = write_handle(h.get(), content);
    if (st && flush == Flush::durable && !::FlushFileBuffers(h.get())) st = last_error();
    if (st) {
      if (auto id = identity_of(h.get())) staged.identity_ = *id;
    }
    h.reset();
    // The only permission bit the system keeps per file: no write for the owner is read-only.
    if (st && exact_mode && (*exact_mode & 0200) == 0 &&
        !::SetFileAttributesW(staged.path_.c_str(), FILE_ATTRIBUTE_READONLY)) {
      st = last_error();
    }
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
  if (path_.empty()) return;
  if (!::DeleteFileW(path_.c_str()) && ::GetLastError() == ERROR_ACCESS_DENIED) {
    ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path_.c_str());
  }
}

Status StagedFile::publish_replace() {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (flush_ == Flush::durable ? MOVEFILE_WRITE_THROUGH : 0);
  if (!move_retrying(path_.c_str(), target_.c_str(), flags)) return last_error();
  path_.clear();
  return {};
}

Result<bool> StagedFile::publish_exclusive() {
  // A rename that replaces nothing is one step on the system's file systems.
  const DWORD flags = flush_ == Flush::durable ? MOVEFILE_WRITE_THROUGH : 0;
  if (::MoveFileExW(path_.c_str(), target_.c_str(), flags)) {
    path_.clear();
    return true;
  }
  const DWORD err = ::GetLastError();
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return false;
  // A name whose file was deleted while another program still holds it stays taken until then.
  if (err == ERROR_ACCESS_DENIED && exists_now(target_)) return false;
  return fail(os_error_text(static_cast<int>(err)));
}

Status atomic_replace(const fs::path& target, std::string_view content, unsigned mode) {
  auto staged = StagedFile::write(target, content, mode);
  if (!staged) return std::move(staged).take_error();
  return staged->publish_replace();
}

Result<FileVersion> replace_keeping_mode(const fs::path& target, std::string_view content,
                                         const std::function<Status()>& before_publish) {
  std::optional<unsigned> bits;
  const DWORD attrs = ::GetFileAttributesW(target.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0)
    bits = (attrs & FILE_ATTRIBUTE_READONLY) ? 0444u : 0644u;
  auto staged = StagedFile::write(target, content, 0644, StagedFile::Flush::durable, bits);
  if (!staged) return std::move(staged).take_error();
  FileIdentity identity = staged->identity();
  if (before_publish) ORV_TRY(before_publish());
  // A read-only file cannot be replaced here until it is writable; the new one is read-only again.
  if (bits && *bits == 0444u) ::SetFileAttributesW(target.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  if (Status published = staged->publish_replace(); !published) {
    if (bits && *bits == 0444u) ::SetFileAttributesW(target.c_str(), attrs);
    return std::move(published).take_error();
  }
  // The rename sets the file's change time, so the version is taken once more after it; when
  // another writer replaced the file already, the staged identity stays, which no file matches.
  if (const auto now = file_identity(target); now && now->device == identity.device && now->inode == identity.inode) {
    identity = *now;
  }
  return version_of(identity, content);
}

Result<bool> create_exclusive(const fs::path& path, std::string_view content, unsigned mode) {
  auto staged = StagedFile::write(path, content, mode);
  if (!staged) return std::move(staged).take_error();
  return staged->publish_exclusive();
}

Result<StagedFile> StagedFile::link_of(const fs::path& existing, const fs::path& target) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    fs::path name = temporary_name(target);
    if (::CreateHardLinkW(name.c_str(), existing.c_str(), nullptr)) {
      return StagedFile(target, std::move(name), 0644, Flush::none);
    }
    const DWORD err = ::GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) continue;
    break;  // a file system without hard links: copy instead
  }
  auto bytes = read_file(existing);
  if (!bytes) return std::move(bytes).take_error();
  auto copy = write(target, *bytes);
  if (copy) copy->flush_ = Flush::none;
  return copy;
}

Result<fs::path> keep_by_moving(const fs::path& file, const fs::path& folder, std::string_view prefix,
                                std::string_view suffix, std::int64_t now_ms) {
  const fs::path to = kept_path(folder, prefix, suffix, now_ms);
  if (!move_retrying(file.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return last_error();
  return to;
}

void remove_orphan_temporaries(const fs::path& target) {
  const std::string prefix = target.filename().string() + ".tmp.";
  const std::uint32_t self = static_cast<std::uint32_t>(current_pid());
  std::error_code ec;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    std::uint32_t pid = 0;
    const auto [stop, err] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (err != std::errc() || stop == rest.data() || *stop != '.') continue;
    if (pid == self || process_running(static_cast<pid_t>(pid))) continue;
    ::DeleteFileW(it->path().c_str());
  }
}

UniqueFd open_for_reading(const fs::path& path) {
  Handle h = open_for_reading_handle(path);
  if (!h || !regular(h.get(), path)) return UniqueFd();
  return descriptor_of(h, _O_RDONLY);
}

UniqueFd open_for_appending(const fs::path& path) {
  Handle h(::CreateFileW(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h || !regular(h.get(), path)) return UniqueFd();
  return descriptor_of(h, _O_WRONLY | _O_APPEND);
}

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

Result<std::size_t> read_bytes(int fd, char* buffer, std::size_t size) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return fail(os_error_text(ERROR_INVALID_HANDLE));
  DWORD n = 0;
  if (!::ReadFile(h, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &n, nullptr)) {
    // A pipe whose writer closed it has ended.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
    return last_error();
  }
  return static_cast<std::size_t>(n);
}

Result<std::size_t> read_at(int fd, char* buffer, std::size_t size, std::int64_t offset) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return fail(os_error_text(ERROR_INVALID_HANDLE));
  OVERLAPPED at = at_offset(offset);
  DWORD n = 0;
  if (!::ReadFile(h, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &n, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return last_error();
  }
  return static_cast<std::size_t>(n);
}

std::optional<FileIdentity> identity_of_open(int fd) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  return identity_of(h);
}

ExclusiveFileLock::ExclusiveFileLock(const fs::path& path, std::optional<std::chrono::milliseconds> max_wait) {
  Handle h(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h || !regular(h.get(), path)) return;
  OVERLAPPED at{};
  if (!max_wait) {
    if (!::LockFileEx(h.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) return;
  } else {
    // A holder stopped while it holds the lock must not hold every other writer for ever.
    const auto deadline = std::chrono::steady_clock::now() + *max_wait;
    for (int tries = 1; !::LockFileEx(h.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
         ++tries) {
      if (::GetLastError() != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200 * std::min(tries, 25)));
    }
  }
  fd_ = descriptor_of(h, _O_RDWR);
  if (!fd_) ::UnlockFileEx(h.get(), 0, 1, 0, &at);
}

// The system unlocks a closed handle only when it gets round to it: unlocked first, so the next
// holder need not wait for that.
ExclusiveFileLock::~ExclusiveFileLock() {
  if (!fd_) return;
  OVERLAPPED at{};
  ::UnlockFileEx(handle_of(fd_.get()), 0, 1, 0, &at);
}

bool is_special_file(const fs::path& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

Result<std::int64_t> file_system_now_ns(const fs::path& beside) {
  const fs::path probe = temporary_name(beside);
  Handle h(::CreateFileW(probe.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!h) return last_error();
  // The write stamps the file with the file system's time of the write.
  DWORD n = 0;
  if (!::WriteFile(h.get(), "t", 1, &n, nullptr)) return last_error();
  const auto id = identity_of(h.get());
  if (!id) return last_error();
  return std::max(id->mtime_ns, id->ctime_ns);
}

// Any regular file may be run here; whether it is a program the system decides when starting it.
bool is_runnable(const fs::path& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

UniqueFd open_for_rewriting(const fs::path& path) {
  Handle h(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return UniqueFd();
  return descriptor_of(h, _O_WRONLY);
}

Status write_at(int fd, std::string_view content, std::int64_t offset) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return fail(os_error_text(ERROR_INVALID_HANDLE));
  OVERLAPPED at = at_offset(offset);
  DWORD n = 0;
  if (!::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &n, &at)) return last_error();
  if (n != content.size()) return fail("failed to write whole buffer");
  return {};
}

// The user's temporary folder is the user's own already; a name taken by a file is refused.
Status make_private_folder(const fs::path& folder) {
  if (::CreateDirectoryW(folder.c_str(), nullptr)) return {};
  if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  const DWORD attrs = ::GetFileAttributesW(folder.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return fail(fmt::format("{} exists and is not a folder of this user", folder.string()));
  }
  return {};
}

}  // namespace orv::platform
