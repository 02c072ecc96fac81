/*
 * Turns the program's arguments into a run mode and a starting screen, and produces the text for
 * usage, version and failures. Mode and screen are read independently from the same list, and
 * unknown input falls back to the window with no chosen screen instead of an error.
 */
#include "cli/command_line.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/text.hpp"
#include "core/panic.hpp"
#include "platform/files.hpp"

namespace orv {

Mode pick_mode(const std::vector<std::string>& args) {
  if (args.empty()) return Mode::Window;
  // Only the first argument selects a mode, so "--screen runs --mcp" still opens the window.
  const std::string& first = args.front();
  if (first == "-h" || first == "--help") return Mode::Help;
  if (first == "--version") return Mode::Version;
  if (first == "--mcp") return Mode::Mcp;
  if (first == "--probe-ui") return Mode::ProbeUi;
  return Mode::Window;
}

Screen find_start_screen(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--screen") {
      // The two-argument form wins over "--screen=" wherever each stands. The next argument is
      // taken whatever it is, and an unknown name gives None without trying the other form. Only a
      // "--screen" at the very end goes on to the second loop.
      if (i + 1 < args.size()) return parse_screen_name(args[i + 1]);
      break;
    }
  }
  constexpr std::string_view prefix = "--screen=";
  for (const auto& a : args) {
    if (a.size() >= prefix.size() && std::string_view(a).substr(0, prefix.size()) == prefix) {
      return parse_screen_name(std::string_view(a).substr(prefix.size()));
    }
  }
  return Screen::None;
}

Screen parse_screen_name(std::string_view name) {
  if (name.empty()) return Screen::None;
  const std::string lower = ascii_lowered(name);
  // A screen's key letter, or one of its aliases (kScreens).
  for (const ScreenInfo& s : kScreens) {
    // The arithmetic expects an upper-case key letter: 'R' - 'A' + 'a' is 'r'. A letter of 0 means
    // the screen has none.
    if (lower.size() == 1 && s.letter != 0 && lower[0] == s.letter - 'A' + 'a') return s.screen;
    std::string_view rest = s.aliases;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      // Aliases are separated by single spaces and compared whole, so a prefix does not match.
      // They must be lower case, since the name was lowered. For the last alias `space` is npos
      // and substr takes all that remains.
      if (rest.substr(0, space) == lower) return s.screen;
      rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
  }
  return Screen::None;
}

std::string version_line() { return fmt::format("Orvelant {}", kVersion); }

std::vector<std::string> usage_lines(const std::filesystem::path& workspace_file) {
  return {
      version_line(),
      "",
      "  orvelant-native            open the window",
      "  orvelant-native --mcp      serve MCP over stdio",
      "  orvelant-native --version  print the version",
      "  orvelant-native --screen <name>  open on overview, skills, brain,",
      "                                  collections, workbench, runs, settings,",
      "                                  connect or ovix",
      "",
      fmt::format("Workspace: {}", workspace_file.string()),
  };
}


bool write_window_failure(int fd, std::string_view error) {
  // The result tells the caller whether the message was written, not whether the window opened.
  return platform::write_all(fd, fmt::format("window failed: {}\n", error)).ok();
}

void install_crash_log_hook(const std::filesystem::path& crash_log) {
  // The path itself, not a round trip through its text: on a system whose paths are UTF-16 that
  // depends on how the standard library narrows them, and throws for a name that is not valid
  // UTF-16.
  set_panic_hook([path = crash_log](const PanicReport& report) {
    // The file is opened only when a panic is reported, and for appending, so earlier reports
    // remain. If it cannot be opened, the report is dropped quietly.
    const platform::UniqueFd log = platform::open_for_appending(path);
    if (!log) return;
    (void)platform::write_all(log.get(), format_panic(report) + "\n");
  });
}

}  // namespace orv
