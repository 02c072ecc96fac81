#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace orv::platform {

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return strip_deleted_mark(p);
}

std::filesystem::path strip_deleted_mark(const std::filesystem::path& link_target) {
  static constexpr std::string_view kMark = " (deleted)";
  const std::string& text = link_target.native();
  if (text.size() <= kMark.size() || !std::string_view(text).ends_with(kMark)) return link_target;
  std::error_code ec;
  if (std::filesystem::symlink_status(link_target, ec).type() != std::filesystem::file_type::not_found)
    return link_target;
  return std::filesystem::path(text.substr(0, text.size() - kMark.size()));
}

std::optional<std::filesystem::path> working_folder() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  if (ec) return std::nullopt;
  return p;
}

void attach_missing_std_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
  }
}

void ignore_broken_pipe() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace orv::platform
