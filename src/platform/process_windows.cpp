#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/panic.hpp"
#include "platform/env.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/windows_common.hpp"

#include <shellapi.h>

namespace orv::platform {

std::string_view system_name() { return "Windows"; }

CommandShell command_shell() { return CommandShell::windows; }

// The narrow arguments are in the code page; the wide command line holds what was typed. A lone
// surrogate in it shows as U+FFFD and the rest of its argument stays, as ill-formed bytes pass
// through unchanged on systems whose arguments are bytes.
std::vector<std::string> program_arguments(int, char**) {
  std::vector<std::string> out;
  int n = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!wide) return out;
  for (int i = 1; i < n; ++i) {
    auto arg = windows::to_utf8(wide[i], unicode::IllFormed::Replace);
    // Replacing fails only for an argument longer than the converter takes, which no command
    // line holds.
    out.push_back(arg ? std::move(*arg) : std::string("\xEF\xBF\xBD"));
  }
  ::LocalFree(wide);
  return out;
}

std::optional<std::string> signal_name(int) { return std::nullopt; }

pid_t current_pid() { return static_cast<pid_t>(::GetCurrentProcessId()); }

std::optional<std::filesystem::path> executable_path() {
  std::wstring buffer(512, L'\0');
  while (true) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() > 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

// The system reads a running executable's path from its module, which has no deleted mark.
std::filesystem::path strip_deleted_mark(const std::filesystem::path& link_target) { return link_target; }

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos) return std::nullopt;
  const std::string path = get_env("PATH").value_or(std::string());
  // A name without an extension is looked for with each of the system's executable extensions.
  std::vector<std::string> names;
  if (name.find('.') != std::string_view::npos) names.emplace_back(name);
  std::string_view exts = ".COM;.EXE;.BAT;.CMD";
  const std::string pathext = get_env("PATHEXT").value_or(std::string());
  if (!pathext.empty()) exts = pathext;
  while (!exts.empty()) {
    const std::size_t semi = exts.find(';');
    if (std::string_view ext = exts.substr(0, semi); !ext.empty()) names.push_back(std::string(name) + std::string(ext));
    if (semi == std::string_view::npos) break;
    exts.remove_prefix(semi + 1);
  }
  std::string_view folders = path;
  while (!folders.empty()) {
    const std::size_t semi = folders.find(';');
    std::string_view folder = folders.substr(0, semi);
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
    if (!folder.empty()) {
      for (const auto& n : names) {
        const auto candidate = utf8_path(folder) / utf8_path(n);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
      }
    }
    if (semi == std::string_view::npos) break;
    folders.remove_prefix(semi + 1);
  }
  return std::nullopt;
}

std::string program_file_name(std::string_view name) { return std::string(name) + ".exe"; }
std::string_view environment_programs_folder() { return "Scripts"; }
char path_list_separator() { return ';'; }

// The program is a windowed one: started from the desktop it has no standard handles, and the C
// runtime marks such a descriptor with -2 (no console) rather than leaving it closed (-1).
void attach_missing_std_streams() {
  // The runtime would show an assertion's or an abort's message in a dialog box, which nobody
  // may be there to close; standard error is where the other modes' messages go.
  ::_set_error_mode(_OUT_TO_STDERR);
  for (int fd = 0; fd <= 2; ++fd) {
    const intptr_t handle = ::_get_osfhandle(fd);
    if (handle == -1 || handle == -2 || handle == 0) {
      const int opened = ::_wopen(L"NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (opened >= 0 && opened != fd) {
        ::_dup2(opened, fd);
        ::_close(opened);
      }
    }
    // Text mode would end input at a 0x1A byte and turn each line feed into a CR LF pair.
    ::_setmode(fd, _O_BINARY);
  }
}

namespace {

std::atomic<void (*)(int)> g_stop_request{nullptr};

BOOL WINAPI on_console_control(DWORD event) {
  if (auto f = g_stop_request.load()) f(static_cast<int>(event));
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;
    default:
      // Returning ends the process at once: this thread waits instead, and the program's own
      // exit (or the system, after its grace) ends it.
      ::Sleep(INFINITE);
      return TRUE;
  }
}

const char* exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error (a mapped file could not be read)";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    default: return "unhandled exception";
  }
}

LONG WINAPI on_crash(EXCEPTION_POINTERS* info) {
  const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
  const void* where = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionAddress : nullptr;
  report_crash(fmt::format("the program crashed: {} (exception 0x{:08X} at {})", exception_name(code), code, where));
  return EXCEPTION_EXECUTE_HANDLER;  // ends the process with the exception code, no dialog
}

}  // namespace

void on_stop_request(void (*on_request)(int)) {
  g_stop_request.store(on_request);
  ::SetConsoleCtrlHandler(on_console_control, TRUE);
}

std::string stop_request_name(int code) {
  switch (static_cast<DWORD>(code)) {
    case CTRL_C_EVENT: return "Ctrl+C";
    case CTRL_BREAK_EVENT: return "Ctrl+Break";
    case CTRL_CLOSE_EVENT: return "the console's closing";
    case CTRL_LOGOFF_EVENT: return "the log-off";
    case CTRL_SHUTDOWN_EVENT: return "the shut-down";
    default: return "a stop request";
  }
}

void install_crash_hook() {
  // No dialog for a crash or a missing drive: an agent client that started the program has
  // nobody to click it away.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  ::SetUnhandledExceptionFilter(on_crash);
}

// A write to a closed pipe fails with an error here; there is no signal to ignore.
void ignore_broken_pipe() {}

namespace {

std::uint64_t ticks_of(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

// The creation time in 100 ns units: with the pid it names one process.
std::uint64_t process_start_ticks(pid_t pid) {
  windows::Handle h(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!h) return 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(h.get(), &created, &exited, &kernel, &user)) return 0;
  return ticks_of(created);
}

// The boot is named by the time it began, to the minute: two processes of one boot that read
// it on either side of a minute's edge disagree, and their locks are then judged by age alone,
// which is safe; two boots never share a name.
const std::string& boot_id() {
  static const std::string id = [] {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const std::uint64_t up = ::GetTickCount64() * 10'000;
    const std::uint64_t boot = (ticks_of(now) - up) / (60ull * 10'000'000);
    return fmt::format("boot-{}", boot);
  }();
  return id;
}

bool process_running(pid_t pid, std::uint64_t start_ticks) {
  if (pid <= 0) return false;
  windows::Handle h(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!h) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  if (::GetExitCodeProcess(h.get(), &code) && code != STILL_ACTIVE) return false;
  if (start_ticks == 0) return true;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(h.get(), &created, &exited, &kernel, &user)) return true;
  return ticks_of(created) == start_ticks;
}

}  // namespace orv::platform
