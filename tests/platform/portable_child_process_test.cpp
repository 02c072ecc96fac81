// Child processes as every system runs them: only the platform layer and a helper program of
// our own, so these run wherever the program does.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/child_process.hpp"
#include "platform/process.hpp"
#include "support/wait.hpp"

namespace orv::platform {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr auto kBound = 30s;  // generous: the tests wait for conditions, never for times

template <class Pred>
bool eventually(Pred pred) {
  return orv::testing::wait_until(pred, kBound);
}

// The helper is built beside this test program.
std::string helper() {
  return (executable_path()->parent_path() / program_file_name("orv_child_helper")).string();
}

ChildOptions helper_with(std::vector<std::string> args, Stdio in = Stdio::Null, Stdio out = Stdio::Pipe,
                         Stdio err = Stdio::Null) {
  ChildOptions o;
  o.argv = {helper()};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.in = in;
  o.out = out;
  o.err = err;
  return o;
}

std::string read_to_end(ChildProcess& child) {
  std::string out;
  while (true) {
    auto r = read_some(child.stdout_fd(), out, deadline_in(kBound));
    EXPECT_TRUE(r.ok()) << r.error();
    if (!r || *r != ReadEnd::Data) break;
  }
  return out;
}

class PortableChildTest : public ::testing::Test {
 protected:
  void SetUp() override { ignore_broken_pipe(); }  // as the program does at start
};

TEST_F(PortableChildTest, EveryByteCrossesThePipesBothWays) {
  auto child = ChildProcess::start(helper_with({"echo"}, Stdio::Pipe, Stdio::Pipe, Stdio::ToStdout));
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(child->stderr_fd(), -1);

  // Nothing comes before we write: a deadline ends the wait, one already passed only looks.
  std::string out;
  EXPECT_EQ(*read_some(child->stdout_fd(), out, Clock::now()), ReadEnd::TimedOut);
  EXPECT_EQ(*read_some(child->stdout_fd(), out, deadline_in(50ms)), ReadEnd::TimedOut);
  EXPECT_EQ(out, "");

  // Line ends of both kinds, the byte that ends text-mode input, a NUL, text beyond the BMP,
  // and more than the pipes hold, so both sides must wait for each other.
  std::string input = "a\r\nb\nc\x1a" "d";
  input += '\0';
  input += "\t\xc3\xa9 \xf0\x9f\x98\x80 \xe6\x97\xa5\r\n";
  for (int i = 0; i < 40000; ++i) input += static_cast<char>(i * 7 % 256);
  UniqueFd in = child->take_stdin();
  std::thread writer([&] {
    EXPECT_TRUE(write_within(in.get(), input, deadline_in(kBound)).ok());
    EXPECT_TRUE(write_within(in.get(), input, deadline_in(kBound)).ok());
    in.reset();
  });
  out = read_to_end(*child);
  writer.join();
  EXPECT_TRUE(out == input + input + "standard input ended\n") << out.size() << " bytes back";
  EXPECT_EQ(child->wait(), (ExitStatus{ExitStatus::Kind::Exited, 0}));
}

TEST_F(PortableChildTest, ArgumentsArriveAsGiven) {
  const std::vector<std::string> args = {
      "", "plain", "two words", "quote\"inside", "\"quoted\"", "trailing\\", "back\\\\slash\\\"quote",
      "tab\there", "ends with space ", "\\\\server\\share\\", "\xc3\xbc" "n\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9 \xf0\x9f\x98\x80 \xe6\x97\xa5",
      "a&b|c>d^e%PATH%"};
  std::vector<std::string> with_mode = {"args"};
  with_mode.insert(with_mode.end(), args.begin(), args.end());
  auto child = ChildProcess::start(helper_with(with_mode));
  ASSERT_TRUE(child.ok()) << child.error();
  const std::string out = read_to_end(*child);
  std::vector<std::string> got;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t nul = out.find('\0', start);
    ASSERT_NE(nul, std::string::npos) << out;
    got.push_back(out.substr(start, nul - start));
    start = nul + 1;
  }
  EXPECT_EQ(got, args);
  EXPECT_EQ(child->wait(), (ExitStatus{ExitStatus::Kind::Exited, 0}));
}

TEST_F(PortableChildTest, ExitCodesReachTheParent) {
  for (int code : {0, 3, 255}) {
    SCOPED_TRACE(code);
    auto child = ChildProcess::start(helper_with({"exit", std::to_string(code)}));
    ASSERT_TRUE(child.ok()) << child.error();
    std::optional<ExitStatus> seen;
    EXPECT_TRUE(eventually([&] { return (seen = child->try_wait()).has_value(); }));
    EXPECT_EQ(seen, (ExitStatus{ExitStatus::Kind::Exited, code}));
    // Asked again, it answers the same.
    EXPECT_EQ(child->try_wait(), seen);
    EXPECT_EQ(child->wait(), *seen);
    EXPECT_EQ(child->terminate(), *seen);
  }
}

TEST_F(PortableChildTest, ProgramsThatCannotStartFailWithTheSystemsText) {
  const auto missing = executable_path()->parent_path() / program_file_name("no-such-program");
  ChildOptions o;
  o.argv = {missing.string()};
  o.out = Stdio::Pipe;
  auto child = ChildProcess::start(o);
  ASSERT_FALSE(child.ok());
  EXPECT_THAT(child.error(), HasSubstr("(os error 2)"));

  EXPECT_EQ(ChildProcess::start(ChildOptions{}).error(), "no program to start");
  auto shared_input = helper_with({"echo"}, Stdio::ToStdout);
  EXPECT_EQ(ChildProcess::start(shared_input).error(), "only standard error can share standard output's stream");
}

