/*
 * Answers questions about this and other processes on Linux, largely by reading /proc, and sets up
 * the standard streams and signals. Pids are reused, so process_start_ticks and process_running
 * draw on one parser of the stat file, whose start time tells two holders of a pid apart. Stop
 * requests travel from the signal handler through one atomic pointer to the registered callback.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/files.hpp"

namespace orv::platform {

std::string_view system_name() { return "Linux"; }

CommandShell command_shell() { return CommandShell::posix; }

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> signal_name(int signal) {
  const char* name = ::sigabbrev_np(signal);
  if (!name) return std::nullopt;
  return std::string(name);
}

pid_t current_pid() { return ::getpid(); }

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return strip_deleted_mark(p);
}

std::filesystem::path strip_deleted_mark(const std::filesystem::path& link_target) {
  static constexpr std::string_view kMark = " (deleted)";
  const std::string& text = link_target.native();
  // A path no longer than the mark itself is returned as it is, so the cut never leaves an empty
  // path.
  if (text.size() <= kMark.size() || !std::string_view(text).ends_with(kMark)) return link_target;
  std::error_code ec;
  // Only a definite not-found allows the cut: "/opt/app (deleted)" becomes "/opt/app" when nothing
  // has the longer name, while any other answer, such as a denied lookup, keeps the text.
  if (std::filesystem::symlink_status(link_target, ec).type() != std::filesystem::file_type::not_found)
    return link_target;
  return std::filesystem::path(text.substr(0, text.size() - kMark.size()));
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    // An empty entry means the working folder.
    auto candidate = std::filesystem::path(folder.empty() ? "." : std::string(folder)) / std::string(name);
    std::error_code ec;
    // Folders can pass the X_OK test too, so the regular-file check is what keeps out a directory
    // of that name.
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

std::string program_file_name(std::string_view name) { return std::string(name); }
std::string_view environment_programs_folder() { return "bin"; }
char path_list_separator() { return ':'; }

void attach_missing_std_streams() {
  // Goes upwards because open gives the lowest free descriptor: with those below already filled, a
  // closed 1 normally comes back as 1 itself and needs no dup2.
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

namespace {
std::atomic<void (*)(int)> g_stop_request{nullptr};
// Runs in signal context, so it only loads the pointer and calls it; the callback is bound by the
// same limits.
extern "C" void stop_signal(int signal) {
  if (auto f = g_stop_request.load()) f(signal);
}
}  // namespace

void on_stop_request(void (*on_request)(int)) {
  // Stored before the handlers go in, so that a signal arriving at once already finds the
  // callback.
  g_stop_request.store(on_request);
  // The empty braces leave sa_flags at zero: without SA_RESTART, a blocking call interrupted by
  // these signals can fail with EINTR instead of resuming.
  struct sigaction sa {};
  sa.sa_handler = stop_signal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  // The terminal the window was started from went away: nobody is left to ask either.
  ::sigaction(SIGHUP, &sa, nullptr);
}

std::string stop_request_name(int code) {
  if (const auto name = signal_name(code)) return "SIG" + *name;
  return "signal " + std::to_string(code);
}

void install_crash_hook() {}

namespace {

struct ProcStat {
  char state = '?';
  std::uint64_t start_ticks = 0;
};

// /proc/{pid}/stat: the command name in parentheses may hold anything, so the fields are
// counted from the last ')'; the state is the first field after it, the start time the 20th.
std::optional<ProcStat> read_proc_stat(pid_t pid) {
  auto text = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  const std::size_t close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(*text).substr(close + 1);
  ProcStat out;
  int field = 0;
  // For "7 (a) b) S 1 ..." the text left is " S 1 ...": index 0 is S and index 19 the start time.
  // A shorter line leaves start_ticks at 0.
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t end = rest.find(' ');
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view word = rest.substr(0, end);
    if (field == 0 && !word.empty()) out.state = word.front();
    if (field == 19) {
      std::from_chars(word.data(), word.data() + word.size(), out.start_ticks);
      break;
    }
    rest.remove_prefix(end);
    ++field;
  }
  return out;
}

}  // namespace

std::uint64_t process_start_ticks(pid_t pid) {
  auto st = read_proc_stat(pid);
  return st ? st->start_ticks : 0;
}

const std::string& boot_id() {
  static const std::string id = [] {
    auto text = read_file("/proc/sys/kernel/random/boot_id");
    std::string s = text ? *text : std::string();
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    if (s.empty()) return s;
    // Containers share the boot but not the pids: "pid:[4026531836]" names the namespace.
    std::error_code ec;
    // If the link can't be read, ns is empty and the name stays the boot's alone.
    const std::string ns = std::filesystem::read_symlink("/proc/self/ns/pid", ec).string();
    std::string digits;
    for (char c : ns) {
      if (c >= '0' && c <= '9') digits += c;
    }
    if (!digits.empty()) s += "." + digits;
    return s;
  }();
  return id;
}

bool process_running(pid_t pid, std::uint64_t start_ticks) {
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and only checks the target. EPERM means the process exists but may
  // not be signalled, so only ESRCH settles the answer here.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  auto st = read_proc_stat(pid);
  // Without /proc the signal test is all there is: the process exists.
  if (!st) return ::kill(pid, 0) == 0 || errno == EPERM;
  if (st->state == 'Z' || st->state == 'X') return false;
  return start_ticks == 0 || st->start_ticks == start_ticks;
}

}  // namespace orv::platform
