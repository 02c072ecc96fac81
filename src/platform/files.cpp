#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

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
    if (n == 0) return fail("the file accepted no bytes");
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

Result<std::string> read_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  // Read straight into the text, sized by the file's length (plus room to see its end), so a
  // large file is neither copied twice nor grown step by step; a file that grows meanwhile is
  // read to its new end.
  std::string out;
  struct stat st {};
  std::size_t want = 65536;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) want = static_cast<std::size_t>(st.st_size) + 1;
  std::size_t got = 0;
  while (true) {
    if (out.size() - got == 0) out.resize(got + (got == 0 ? want : std::max<std::size_t>(got / 2, 65536)));
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return fail(os_error_text(err));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

Status write_file(const fs::path& path, std::string_view content, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fail(os_error_text(errno));
  Status st = write_all(fd, content);
  if (st && ::fsync(fd) != 0) st = fail(os_error_text(errno));
  if (::close(fd) != 0 && st) st = fail(os_error_text(errno));
  return st;
}

Status append_file(const fs::path& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return fail(os_error_text(errno));
  Status st = write_all(fd, content);
  if (::close(fd) != 0 && st) st = fail(os_error_text(errno));
  return st;
}

Status atomic_replace(const fs::path& target, const fs::path& tmp, std::string_view content) {
  if (auto st = write_file(tmp, content); !st) {
    ::unlink(tmp.c_str());
    return st;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return fail(os_error_text(err));
  }
  return {};
}

Status atomic_replace(const fs::path& target, std::string_view content) {
  return atomic_replace(target, with_suffix(target, ".tmp"), content);
}

}  // namespace orv::platform
