#pragma once
// The words of the connection self-test's result, from what happened to the child and what it
// answered. Kept apart from the process handling so every road can be checked without a child.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// The initialize request written to the child, without its line feed.
inline constexpr std::string_view kInitializeLine =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05",)"
    R"("capabilities":{},"clientInfo":{"name":"orvelant","version":"0.1.0"}}})";

// How far the test got before it stopped.
enum class SelfTestStep {
  LaunchFailed,   // the child could not be started
  NoStdin,        // it has no input pipe
  WriteFailed,    // the request or its line feed could not be written whole
  NoStdout,       // it has no output pipe
  ReadFailed,     // reading failed, or no line came before the deadline
  Answered,       // a line (or the output up to its end) was read
};

struct SelfTestFacts {
  SelfTestStep step = SelfTestStep::LaunchFailed;
  // The answer's bytes: up to and including the first line feed, or all output up to its end.
  std::string answer;
};

// The one line shown under the buttons. `tool_count` is this program's own count of tool
// definitions; the child is not asked for it.
std::string self_test_outcome(const SelfTestFacts& facts, std::size_t tool_count);

// The child answered with a JSON value: the one road on which the test ends the child itself.
bool handshake_succeeded(const SelfTestFacts& facts);

// The number of elements of the embedded tool-definition array, or 0 when it is not one.
std::size_t embedded_tool_count();

}  // namespace orv
