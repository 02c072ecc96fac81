#pragma once
// The window state the Connect screen owns. Never stored.
#include <optional>
#include <string>
#include <vector>

#include "mcp/self_test.hpp"

namespace orv {

struct ConnectFields {
  std::optional<std::string> last_test_result;
  // The connection self-test under way, polled by every pass. Dropping the state kills and reaps
  // a child that is still running.
  SelfTest self_test;
  // The program the self-test starts; empty means this executable with --mcp (tests point it
  // at stand-ins).
  std::vector<std::string> self_test_argv;
  // What the screen shows of this process, read on its first pass: its executable's path and the
  // client snippets that name it with the variables that chose the window's folders (in the
  // order of the screen's client list). Neither changes while the process runs.
  std::optional<std::string> shown_executable;
  std::vector<std::string> shown_snippets;
};

}  // namespace orv
