#pragma once
// The classifier sidecar that the window starts, watches and stops itself.
//
// One sidecar at a time, held in the settings' slot. It is started from the UI thread, the
// program's main thread, which lives as long as the window: the child is tied to that thread and
// is killed with it, even when the window is killed outright and the sidecar ignores SIGTERM.
// It leads a process group of its own, and Stop and the close end the whole group.
// Its standard output and standard error go into one pipe that a detached thread copies, line by
// line, into ovix.log.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.hpp"
#include "sidecar/settings.hpp"

namespace orv {

// The executable Start would use: ORVELANT_OVIX_SERVE (else WENDIMOOR_OVIX_SERVE) as it is;
// else the first of .venv-ovix/bin/ovix-serve and bin/ovix-serve under the program's own folder,
// its parent and the working folder, in that order, then ovix-serve in each folder of PATH (with
// the system's own names: Scripts/ovix-serve.exe and PATH split at ';' on some systems). A
// searched candidate counts only when it is a regular file we may execute.
std::optional<std::filesystem::path> find_sidecar_executable();

// Where the search looks once no variable names the executable.
struct SidecarSearchRoots {
  std::optional<std::filesystem::path> program_folder;  // the folder of the running program
  std::optional<std::filesystem::path> working_folder;
  std::optional<std::string> path_list;  // PATH
};
SidecarSearchRoots current_search_roots();
std::optional<std::filesystem::path> search_sidecar_executable(const SidecarSearchRoots& roots);

// The "Start sidecar" action. Every message goes onto `notices`; a successful start adds none.
void start_sidecar(OvixSettings& settings, std::vector<std::string>& notices);

// The log thread's body: copies `output` into `log` one line at a time until the output ends.
// Each line is written with its "\n" in one write, LF only, with invalid UTF-8 replaced by
// U+FFFD, so that neither a second thread nor a stray byte can spoil the file for its reader.
void pump_child_log(platform::UniqueFd log, platform::UniqueFd output);

// `line` with every ill-formed UTF-8 byte replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view line);

// The text of the "Probe" action's notice.
std::string probe_sidecar(OvixSettings& settings);

}  // namespace orv
