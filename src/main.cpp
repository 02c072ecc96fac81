// The entry point: picks the mode from the first argument and runs it.
#include <fcntl.h>
#include <unistd.h>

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
#include "screens/dispatcher.hpp"
#include "shell/window.hpp"
#include "store/data_dir.hpp"

namespace {

void print_err(const std::string& text) {
  [[maybe_unused]] auto n = ::write(2, text.data(), text.size());
}

// Writes each line with its own write; a failure ends the process with code 101.
int print_lines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    if (auto written = orv::platform::write_all(1, line + "\n"); !written) {
      print_err(fmt::format("failed printing to stdout: {}\n", written.error()));
      return 101;
    }
  }
  return 0;
}

int run_window_mode(orv::Screen start) {
  orv::install_crash_log_hook(orv::resolve_data_dir() / "crash.log");
  auto result = orv::run_window(start, orv::draw_screen);
  if (result) return 0;
  const auto crash_log = orv::resolve_data_dir() / "crash.log";
  const int fd = ::open(crash_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    orv::write_window_failure(fd, result.error());
    ::close(fd);
  }
  print_err(fmt::format("orvelant: window failed: {}\n", result.error()));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  orv::platform::attach_missing_std_streams();
  orv::platform::ignore_broken_pipe();
  orv::install_terminate_handler();

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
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
        std::_Exit(1);
      }
      server.reset();
      return 0;
    }
    case orv::Mode::ProbeUi: {
      auto probed = orv::run_probe_ui(orv::draw_screen);
      if (!probed) {
        print_err(fmt::format("orvelant: window failed: {}\n", probed.error()));
        return 1;
      }
      return 0;
    }
    case orv::Mode::Window:
      return run_window_mode(start);
  }
  return 0;
}