TEST_F(PortableChildTest, TerminatingAsksByClosingInputThenEndsByForce) {
  // A child that reads to the end of its input ends when asked: at the end of its input, or
  // by the polite signal where there are signals.
  auto reader = ChildProcess::start(helper_with({"echo"}, Stdio::Pipe, Stdio::Null));
  ASSERT_TRUE(reader.ok()) << reader.error();
  const ExitStatus asked = reader->terminate(10s);
  EXPECT_TRUE(asked == (ExitStatus{ExitStatus::Kind::Exited, 0}) ||
              (asked.signaled() && signal_name(asked.value) == std::optional<std::string>("TERM")))
      << asked.value;

  // One that does not is ended after the grace, and is gone.
  auto idle = ChildProcess::start(helper_with({"idle"}, Stdio::Pipe));
  ASSERT_TRUE(idle.ok()) << idle.error();
  std::string line;
  ASSERT_EQ(*read_until(idle->stdout_fd(), line, '\n', deadline_in(kBound)), ReadEnd::Data);
  const pid_t pid = idle->pid();
  const ExitStatus st = idle->terminate(50ms);
  EXPECT_NE(st, (ExitStatus{ExitStatus::Kind::Exited, 0}));
  EXPECT_EQ(idle->try_wait(), st);
  EXPECT_TRUE(eventually([&] { return !process_running(pid); }));
}

TEST_F(PortableChildTest, DroppingTheHandleEndsTheChild) {
  pid_t pid = -1;
  {
    auto child = ChildProcess::start(helper_with({"idle"}));
    ASSERT_TRUE(child.ok()) << child.error();
    std::string line;
    ASSERT_EQ(*read_until(child->stdout_fd(), line, '\n', deadline_in(kBound)), ReadEnd::Data);
    pid = child->pid();
    ChildProcess moved = std::move(*child);  // the moved-from handle owns nothing
    EXPECT_TRUE(process_running(pid));
  }
  EXPECT_TRUE(eventually([&] { return !process_running(pid); }));
}

TEST_F(PortableChildTest, WritingToAChildThatLeftIsAnError) {
  auto child = ChildProcess::start(helper_with({"exit", "0"}, Stdio::Pipe, Stdio::Null));
  ASSERT_TRUE(child.ok()) << child.error();
  child->wait();
  // Some systems close the ends a child held a moment after they report its exit.
  Status w;
  for (int tries = 0; tries < 100 && w.ok(); ++tries) {
    w = write_within(child->stdin_fd(), "anyone there?\n", deadline_in(kBound));
    if (w.ok()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(w.ok());
  EXPECT_NE(w.error(), "timed out");
}

TEST_F(PortableChildTest, ACrashEndsTheChildAndIsReportedWhereTheSystemWouldShowADialog) {
  auto child = ChildProcess::start(helper_with({"crash"}, Stdio::Null, Stdio::Pipe, Stdio::ToStdout));
  ASSERT_TRUE(child.ok()) << child.error();
  const std::string out = read_to_end(*child);
  const ExitStatus st = child->wait();
  EXPECT_NE(st, (ExitStatus{ExitStatus::Kind::Exited, 0})) << st.value;
  // Where a signal ends the process, the signal is the report.
  if (st.exited()) {
    EXPECT_THAT(out, HasSubstr("panicked at <unknown>:0:0:\nthe program crashed: access violation"));
  }
}

TEST_F(PortableChildTest, AChildBoundToItsParentEndsWithIt) {
  auto keeper = ChildProcess::start(helper_with({"keep", "idle"}));
  ASSERT_TRUE(keeper.ok()) << keeper.error();
  std::string line;
  ASSERT_EQ(*read_until(keeper->stdout_fd(), line, '\n', deadline_in(kBound)), ReadEnd::Data);
  const pid_t grandchild = static_cast<pid_t>(std::stoll(line));
  ASSERT_TRUE(process_running(grandchild));

  keeper->terminate(0ms);
  EXPECT_TRUE(eventually([&] { return !process_running(grandchild); }));
}

// A wrapper that starts its server and waits for it, or leaves at once: terminating a child of
// its own group (a process group, or a job) ends the server either way, after the grace.
TEST_F(PortableChildTest, TerminatingAGroupEndsWhatTheChildStartedWhetherOrNotTheChildIsStillThere) {
  for (const char* wrapper_mode : {"spawn", "leave"}) {
    SCOPED_TRACE(wrapper_mode);
    ChildOptions o = helper_with({wrapper_mode, "idle"});
    o.own_process_group = true;
    auto wrapper = ChildProcess::start(o);
    ASSERT_TRUE(wrapper.ok()) << wrapper.error();
    std::string line;
    ASSERT_EQ(*read_until(wrapper->stdout_fd(), line, '\n', deadline_in(kBound)), ReadEnd::Data);
    const pid_t server = static_cast<pid_t>(std::stoll(line));
    ASSERT_TRUE(process_running(server));
    if (std::string(wrapper_mode) == "leave") {
      ASSERT_TRUE(eventually([&] { return wrapper->try_wait().has_value(); }));
    }

    wrapper->terminate(100ms);
    EXPECT_TRUE(eventually([&] { return !process_running(server); }));
  }
}

}  // namespace
}  // namespace orv::platform
