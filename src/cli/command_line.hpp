#pragma once
// What the command line asks for: the mode (from the first argument alone) and the start screen
// (from anywhere on the line).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/screen.hpp"

namespace orv {

inline constexpr std::string_view kVersion = "0.1.0";

enum class Mode { Window, Help, Version, Mcp, ProbeUi };

Mode pick_mode(const std::vector<std::string>& args);
// "--screen NAME" (the first "--screen" followed by a word) wins over "--screen=NAME".
Screen find_start_screen(const std::vector<std::string>& args);
// ASCII lower-casing, then an exact alias match; anything else is Screen::None.
Screen parse_screen_name(std::string_view name);

std::string version_line();  // "Orvelant 0.1.0"
// The ten lines of the usage text, without their line breaks.
std::vector<std::string> usage_lines(const std::filesystem::path& workspace_file);

// Appends "window failed: {}" and a line break to the open crash log.
bool write_window_failure(int fd, std::string_view error);
// The window-mode panic hook: every report is appended to `crash_log`, nothing is printed.
void install_crash_log_hook(const std::filesystem::path& crash_log);

}  // namespace orv
