#include "platform/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/wait.hpp"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr auto kWait = 20s;  // generous: the tests wait for conditions, never for times

// Sets OVIX_STANDIN for the children started while it lives.
struct StandinMode {
  explicit StandinMode(const char* mode) { ::setenv("OVIX_STANDIN", mode, 1); }
  ~StandinMode() { ::unsetenv("OVIX_STANDIN"); }
};

ChildOptions standin(Stdio in, Stdio out, Stdio err) {
  ChildOptions o;
  o.argv = {ORV_OVIX_SERVE_STANDIN};
  o.in = in;
  o.out = out;
  o.err = err;
  return o;
}

std::set<std::string> open_fds(pid_t pid) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec)) {
    out.insert(e.path().filename().string());
  }
  return out;
}

// The process is gone, or a zombie that is nobody's child of ours (PID 1 of a container need
// not reap it).
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// No child of this test program is left unreaped.
bool no_children_left() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }  // as the program does at start
  void TearDown() override { EXPECT_TRUE(no_children_left()); }
};

TEST_F(ChildProcessTest, WritesReadsAndSharesOnePipeForOutputAndErrors) {
  StandinMode mode("echo");
  auto child = ChildProcess::start(standin(Stdio::Pipe, Stdio::Pipe, Stdio::ToStdout));
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(child->stderr_fd(), -1);

  ASSERT_TRUE(write_within(child->stdin_fd(), "hello\n", deadline_in(kWait)).ok());
  std::string buf;
  auto r = read_until(child->stdout_fd(), buf, '\n', deadline_in(kWait));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, ReadEnd::Data);
  EXPECT_EQ(buf, "hello\n");

  // Nothing more comes until we write: the deadline ends the wait.
  EXPECT_EQ(*read_some(child->stdout_fd(), buf, deadline_in(50ms)), ReadEnd::TimedOut);

  ASSERT_TRUE(write_within(child->stdin_fd(), "world\n", deadline_in(kWait)).ok());
  child->close_stdin();
  while (true) {
    auto got = read_some(child->stdout_fd(), buf, deadline_in(kWait));
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_NE(*got, ReadEnd::TimedOut);
    if (*got == ReadEnd::EndOfOutput) break;
  }
  EXPECT_EQ(buf, "hello\nworld\nstandard input ended\n");
  EXPECT_EQ(child->wait(), (ExitStatus{ExitStatus::Kind::Exited, 0}));
}

TEST_F(ChildProcessTest, ExitCodesAndSignalsAreReportedAndEveryChildIsReaped) {
  {
    StandinMode mode("exit:7");
    auto child = ChildProcess::start(standin(Stdio::Null, Stdio::Null, Stdio::Null));
    ASSERT_TRUE(child.ok()) << child.error();
    EXPECT_EQ(child->stdout_fd(), -1);
    std::optional<ExitStatus> st;
    ASSERT_TRUE(orv::testing::wait_until([&] { return (st = child->try_wait()).has_value(); }, kWait));
    EXPECT_EQ(*st, (ExitStatus{ExitStatus::Kind::Exited, 7}));
    EXPECT_EQ(child->try_wait(), st);  // asked again: the same answer, no second reap
    EXPECT_EQ(child->terminate(), *st);
  }
  {
    StandinMode mode("idle");
    auto child = ChildProcess::start(standin(Stdio::Null, Stdio::Pipe, Stdio::Null));
    ASSERT_TRUE(child.ok()) << child.error();
    std::string line;
    ASSERT_EQ(*read_until(child->stdout_fd(), line, '\n', deadline_in(kWait)), ReadEnd::Data);
    EXPECT_FALSE(child->try_wait().has_value());
    EXPECT_EQ(child->terminate(), (ExitStatus{ExitStatus::Kind::Signaled, SIGTERM}));
  }
  {
    StandinMode mode("ignore-term");
    auto child = ChildProcess::start(standin(Stdio::Null, Stdio::Pipe, Stdio::Null));
    ASSERT_TRUE(child.ok()) << child.error();
    std::string line;
    // Once it has printed, it has set its signal aside: SIGTERM cannot end it, SIGKILL does.
    ASSERT_EQ(*read_until(child->stdout_fd(), line, '\n', deadline_in(kWait)), ReadEnd::Data);
    EXPECT_EQ(child->terminate(20ms), (ExitStatus{ExitStatus::Kind::Signaled, SIGKILL}));
  }
}

