#pragma once
// The connection self-test: starts this program in MCP mode, writes the initialize request and
// waits for the answer line beside the window's passes, never blocking one of them.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.hpp"
#include "mcp/self_test_outcome.hpp"

namespace orv {

// The program's bare command name, for when the executable's own path cannot be had.
inline constexpr std::string_view kBareCommandName = "orvelant-native";

// The program the self-test starts: this executable's own path as bytes, or the bare command
// name looked up on PATH when that path is unknown. Empty when neither can be had.
std::vector<std::string> self_test_command();

class SelfTest {
 public:
  static constexpr std::chrono::milliseconds kAnswerDeadline{15'000};
  // How long a child whose test ended without success may take to see the end of its input
  // and exit before it is killed.
  static constexpr std::chrono::milliseconds kCloseGrace{1'000};

  explicit SelfTest(std::chrono::milliseconds answer_deadline = kAnswerDeadline,
                    std::chrono::milliseconds close_grace = kCloseGrace)
      : answer_deadline_(answer_deadline), close_grace_(close_grace) {}

  // A test is under way, or its child is still being closed; a new start is refused meanwhile.
  bool running() const { return phase_ != Phase::Idle; }

  // Starts the child and writes the handshake. False (and nothing changes) while a test runs.
  // A test that fails at once has its outcome ready for the next `poll`.
  bool start(const std::vector<std::string>& argv, std::size_t tool_count);

  // Advances the test without blocking: reads what the child has written, enforces the
  // deadline, and closes and reaps the child once the test has ended. Returns the outcome once,
  // on the poll in which it became known.
  std::optional<std::string> poll();

  // The process id of a child not yet reaped, for tests.
  std::optional<int> child_pid() const;

 private:
  enum class Phase { Idle, Waiting, Closing };

  // Starts the child and writes the request; the step that failed, if one did.
  std::optional<SelfTestStep> launch(const std::vector<std::string>& argv);
  void finish(SelfTestFacts facts);
  void reap_if_done();

  std::chrono::milliseconds answer_deadline_;
  std::chrono::milliseconds close_grace_;
  Phase phase_ = Phase::Idle;
  std::optional<platform::ChildProcess> child_;
  std::string answer_;
  std::size_t tool_count_ = 0;
  platform::Clock::time_point deadline_{};
  std::optional<std::string> ready_;
};

}  // namespace orv
