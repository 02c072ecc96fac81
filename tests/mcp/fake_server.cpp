// Stand-ins for a broken MCP server, for the self-test; one program on every system (no shell).
// The mode is the first argument:
//   silent          takes the request and ends without a word
//   banner          greets with a line of text, then waits for its input to end
//   error_object    refuses the request with a JSON-RPC error object
//   not_utf8        answers with a line whose bytes are not UTF-8
//   long_line       answers with one line far longer than one read, written in two pieces
//   sleeper         neither answers nor ends
//   stays           prints "not json" and then ignores the end of its input
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace {

namespace platform = orv::platform;

[[noreturn]] void wait_forever() {
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Reads up to and including the first line feed; false at the end of input.
bool read_line() {
  char c;
  while (true) {
    auto n = platform::read_bytes(0, &c, 1);
    if (!n || *n == 0) return false;
    if (c == '\n') return true;
  }
}

int drain_input() {
  char buf[4096];
  while (true) {
    auto n = platform::read_bytes(0, buf, sizeof buf);
    if (!n || *n == 0) return 0;
  }
}

bool say(const std::string& text) { return platform::write_all(1, text).ok(); }

}  // namespace

int main(int argc, char** argv) {
  platform::attach_missing_std_streams();
  const std::vector<std::string> args = platform::program_arguments(argc, argv);
  if (args.empty()) return 2;
  const std::string& mode = args[0];
  if (mode == "sleeper") wait_forever();
  read_line();
  if (mode == "silent") return 0;
  if (mode == "banner") return say("MCP server ready on stdio\n") ? drain_input() : 4;
  if (mode == "error_object")
    return say("{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":-32600,\"message\":\"refused\"}}\n") ? drain_input() : 4;
  if (mode == "not_utf8")
    return say("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"protocolVersion\":\"\xff\"}}\n") ? drain_input() : 4;
  if (mode == "long_line") {
    if (!say("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"protocolVersion\":\"2024-11-05\",")) return 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!say("\"serverInfo\":{\"name\":\"x\",\"version\":\"" + std::string(20'000, '0') + "\"}}}\n")) return 4;
    return drain_input();
  }
  if (mode == "stays") {
    if (!say("not json\n")) return 4;
    wait_forever();
  }
  return 2;
}