TEST_F(ChildProcessTest, ProgramsThatCannotRunFailWithTheSystemText) {
  const fs::path dir = fs::temp_directory_path() / ("orv-child-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path plain = dir / "not-executable";
  std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);

  struct Case {
    std::string path;
    const char* text;
  } const cases[] = {
      {(dir / "missing").string(), "No such file or directory (os error 2)"},
      {plain.string(), "Permission denied (os error 13)"},
      {dir.string(), "Permission denied (os error 13)"},
      // a bare name is not looked up on PATH
      {"sh", "No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ChildOptions o;
    o.argv = {c.path};
    o.out = Stdio::Pipe;
    auto child = ChildProcess::start(o);
    ASSERT_FALSE(child.ok());
    EXPECT_EQ(child.error(), c.text);
    EXPECT_TRUE(no_children_left());
  }
  EXPECT_FALSE(ChildProcess::start(ChildOptions{}).ok());
  fs::remove_all(dir);
}

TEST_F(ChildProcessTest, TheChildHoldsOnlyTheStandardStreamsAndDefaultSignals) {
  // Descriptors a careless library opened without close-on-exec, and a pipe of ours.
  const int leaky_file = ::open("/dev/null", O_RDONLY);
  int leaky_pipe[2];
  ASSERT_EQ(::pipe(leaky_pipe), 0);
  ASSERT_GE(leaky_file, 0);

  StandinMode mode("idle");
  auto child = ChildProcess::start(standin(Stdio::Null, Stdio::Pipe, Stdio::ToStdout));
  ASSERT_TRUE(child.ok()) << child.error();
  std::string line;
  ASSERT_EQ(*read_until(child->stdout_fd(), line, '\n', deadline_in(kWait)), ReadEnd::Data);
  EXPECT_EQ(open_fds(child->pid()), (std::set<std::string>{"0", "1", "2"}));

  // SIGPIPE is ignored here; the child must get the default back, or writing to a closed pipe
  // would not end it.
  std::ifstream status("/proc/" + std::to_string(child->pid()) + "/status");
  std::string entry, ignored;
  while (std::getline(status, entry)) {
    if (entry.rfind("SigIgn:", 0) == 0) ignored = entry;
  }
  // The C library keeps the signals below SIGRTMIN for itself: no process can change them, and
  // some parents (make, for one) start their children with them ignored.
  ASSERT_EQ(ignored.rfind("SigIgn:\t", 0), 0u) << ignored;
  std::uint64_t mask = std::stoull(ignored.substr(8), nullptr, 16);
  for (int sig = 32; sig < SIGRTMIN; ++sig) mask &= ~(std::uint64_t{1} << (sig - 1));
  EXPECT_EQ(mask, 0u) << ignored;

  child->terminate();
  ::close(leaky_file);
  ::close(leaky_pipe[0]);
  ::close(leaky_pipe[1]);
}

TEST_F(ChildProcessTest, DroppingTheHandleEndsAndReapsTheChild) {
  StandinMode mode("ignore-term");
  pid_t pid = -1;
  {
    auto child = ChildProcess::start(standin(Stdio::Null, Stdio::Pipe, Stdio::Null));
    ASSERT_TRUE(child.ok()) << child.error();
    std::string line;
    ASSERT_EQ(*read_until(child->stdout_fd(), line, '\n', deadline_in(kWait)), ReadEnd::Data);
    pid = child->pid();
    ChildProcess moved = std::move(*child);  // the moved-from handle owns nothing
  }
  EXPECT_TRUE(ended(pid));
}

TEST_F(ChildProcessTest, WritingToAChildThatLeftIsAnErrorNotASignal) {
  StandinMode mode("exit:0");
  auto child = ChildProcess::start(standin(Stdio::Pipe, Stdio::Null, Stdio::Null));
  ASSERT_TRUE(child.ok()) << child.error();
  child->wait();
  auto w = write_within(child->stdin_fd(), "anyone there?\n", deadline_in(kWait));
  ASSERT_FALSE(w.ok());
  EXPECT_THAT(w.error(), HasSubstr("Broken pipe"));
}

TEST_F(ChildProcessTest, AChildStartedToEndWithItsParentDiesWhenTheParentIsKilled) {
  StandinMode mode("idle");
  ChildOptions o;
  o.argv = {ORV_CHILD_KEEPER, ORV_OVIX_SERVE_STANDIN};
  o.out = Stdio::Pipe;
  auto keeper = ChildProcess::start(o);
  ASSERT_TRUE(keeper.ok()) << keeper.error();
  std::string line;
  ASSERT_EQ(*read_until(keeper->stdout_fd(), line, '\n', deadline_in(kWait)), ReadEnd::Data);
  const pid_t grandchild = std::stoi(line);
  ASSERT_FALSE(ended(grandchild));

  ::kill(keeper->pid(), SIGKILL);
  EXPECT_EQ(keeper->wait(), (ExitStatus{ExitStatus::Kind::Signaled, SIGKILL}));
  EXPECT_TRUE(orv::testing::wait_until([&] { return ended(grandchild); }, kWait));
}

// A wrapper script that starts the stand-in (which ignores SIGTERM) and either waits for it or
// leaves at once: terminating the wrapper's group ends the stand-in either way.
TEST_F(ChildProcessTest, TerminatingAGroupEndsWhatTheChildStartedWhetherOrNotTheChildIsStillThere) {
  StandinMode mode("ignore-term");
  for (const char* script : {"\"$0\" & echo pid $!; wait", "\"$0\" & echo pid $!"}) {
    SCOPED_TRACE(script);
    ChildOptions o;
    o.argv = {"/bin/sh", "-c", script, ORV_OVIX_SERVE_STANDIN};
    o.out = Stdio::Pipe;
    o.own_process_group = true;
    auto wrapper = ChildProcess::start(o);
    ASSERT_TRUE(wrapper.ok()) << wrapper.error();
    // The stand-in writes to the same pipe: the wrapper's line is the one that names the pid.
    std::string out;
    std::size_t at = std::string::npos;
    while ((at = out.find("pid ")) == std::string::npos || out.find('\n', at) == std::string::npos) {
      ASSERT_EQ(*read_some(wrapper->stdout_fd(), out, deadline_in(kWait)), ReadEnd::Data) << out;
    }
    const pid_t server = std::stoi(out.substr(at + 4));
    EXPECT_EQ(::getpgid(server), wrapper->pid());
    EXPECT_TRUE(process_group_running(wrapper->pid()));
    wrapper->terminate(100ms);
    EXPECT_TRUE(ended(server));
    EXPECT_FALSE(process_group_running(wrapper->pid()));
  }
}

}  // namespace
}  // namespace orv::platform
