#include "mcp/self_test.hpp"

#include <utility>

#include "platform/process.hpp"

namespace orv {

namespace {

// An answer line is read whole, however long; a child that writes on without ever ending its
// line is cut off here rather than filling the memory.
constexpr std::size_t kMaxAnswerBytes = 16u << 20;

}  // namespace

std::vector<std::string> self_test_command() {
  std::optional<std::filesystem::path> program = platform::executable_path();
  if (!program) program = platform::find_on_path(kBareCommandName);
  if (!program) return {};
  return {program->string(), "--mcp"};
}

bool SelfTest::start(const std::vector<std::string>& argv, std::size_t tool_count) {
  if (running()) return false;
  // A child that is already gone must make the write fail, not end this process.
  platform::ignore_broken_pipe();
  answer_.clear();
  ready_.reset();
  tool_count_ = tool_count;
  deadline_ = platform::Clock::now() + answer_deadline_;
  phase_ = Phase::Waiting;
  if (auto failed = launch(argv)) finish({*failed, {}});
  return true;
}

std::optional<SelfTestStep> SelfTest::launch(const std::vector<std::string>& argv) {
  if (argv.empty()) return SelfTestStep::LaunchFailed;
  platform::ChildOptions options;
  options.argv = argv;
  options.in = platform::Stdio::Pipe;
  options.out = platform::Stdio::Pipe;
  options.err = platform::Stdio::Null;
  auto started = platform::ChildProcess::start(options);
  if (!started) return SelfTestStep::LaunchFailed;
  child_.emplace(std::move(*started));

  if (child_->stdin_fd() < 0) return SelfTestStep::NoStdin;
  // The pipe holds far more than the request, so these writes finish at once or fail.
  const platform::Deadline write_deadline = platform::deadline_in(std::chrono::seconds(2));
  if (!platform::write_within(child_->stdin_fd(), kInitializeLine, write_deadline) ||
      !platform::write_within(child_->stdin_fd(), "\n", write_deadline))
    return SelfTestStep::WriteFailed;
  if (child_->stdout_fd() < 0) return SelfTestStep::NoStdout;
  return std::nullopt;
}

std::optional<std::string> SelfTest::poll() {
  if (phase_ == Phase::Waiting && !ready_) {
    while (true) {
      const std::size_t scanned = answer_.size();
      auto read = platform::read_some(child_->stdout_fd(), answer_, platform::Clock::now());
      if (!read) {
        finish({SelfTestStep::ReadFailed, {}});
        break;
      }
      if (*read == platform::ReadEnd::Data) {
        const std::size_t newline = answer_.find('\n', scanned);
        if (newline != std::string::npos) {
          answer_.resize(newline + 1);
          finish({SelfTestStep::Answered, std::move(answer_)});
          break;
        }
        if (answer_.size() > kMaxAnswerBytes) {
          finish({SelfTestStep::ReadFailed, {}});
          break;
        }
        continue;
      }
      if (*read == platform::ReadEnd::EndOfOutput) {
        finish({SelfTestStep::Answered, std::move(answer_)});
        break;
      }
      // Nothing more for now.
      if (platform::Clock::now() >= deadline_) {
        // A child that neither answers nor ends is not waited for.
        child_->terminate(std::chrono::milliseconds(0));
        finish({SelfTestStep::ReadFailed, {}});
      }
      break;
    }
  }
  reap_if_done();
  return std::exchange(ready_, std::nullopt);
}

void SelfTest::finish(SelfTestFacts facts) {
  const bool success = handshake_succeeded(facts);
  ready_ = self_test_outcome(facts, tool_count_);
  answer_.clear();
  if (!child_) {
    phase_ = Phase::Idle;
    return;
  }
  if (success) {
    // The answer is all the test needs; the server is not left running.
    child_->terminate(std::chrono::milliseconds(100));
  } else {
    // Closing its pipes ends an MCP server by itself; one that keeps running is killed once the
    // grace has passed.
    (void)child_->take_stdin();
    (void)child_->take_stdout();
    deadline_ = platform::Clock::now() + close_grace_;
  }
  phase_ = Phase::Closing;
}

void SelfTest::reap_if_done() {
  if (phase_ != Phase::Closing) return;
  if (!child_->try_wait()) {
    if (platform::Clock::now() < deadline_) return;
    child_->terminate(std::chrono::milliseconds(0));
  }
  child_.reset();
  phase_ = Phase::Idle;
}

std::optional<int> SelfTest::child_pid() const {
  if (!child_) return std::nullopt;
  return child_->pid();
}

}  // namespace orv
