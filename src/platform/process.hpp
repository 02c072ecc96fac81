#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <string_view>
#include <vector>

namespace orv::platform {

// The system's name as users know it.
std::string_view system_name();

// How a command line pasted into the user's shell keeps a word whole: a POSIX shell's quoting,
// or the double quotes of the Windows command processor and PowerShell.
enum class CommandShell { posix, windows };
CommandShell command_shell();
// The program's arguments after its name, as UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);

// The short name of a signal ("TERM"), where the system has signals and knows this one.
std::optional<std::string> signal_name(int signal);

// This process's id.
pid_t current_pid();

// The running executable's path. A binary replaced or removed while it runs still reads as its
// old path, without the " (deleted)" mark the system appends, unless a file of that marked name
// really exists.
std::optional<std::filesystem::path> executable_path();
// The same correction applied to the text read from the executable link.
std::filesystem::path strip_deleted_mark(const std::filesystem::path& link_target);
std::optional<std::filesystem::path> working_folder();
// The first executable regular file called `name` in a folder of PATH, as a shell would find it.
std::optional<std::filesystem::path> find_on_path(std::string_view name);
// How the system names installed programs: the file name of the program called `name`
// ("name" or "name.exe"), the folder of a Python virtual environment that holds its programs
// ("bin" or "Scripts"), and the character between the folders of PATH.
std::string program_file_name(std::string_view name);
std::string_view environment_programs_folder();
char path_list_separator();
// Standard streams that the starter left closed are pointed at the null device, so that writing
// to them is dropped without error and no file the program opens takes their place.
void attach_missing_std_streams();
// Calls `on_request` (which may only set an atomic flag) with the request's code when the user
// or the system asks the program to stop: SIGTERM, SIGINT and SIGHUP where there are signals;
// Ctrl+C, Ctrl+Break, the closing of the console, logging off and shutting down where there is a
// console control handler. For the last three the system ends the process soon after asking, so
// the program has a few seconds to finish its stop: the request is answered only by the process
// ending. A windowed program has no console: its log-off and shut-down come to its window (see
// `on_session_end`).
void on_stop_request(void (*on_request)(int code));
// How the user knows the request of that code: "SIGTERM", "Ctrl+C".
std::string stop_request_name(int code);
// Where the system would otherwise show a dialog for a crash (and leave the process waiting for
// someone to close it), the crash is reported as a panic, through the panic hook, and the
// process ends at once. Elsewhere the system's own report (the ending signal) stands.
void install_crash_hook();
// A closed pipe on standard output gives a write error, not a signal that ends the process.
void ignore_broken_pipe();

// When a process started, in clock ticks since boot; 0 when the system does not say. Together
// with the pid it names one process: a pid that comes round again gets another start time.
std::uint64_t process_start_ticks(pid_t pid);
// This boot of this machine, as the kernel names it, together with this process's pid
// namespace: the space in which a pid means one process. Empty where the system keeps no boot
// name.
const std::string& boot_id();
// Whether `pid` is a running process on this machine (a zombie counts as ended). With a start
// time other than 0, a process that started at another time is not the one asked about.
bool process_running(pid_t pid, std::uint64_t start_ticks = 0);

}  // namespace orv::platform
