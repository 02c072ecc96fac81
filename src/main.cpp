// The entry point: picks the mode from the first argument and runs it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/command_line.hpp"
#include "core/panic.hpp"
#include "mcp/server.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "store/data_dir.hpp"
#if ORV_HAS_WINDOW
#include "screens/dispatcher.hpp"
#include "shell/test_channel.hpp"
#include "shell/window.hpp"
#endif

namespace {

// A failed write to descriptor 2 is ignored, as there is no further place to report it.
void print_err(const std::string& text) { (void)orv::platform::write_all(2, text); }

// Writes each line with its own write; a failure ends the process with code 101.
int print_lines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    // Lines before the failing one have already gone out; the rest are not tried.
    if (auto written = orv::platform::write_all(1, line + "\n"); !written) {
      print_err(fmt::format("failed printing to stdout: {}\n", written.error()));
      return 101;
    }
  }
  return 0;
}

#if ORV_HAS_WINDOW
int window_exit_code(const orv::Result<orv::WindowEnd>& result) {
  // A stop that left something unsaved has said what, on standard error and in crash.log.
  if (result) return result->saved ? 0 : 1;
  const auto crash_log = orv::resolve_data_dir() / "crash.log";
  // The log is optional: if it cannot be opened, the failure still goes to standard error and the
  // exit code is still 1.
  if (const auto log = orv::platform::open_for_appending(crash_log)) orv::write_window_failure(log.get(), result.error());
  print_err(fmt::format("orvelant: window failed: {}\n", result.error()));
  return 1;
}

int run_window_mode(orv::Screen start) {
  // Installed before the window starts, so that it is in place for the whole run.
  orv::install_crash_log_hook(orv::resolve_data_dir() / "crash.log");
  const int code = window_exit_code(orv::run_window(start, orv::draw_screen, orv::prepare_screen));
  orv::TestChannel::publish_exit_code(code);
  return code;
}

int run_probe_mode() {
  auto probed = orv::run_probe_ui(orv::draw_screen);
  if (!probed) {
    print_err(fmt::format("orvelant: window failed: {}\n", probed.error()));
    return 1;
  }
  return 0;
}
#else
int window_not_built() {
  print_err(fmt::format("orvelant: window failed: the window is not built for {} yet; "
                        "the other modes work (--help lists them)\n",
                        orv::platform::system_name()));
  return 1;
}
// Without the window both modes give the same message and code 1, and the start screen is ignored.
int run_window_mode(orv::Screen) { return window_not_built(); }
int run_probe_mode() { return window_not_built(); }
#endif

}  // namespace

int main(int argc, char** argv) {
  // These four calls come before the arguments are read, so they hold for whichever mode is
  // picked. The streams come first because anything after them may write to descriptors 1 and 2.
  orv::platform::attach_missing_std_streams();
  orv::platform::ignore_broken_pipe();
  orv::install_terminate_handler();
  orv::platform::install_crash_hook();

  const std::vector<std::string> args = orv::platform::program_arguments(argc, argv);
  const orv::Screen start = orv::find_start_screen(args);

  switch (orv::pick_mode(args)) {
    case orv::Mode::Help:
      return print_lines(orv::usage_lines(orv::resolve_data_dir() / "workspace.json"));
    case orv::Mode::Version:
      return print_lines({orv::version_line()});
    case orv::Mode::Mcp: {
      auto server = orv::new_mcp_server(orv::resolve_data_dir());
      auto served = orv::serve_stdio(*server);
      if (!served) {
        print_err(fmt::format("orvelant: mcp transport failed: {}\n", served.error()));
        // Ends the process at once: no destructors or exit handlers run, so the server is not torn
        // down. The message has to be written before this.
        std::_Exit(1);
      }
      // Destroys the server while everything else in main is still alive.
      server.reset();
      return 0;
    }
    case orv::Mode::ProbeUi:
      return run_probe_mode();
    case orv::Mode::Window:
      return run_window_mode(start);
  }
  // Reached only when the mode is none of the cases above, since each of them returns or exits.
  return 0;
}
