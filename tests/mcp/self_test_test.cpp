// The self-test against real children: this program's own MCP mode and scripted fakes.
#include "mcp/self_test.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "../support/temp_folder.hpp"
#include "platform/env.hpp"
#include "platform/process.hpp"

namespace orv {
namespace {

using namespace std::chrono_literals;

// The tail of a handshake's outcome, for the tools the program embeds.
const std::string kAnswerTail = std::to_string(embedded_tool_count()) + " tools · 7 resources";

// The broken servers are one program beside this test program, one mode each.
std::vector<std::string> fake(const std::string& mode) {
  const auto helper = platform::executable_path()->parent_path() / platform::program_file_name("orv_fake_mcp_server");
  return {helper.string(), mode};
}

// What a run gave. outcome stays empty if no poll reported one, and passes counts only the polls
// made while the test was still running, not the last one after the loop.
struct Polled {
  std::optional<std::string> outcome;
  int passes = 0;
};

// Polls as the window's passes would, until the test has ended and its child is reaped.
Polled run_to_end(SelfTest& test) {
  Polled p;
  // The cap of 20,000 passes, each with a sleep of at least 5 ms, gives up after 100 s or a little
  // more, so a test that never ends shows up as a failed expectation instead of a hang.
  for (int i = 0; i < 20'000 && test.running(); ++i) {
    ++p.passes;
    // Only a poll that holds an outcome is kept. The outcome is handed out once, so a plain
    // assignment would let a later empty poll wipe it.
    if (auto outcome = test.poll()) p.outcome = outcome;
    std::this_thread::sleep_for(5ms);
  }
  // The test can stop running in the same moment as its outcome becomes ready, and the loop then
  // ends without collecting it. This last poll picks it up.
  if (auto outcome = test.poll()) p.outcome = outcome;
  return p;
}

// A reaped child is no longer this process's child: no zombie is left behind. Where there are no
// zombies, an ended child is gone.
bool reaped(int pid) {
#ifdef _WIN32
  return !platform::process_running(pid);
#else
  // Cleared first, so that an ECHILD seen below can only come from this waitpid.
  errno = 0;
  // WNOHANG keeps the check from blocking. A child still running gives 0 and an unreaped one gives
  // its pid, so both count as not reaped; only -1 with ECHILD says that the pid is no child of
  // ours any more.
  return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
#endif
}

TEST(SelfTest, AgainstThisProgramsOwnMcpMode) {
  orv::testing::TempFolder home;
  platform::set_env("ORVELANT_HOME", home.path().string());
  SelfTest test(120s);
  ASSERT_TRUE(test.start({ORV_NATIVE_BINARY, "--mcp"}, embedded_tool_count()));
  const int pid = *test.child_pid();
  auto polled = run_to_end(test);
  EXPECT_EQ(polled.outcome, "handshake ok · 0.1.0 · protocol 2024-11-05 · " + kAnswerTail);
  EXPECT_TRUE(reaped(pid));
  platform::set_env("ORVELANT_HOME", std::nullopt);
}

TEST(SelfTest, FakeChildrenGiveTheirOutcomes) {
  struct Case {
    std::vector<std::string> argv;
    std::string outcome;
  };
  // The first two cases show that start still returns true when nothing can be launched, and that
  // the failure comes through poll like any other outcome. The error_object case shows that an
  // answer in JSON without the expected fields still counts as a handshake, with "?" in place of
  // the version and the protocol. The long_line case expects a version of 20,000 characters back
  // uncut.
  const std::vector<Case> cases = {
      {{"/nonexistent/orvelant-native", "--mcp"}, "could not launch the executable"},
      {{}, "could not launch the executable"},
      {fake("silent"), "initialize did not return JSON"},
      {fake("banner"), "initialize did not return JSON"},
      {fake("error_object"), "handshake ok · ? · protocol ? · " + kAnswerTail},
      {fake("not_utf8"), "no answer to initialize"},
      {fake("long_line"),
       "handshake ok · " + std::string(20'000, '0') + " · protocol 2024-11-05 · " + kAnswerTail},
  };
  for (const auto& c : cases) {
    SelfTest test;
    ASSERT_TRUE(test.start(c.argv, embedded_tool_count()));
    const auto pid = test.child_pid();
    auto polled = run_to_end(test);
    EXPECT_EQ(polled.outcome, c.outcome) << (c.argv.empty() ? "" : c.argv.back());
    EXPECT_FALSE(test.running());
    if (pid) {
      EXPECT_TRUE(reaped(*pid)) << c.argv.back();
    }
  }
}

TEST(SelfTest, ASilentChildMeetsTheDeadlineWhilePassesGoOn) {
  SelfTest test(300ms, 200ms);
  ASSERT_TRUE(test.start(fake("sleeper"), embedded_tool_count()));
  const int pid = *test.child_pid();
  EXPECT_FALSE(test.start(fake("silent"), embedded_tool_count())) << "a second test started while one runs";
  auto polled = run_to_end(test);
  EXPECT_EQ(polled.outcome, "no answer to initialize");
  // With a 300 ms deadline and sleeps of 5 ms, polls that return at once make dozens of passes.
  // One that blocked until the child ended would make a single pass.
  EXPECT_GT(polled.passes, 1) << "a poll waited for the child";
  EXPECT_TRUE(reaped(pid));
}

TEST(SelfTest, AChildThatOutlivesAFailedTestIsKilledAfterTheGrace) {
  // The 30 s deadline is far off, so it plays no part here: the bad answer decides the outcome,
  // and the 200 ms grace decides when the child goes.
  SelfTest test(30s, 200ms);
  ASSERT_TRUE(test.start(fake("stays"), embedded_tool_count()));
  const int pid = *test.child_pid();
  auto polled = run_to_end(test);
  EXPECT_EQ(polled.outcome, "initialize did not return JSON");
  EXPECT_TRUE(reaped(pid));
}

TEST(SelfTest, TheOutcomeIsReportedOnceAndTheNextTestReplacesIt) {
  SelfTest test;
  ASSERT_TRUE(test.start(fake("error_object"), embedded_tool_count()));
  auto first = run_to_end(test);
  EXPECT_EQ(test.poll(), std::nullopt);
  ASSERT_TRUE(test.start(fake("banner"), embedded_tool_count()));
  auto second = run_to_end(test);
  EXPECT_EQ(first.outcome, "handshake ok · ? · protocol ? · " + kAnswerTail);
  EXPECT_EQ(second.outcome, "initialize did not return JSON");
}

TEST(SelfTest, DroppingARunningTestEndsItsChild) {
  int pid = 0;
  {
    SelfTest test;
    ASSERT_TRUE(test.start(fake("sleeper"), embedded_tool_count()));
    pid = *test.child_pid();
    // The child is still silent, so the block ends with the test running. The destructor has to
    // end and reap the child before it returns, because the pid is checked right after it.
    EXPECT_FALSE(test.poll().has_value());
  }
  EXPECT_TRUE(reaped(pid));
}

TEST(SelfTest, CommandIsThisExecutable) {
  auto argv = self_test_command();
  ASSERT_EQ(argv.size(), 2u);
  EXPECT_EQ(argv[1], "--mcp");
  EXPECT_TRUE(std::filesystem::exists(argv[0]));
}

}  // namespace
}  // namespace orv
