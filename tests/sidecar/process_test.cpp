#include "sidecar/process.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/child_process.hpp"
#include "sidecar/settings.hpp"
#include "standin/classifier.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ExitStatus;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr auto kBound = std::chrono::seconds(20);  // generous: tests wait for conditions, not times
const std::string kFffd = "\xEF\xBF\xBD";

// Calls pred about every 5 ms until it holds or kBound has passed. Since pred may run many times,
// whatever it changes must stand repetition. It is not called again once it has returned true,
// which wait_for_exit depends on.
template <class Pred>
bool eventually(Pred pred) {
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look after the deadline, for a condition that came true during the final sleep.
  return pred();
}

// A file that cannot be opened reads as an empty string, so callers can poll a log that does not
// exist yet.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The executable and plain variants differ in the owner's execute bit alone, which is what the
// search cases need to tell them apart.
void make_file(const fs::path& p, bool executable) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "#!/bin/sh\n";
  fs::permissions(p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// Gone, or a zombie that is no child of ours (PID 1 of a container need not reap it).
bool ended(pid_t pid) {
  // Once a process is gone its stat file cannot be opened, so the read fails and counts as ended.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The command name stands in parentheses and may itself hold spaces or ')', so the last ')' is
  // the one that closes it. In "42 (a) b) Z 1" the state letter Z is two characters after that.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Finds children by their parent pid in /proc, without reaping them, so it also shows a process
// that no settings object holds.
std::vector<pid_t> children_of_this_process() {
  std::vector<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    // Entries of /proc that are not all digits are not processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    // A process may end between the listing and this read; it is then skipped.
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    // After the name come the state and the parent's pid: "42 (x) S 7 ..." leaves "S 7 ...", which
    // gives state S and ppid 7.
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t ppid;
    if (rest >> state >> ppid && ppid == ::getpid()) out.push_back(std::stoi(name));
  }
  return out;
}

// waitpid returns 0 while a child still runs and a pid when it collects a zombie, so both count as
// left behind. Just the ECHILD failure means there is none. A zombie found here is reaped by the
// call.
bool no_children_left() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

// The pid the stand-in printed, once ovix.log holds it.
pid_t logged_pid(const fs::path& log) {
  // Stays -1 if no pid shows up in time. Callers assert that it is above 0 before using it, since
  // kill() gives zero and negative pids a different meaning.
  pid_t pid = -1;
  eventually([&] {
    const std::string text = slurp(log);
    // The log grows across starts, so the last match belongs to the newest child.
    const auto at = text.rfind("pid ");
    // Without the line end the number may be half written: "pid 12" could be the start of "pid
    // 1234".
    if (at == std::string::npos || text.find('\n', at) == std::string::npos) return false;
    pid = std::stoi(text.substr(at + 4));
    return true;
  });
  return pid;
}

// Isolates a test from the developer's environment and from other tests. Derived cases change
// settings_ and the environment freely, because TearDown ends the child and puts the variables
// back.
class SidecarTest : public ::testing::Test {
 protected:
  // Saved, then cleared in SetUp, so that values from the surrounding shell cannot decide a
  // result. A test that sets a further variable must add it here, or it leaks into the next test.
  static constexpr const char* kVars[] = {
      "ORVELANT_OVIX_SERVE",     "WENDIMOOR_OVIX_SERVE", "ORVELANT_OVIX_AUTOSTART", "WENDIMOOR_OVIX_AUTOSTART",
      "ORVELANT_OVIX_URL",       "WENDIMOOR_OVIX_URL",   "OVIX_STANDIN",            "PATH",
      "ORVELANT_HOME",           "WENDIMOOR_HOME"};

  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);  // as the program does at start
    for (const char* v : kVars) {
      // Variables that were not set are not recorded, and so stay unset after the test.
      if (const char* old = std::getenv(v)) saved_.emplace_back(v, old);
      ::unsetenv(v);
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The pid keeps simultaneous runs apart and the test name keeps tests apart.
    dir_ = fs::temp_directory_path() / ("orv-sidecar-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    // PATH points at this folder, so a search there finds nothing unless the test puts a file in
    // it.
    fs::create_directories(dir_ / "empty");
    ::setenv("PATH", (dir_ / "empty").c_str(), 1);
    settings_.logPath = dir_ / "ovix.log";
    settings_.baseUrl = "http://127.0.0.1:1";
  }
  void TearDown() override {
    // Comes first: a child still running would fail the check below, and its log lies in the
    // folder removed at the end.
    stop_sidecar(settings_);
    EXPECT_TRUE(no_children_left());
    // Clearing before restoring also drops variables that the test set but that were absent before
    // it.
    for (const char* v : kVars) ::unsetenv(v);
    for (const auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  void use_standin(const char* mode) {
    ::setenv("ORVELANT_OVIX_SERVE", ORV_OVIX_SERVE_STANDIN, 1);
    ::setenv("OVIX_STANDIN", mode, 1);
  }
  std::string log() const { return slurp(settings_.logPath); }
  std::optional<ExitStatus> wait_for_exit() {
    std::optional<ExitStatus> st;
    // The status is handed out once, as the slot is empty afterwards. Polling ends at the first
    // value, so st is not overwritten by a later empty answer; if the time runs out, st stays
    // empty.
    eventually([&] { return (st = reap_exited_sidecar(settings_)).has_value(); });
    return st;
  }

  fs::path dir_;
  OvixSettings settings_;
  std::vector<std::string> notices_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// --- finding the executable ---------------------------------------------------------------

TEST_F(SidecarTest, TheSearchPrefersTheProgramsOwnCopyAndSkipsWhatCannotRun) {
  struct Case {
    const char* name;
    std::vector<std::string> executables;  // relative to the case's tree
    std::vector<std::string> plain_files;  // present but not executable
    std::vector<std::string> folders;      // a directory under the candidate's name
    std::string path_list;                 // "p1:p2" with the case's tree prefixed
    const char* want;                      // relative to the case's tree, or "" for none
  };
  // The rows fix the order: program folder, its parent, working folder, PATH, and within a folder
  // .venv-ovix/bin before bin. The program folder is app/bin, so app/bin/bin/ovix-serve is its own
  // bin copy while app/bin/ovix-serve is the bin copy of its parent, app.
  const Case cases[] = {
      {"program folder beats working folder",
       {"work/.venv-ovix/bin/ovix-serve", "app/bin/.venv-ovix/bin/ovix-serve"}, {}, {}, "", "app/bin/.venv-ovix/bin/ovix-serve"},
      {"program folder's parent beats working folder",
       {"work/.venv-ovix/bin/ovix-serve", "app/bin/ovix-serve"}, {}, {}, "", "app/bin/ovix-serve"},
      {"venv before bin", {"app/bin/bin/ovix-serve", "app/bin/.venv-ovix/bin/ovix-serve"}, {}, {}, "",
       "app/bin/.venv-ovix/bin/ovix-serve"},
      {"working folder before PATH", {"work/bin/ovix-serve", "p1/ovix-serve"}, {}, {}, "p1", "work/bin/ovix-serve"},
      {"a directory and a plain file are passed over", {"p2/ovix-serve"}, {"app/bin/bin/ovix-serve", "p1/ovix-serve"},
       {"app/bin/.venv-ovix/bin/ovix-serve", "work/.venv-ovix/bin/ovix-serve"}, "p1:p2", "p2/ovix-serve"},
      {"PATH in order", {"p1/ovix-serve", "p2/ovix-serve"}, {}, {}, "p2:p1", "p2/ovix-serve"},
      {"empty PATH entries are not the working folder", {"p2/ovix-serve"}, {}, {}, ":p2", "p2/ovix-serve"},
      {"nothing", {}, {"work/ovix-serve"}, {}, "p1", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A tree per case, so files made for one row cannot satisfy another.
    const fs::path tree = dir_ / ("case" + std::to_string(n++));
    for (const auto& e : c.executables) make_file(tree / e, true);
    for (const auto& e : c.plain_files) make_file(tree / e, false);
    for (const auto& e : c.folders) fs::create_directories(tree / e);
    // Both folders exist even in rows that put nothing in them.
    fs::create_directories(tree / "app/bin");
    fs::create_directories(tree / "work");
    std::string path_list;
    std::string_view rest = c.path_list;
    // Prefixes the tree to the entries and keeps empty ones empty: "p1:p2" becomes
    // "<tree>/p1:<tree>/p2", and ":p2" becomes ":<tree>/p2". The condition just skips an empty
    // list; the loop ends at the break after the last entry.
    while (!c.path_list.empty()) {
      const auto colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty()) path_list += (tree / std::string(entry)).string();
      if (colon == std::string_view::npos) break;
      path_list += ':';
      rest.remove_prefix(colon + 1);
    }
    const auto found = search_sidecar_executable({tree / "app/bin", tree / "work", path_list});
    if (*c.want) {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, tree / c.want);
    } else {
      EXPECT_EQ(found, std::nullopt);
    }
  }
}

// The first variable wins, an empty one counts as unset, and the path comes back unchanged: it
// need not exist, and a relative one is not resolved.
TEST_F(SidecarTest, TheVariablesNameTheExecutableAsTheyAre) {
  struct Case {
    const char* primary;   // null: unset
    const char* fallback;  // null: unset
    const char* want;
  };
  const Case cases[] = {
      {"/nowhere/ovix-serve", nullptr, "/nowhere/ovix-serve"},
      {"/a/ovix-serve", "/b/ovix-serve", "/a/ovix-serve"},
      {"", "/b/ovix-serve", "/b/ovix-serve"},
      {nullptr, "relative/ovix-serve", "relative/ovix-serve"},
  };
  // Both variables are cleared for each row, otherwise a null would inherit the value of the row
  // before.
  for (const Case& c : cases) {
    ::unsetenv("ORVELANT_OVIX_SERVE");
    ::unsetenv("WENDIMOOR_OVIX_SERVE");
    if (c.primary) ::setenv("ORVELANT_OVIX_SERVE", c.primary, 1);
    if (c.fallback) ::setenv("WENDIMOOR_OVIX_SERVE", c.fallback, 1);
    EXPECT_EQ(find_sidecar_executable(), fs::path(c.want));
  }
}

TEST_F(SidecarTest, AMissingNamedExecutableFailsWithoutASearch) {
  make_file(dir_ / "empty/ovix-serve", true);  // on PATH, and still not used
  ::setenv("ORVELANT_OVIX_SERVE", (dir_ / "missing/ovix-serve").c_str(), 1);
  start_sidecar(settings_, notices_);
  EXPECT_EQ(settings_.process, nullptr);
  // The notice carries the path as named and the system's error; 2 is ENOENT.
  EXPECT_EQ(notices_, std::vector<std::string>{"could not start " + (dir_ / "missing/ovix-serve").string() +
                                               ": No such file or directory (os error 2)"});
}

// Empty variables lead on to the search, and PATH holds just the fixture's empty folder.
TEST_F(SidecarTest, NothingFoundGivesItsNotice) {
  ::setenv("ORVELANT_OVIX_SERVE", "", 1);
  ::setenv("WENDIMOOR_OVIX_SERVE", "", 1);
  start_sidecar(settings_, notices_);
  EXPECT_EQ(settings_.process, nullptr);
  EXPECT_EQ(notices_, std::vector<std::string>{"ovix-serve was not found beside the project or on PATH"});
}

TEST_F(SidecarTest, AutostartOffRefusesStart) {
  use_standin("idle");
  for (const char* value : {"FALSE", "false", "0"}) {
    SCOPED_TRACE(value);
    ::setenv("ORVELANT_OVIX_AUTOSTART", value, 1);
    // Read afresh after the variable is set: the fixture's settings_ were not built from the
    // environment and would not know of it.
    OvixSettings s = read_ovix_settings();
    std::vector<std::string> notices;
    start_sidecar(s, notices);
    EXPECT_EQ(s.process, nullptr);
    EXPECT_EQ(notices, std::vector<std::string>{"autostart disabled by ORVELANT_OVIX_AUTOSTART"});
  }
  // Looks at the processes themselves, since a child started without being stored in s.process
  // would escape the check above.
  EXPECT_TRUE(children_of_this_process().empty());
}

// --- the process ----------------------------------------------------------------------------

TEST_F(SidecarTest, StartTwiceStartsOneChildAndStopEndsAndReapsIt) {
  use_standin("idle");
  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr) << (notices_.empty() ? "" : notices_[0]);
  const SidecarProcess* first = settings_.process.get();
  start_sidecar(settings_, notices_);
  EXPECT_EQ(settings_.process.get(), first);
  // The unchanged pointer alone would not reveal a second process started beside the first.
  EXPECT_EQ(children_of_this_process().size(), 1u);
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(settings_.process->executable(), fs::path(ORV_OVIX_SERVE_STANDIN));

  // The pid is taken before the stop, after which the slot is empty.
  const pid_t pid = logged_pid(settings_.logPath);
  ASSERT_GT(pid, 0);
  stop_sidecar(settings_);
  EXPECT_EQ(settings_.process, nullptr);
  EXPECT_TRUE(ended(pid));
  EXPECT_TRUE(no_children_left());

  stop_sidecar(settings_);  // nothing running: nothing happens
  EXPECT_TRUE(notices_.empty());
}

TEST_F(SidecarTest, AChildThatExitsLeavesTheSlotAndStartWorksAgain) {
  use_standin("exit:3");
  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr);
  // Reaping the exit empties the slot as well, and that is what lets the next start go ahead
  // instead of being taken for a second start.
  EXPECT_EQ(wait_for_exit(), (ExitStatus{ExitStatus::Kind::Exited, 3}));
  EXPECT_EQ(settings_.process, nullptr);
  EXPECT_TRUE(no_children_left());

  use_standin("idle");
  start_sidecar(settings_, notices_);
  EXPECT_NE(settings_.process, nullptr);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(SidecarTest, AChildIgnoringSigtermStillEndsOnStop) {
  use_standin("ignore-term");
  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr);
  const pid_t pid = logged_pid(settings_.logPath);  // printed after it set SIGTERM aside
  ASSERT_GT(pid, 0);
  stop_sidecar(settings_);
  EXPECT_TRUE(ended(pid));
}

// A process whose end the test lets happen: Stop must return while it is still being ended.
class HeldProcess final : public SidecarProcess {
 public:
  // Shared between the test and the process object, because the object leaves settings_ and is
  // ended on another thread while the test still needs to read the outcome. The flags and the
  // thread id are guarded by m.
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    bool ended = false;
    std::thread::id ended_on;
  };
  explicit HeldProcess(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  void terminate_and_wait() noexcept override {
    std::unique_lock<std::mutex> lock(gate_->m);
    // Bounded, so that a Stop that waits on the caller's thread fails the test instead of hanging it.
    gate_->cv.wait_for(lock, kBound, [&] { return gate_->released; });
    gate_->ended = true;
    gate_->ended_on = std::this_thread::get_id();
  }
  std::optional<ExitStatus> exit_status() noexcept override { return std::nullopt; }
  fs::path executable() const override { return "held"; }

 private:
  std::shared_ptr<Gate> gate_;
};

TEST_F(SidecarTest, StopReturnsAtOnceAndTheChildEndsOffTheCallersThread) {
  {
    auto gate = std::make_shared<HeldProcess::Gate>();
    settings_.process = std::make_unique<HeldProcess>(gate);
    begin_stop_sidecar(settings_);
    {
      // Nothing has released the gate yet. Had the stop waited on this thread, it would have come
      // back after kBound with ended already true.
      std::lock_guard<std::mutex> lock(gate->m);
      EXPECT_FALSE(gate->ended) << "Stop waited for the process to end";
      gate->released = true;
    }
    gate->cv.notify_all();
    EXPECT_EQ(settings_.process, nullptr);
    // The slot empties at once while the ending goes on elsewhere; sidecar_stopping tells when
    // that is over, and the outcome is read after it.
    EXPECT_TRUE(eventually([&] { return !sidecar_stopping(settings_); }));
    std::lock_guard<std::mutex> lock(gate->m);
    EXPECT_TRUE(gate->ended);
    // Proves that terminate_and_wait ran on a thread other than the one that called the stop.
    EXPECT_NE(gate->ended_on, std::this_thread::get_id());
  }

  // A real child that sits out the whole grace period still ends, and nothing is left behind.
  use_standin("ignore-term");
  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr);
  const pid_t pid = logged_pid(settings_.logPath);
  ASSERT_GT(pid, 0);
  begin_stop_sidecar(settings_);
  EXPECT_EQ(settings_.process, nullptr);
  EXPECT_TRUE(eventually([&] { return !sidecar_stopping(settings_); }));
  EXPECT_TRUE(ended(pid));
  EXPECT_TRUE(no_children_left());
}

TEST_F(SidecarTest, DestroyingTheSettingsWaitsForAStopUnderWay) {
  use_standin("ignore-term");
  pid_t pid = -1;
  {
    // A local object, so that the closing brace runs its destructor while the stop is still under
    // way.
    OvixSettings s;
    s.logPath = dir_ / "ovix.log";
    start_sidecar(s, notices_);
    ASSERT_NE(s.process, nullptr);
    pid = logged_pid(s.logPath);
    ASSERT_GT(pid, 0);
    begin_stop_sidecar(s);
  }
  // Checked without polling on purpose: the destructor must already have waited for the end.
  EXPECT_TRUE(ended(pid));
  EXPECT_TRUE(no_children_left());
}

// No stop is asked for here; leaving the scope has to end a running child by itself.
TEST_F(SidecarTest, DestroyingTheSettingsEndsTheChild) {
  use_standin("idle");
  pid_t pid = -1;
  {
    OvixSettings s;
    s.logPath = dir_ / "ovix.log";
    start_sidecar(s, notices_);
    ASSERT_NE(s.process, nullptr);
    pid = logged_pid(s.logPath);
    ASSERT_GT(pid, 0);
  }
  EXPECT_TRUE(ended(pid));
}

TEST_F(SidecarTest, TheChildHoldsOnlyNullInputAndOnePipeForOutputAndErrors) {
  use_standin("idle");
  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr);
  const pid_t pid = logged_pid(settings_.logPath);
  ASSERT_GT(pid, 0);
  const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(fds)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"0", "1", "2"}));
  EXPECT_EQ(fs::read_symlink(fds / "0"), "/dev/null");
  EXPECT_THAT(fs::read_symlink(fds / "1").string(), StartsWith("pipe:"));
  // The link text includes the pipe's inode number, so equal text means output and errors share
  // one pipe.
  EXPECT_EQ(fs::read_symlink(fds / "1"), fs::read_symlink(fds / "2"));
}

TEST_F(SidecarTest, AWindowKilledOutrightTakesItsSidecarWithIt) {
  // A sidecar that ignores SIGTERM must not outlive the window either: adopted by PID 1 it would
  // keep the classifier's port, and the next Start would run a second one.
  ::setenv("ORVELANT_HOME", dir_.c_str(), 1);
  for (const char* mode : {"idle", "ignore-term"}) {
    SCOPED_TRACE(mode);
    use_standin(mode);
    // The second mode would otherwise find the first one's pid, long ended, and pass without
    // testing anything.
    fs::remove(dir_ / "ovix.log");
    // The window has to be a separate process, since it is killed and must be the sidecar's
    // parent.
    platform::ChildOptions o;
    o.argv = {ORV_SIDECAR_KEEPER};
    o.out = platform::Stdio::Pipe;
    auto window = platform::ChildProcess::start(o);
    ASSERT_TRUE(window.ok()) << window.error();
    std::string said;
    ASSERT_EQ(*platform::read_until(window->stdout_fd(), said, '\n', platform::deadline_in(kBound)),
              platform::ReadEnd::Data);
    ASSERT_EQ(said, "started\n");
    const pid_t sidecar = logged_pid(dir_ / "ovix.log");  // printed once its signals are set
    ASSERT_GT(sidecar, 0);

    ::kill(window->pid(), SIGKILL);
    // Reaps the window, which is a child of this process; TearDown would otherwise find it.
    EXPECT_EQ(window->wait(), (ExitStatus{ExitStatus::Kind::Signaled, SIGKILL}));
    // The sidecar is the window's child, not ours, so waitpid cannot report on it and /proc is
    // polled instead.
    EXPECT_TRUE(eventually([&] { return ended(sidecar); }));
    if (!ended(sidecar)) ::kill(sidecar, SIGKILL);  // leave no stray process behind a failure
  }
}

// --- ovix.log ---------------------------------------------------------------------------------

TEST_F(SidecarTest, TheLogHoldsEachLineEndedByLfAloneAndGrowsAcrossStarts) {
  use_standin("lines");
  const std::string once = "first line\nsecond line\nthird line\n";
  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr);
  // The text is copied by a thread, so it may arrive after start_sidecar has returned.
  EXPECT_TRUE(eventually([&] { return log() == once; })) << log();
  EXPECT_EQ(wait_for_exit(), (ExitStatus{ExitStatus::Kind::Exited, 0}));

  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr);
  // The second start appends to the log rather than truncating it.
  EXPECT_TRUE(eventually([&] { return log() == once + once; })) << log();
  EXPECT_TRUE(notices_.empty());
}

TEST_F(SidecarTest, InvalidBytesBecomeReplacementCharactersAndLongLinesStayWhole) {
  use_standin("invalid");
  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr);
  // The run of 20480 x's has to come out as one line, with no break put in by a buffer limit.
  const std::string want = "bad " + kFffd + kFffd + " bytes " + kFffd + kFffd + "\n" + std::string(20 * 1024, 'x') +
                           "\n" + "after\n";
  EXPECT_TRUE(eventually([&] { return log() == want; })) << log().substr(0, 200);
}

TEST_F(SidecarTest, AnUnwritableDataFolderStillStartsTheSidecarQuietly) {
  make_file(dir_ / "not-a-folder", false);
  // The parent is a regular file, so the log cannot be opened even by root, whom permission bits
  // would not stop.
  settings_.logPath = dir_ / "not-a-folder" / "ovix.log";
  use_standin("lines");
  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr);
  EXPECT_TRUE(notices_.empty());
  // Its output went to the null device: writing it neither stalled nor killed the sidecar.
  EXPECT_EQ(wait_for_exit(), (ExitStatus{ExitStatus::Kind::Exited, 0}));
}

// Feeds `input` to pump_child_log through a pipe and returns what it wrote.
std::string pumped(const fs::path& log, const std::string& input) {
  int p[2];
  // The ASSERT macros return void and cannot be used in a function that returns a string.
  EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
  platform::UniqueFd logfd(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  // The thread takes over the log and the read end, and runs before the write so that input larger
  // than the pipe can drain. The write end stays here: closing it is the end of input that lets
  // the thread finish, so the close must come before the join.
  std::thread pump(pump_child_log, std::move(logfd), platform::UniqueFd(p[0]));
  EXPECT_TRUE(platform::write_within(p[1], input, platform::deadline_in(kBound)).ok());
  ::close(p[1]);
  pump.join();
  return slurp(log);
}

TEST_F(SidecarTest, TheLogThreadsLineRules) {
  struct Case {
    std::string input, want;
  };
  // An unfinished last line gains an LF, yet empty input writes nothing. In the last row the lone
  // \xc3 cannot join with anything across the LF and becomes one replacement character, while
  // \xc3\xa9 is a whole character and stays; \xff is replaced.
  const Case cases[] = {
      {"a\r\nb\nc", "a\nb\nc\n"},
      {"", ""},
      {"\n\n", "\n\n"},
      {"cr\r\r\n", "cr\r\n"},  // one CR goes with the LF; the other is the line's own
      {"in\rside\n", "in\rside\n"},
      {"\r", "\r\n"},  // an unfinished line keeps its CR
      {std::string(9000, 'y') + "\n" + std::string(17000, 'z'),
       std::string(9000, 'y') + "\n" + std::string(17000, 'z') + "\n"},
      {"\xc3\n\xc3\xa9\xff\n", kFffd + "\n\xc3\xa9" + kFffd + "\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    EXPECT_EQ(pumped(dir_ / ("log" + std::to_string(n++)), c.input), c.want);
  }
}

TEST_F(SidecarTest, TwoLogThreadsNeverMixInsideALine) {
  // After a quick restart the old thread may still copy while the new one starts.
  const fs::path log = dir_ / "shared.log";
  // 2000 lines of 3001 bytes are about 6 MB per feeder, far more than a pipe holds, so feeders and
  // log threads overlap for a long stretch.
  const int lines = 2000;
  int a[2], b[2];
  ASSERT_EQ(::pipe2(a, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(b, O_CLOEXEC), 0);
  // Separate opens, as two starts would make them. O_APPEND places a write at the file's current
  // end, so the threads do not overwrite one another.
  auto open_log = [&] {
    return platform::UniqueFd(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  };
  std::thread ta(pump_child_log, open_log(), platform::UniqueFd(a[0]));
  std::thread tb(pump_child_log, open_log(), platform::UniqueFd(b[0]));
  auto feed = [&](int fd, char c) {
    const std::string line = std::string(3000, c) + "\n";
    for (int i = 0; i < lines; ++i) ASSERT_TRUE(platform::write_within(fd, line, platform::deadline_in(kBound)).ok());
    ::close(fd);
  };
  std::thread fa(feed, a[1], 'a');
  std::thread fb(feed, b[1], 'b');
  // A feeder closes its write end when done, and that ends its log thread. All four are joined
  // before the file is read, so the counts are final.
  fa.join();
  fb.join();
  ta.join();
  tb.join();
  std::ifstream in(log);
  std::string line;
  int count_a = 0, count_b = 0;
  while (std::getline(in, line)) {
    if (line == std::string(3000, 'a')) {
      ++count_a;
    } else if (line == std::string(3000, 'b')) {
      ++count_b;
    } else {
      ADD_FAILURE() << "a mixed line of " << line.size() << " bytes";
      break;
    }
  }
  // The counts catch lost or doubled lines, which the check for mixed ones would let through.
  EXPECT_EQ(count_a, lines);
  EXPECT_EQ(count_b, lines);
}

// --- probe ------------------------------------------------------------------------------------

int free_loopback_port() {
  // The zeroed address has port 0, which makes bind pick an unused port; getsockname reads that
  // choice back and has to run before the close.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TEST_F(SidecarTest, ProbeAnswersFromAnySidecarAndReportsFailuresAsTheyAre) {
  // No sidecar is started here: the probe goes to whatever answers at baseUrl.
  standin::Classifier unmanaged;
  settings_.baseUrl = unmanaged.base_url();
  EXPECT_EQ(probe_sidecar(settings_), "Ovix answered: family engineering · complexity medium · tools true · security false");
  ASSERT_EQ(unmanaged.requests().size(), 1u);
  EXPECT_EQ(unmanaged.requests()[0].body,
            R"({"prompt":"probe: classify this task without touching the catalogue",)"
            R"("task":"probe: classify this task without touching the catalogue"})");

  standin::RefusingPort closed;
  settings_.baseUrl = closed.base_url();
  // The text after the address depends on the system's error, so just the beginning is compared.
  EXPECT_THAT(probe_sidecar(settings_), StartsWith("Ovix request failed: " + closed.base_url() + "/v1/systemone: "));

  // The managed stand-in serving at the configured address.
  const std::string url = "http://127.0.0.1:" + std::to_string(free_loopback_port());
  ::setenv("ORVELANT_OVIX_URL", url.c_str(), 1);
  use_standin("serve");
  // The probe uses settings_, which was not read from the environment, so the address in the
  // variable has to be set here too.
  settings_.baseUrl = url;
  start_sidecar(settings_, notices_);
  ASSERT_NE(settings_.process, nullptr);
  // The start returns before the child accepts connections, so the probe waits until the log says
  // that it listens.
  ASSERT_TRUE(eventually([&] { return log().find("listening") != std::string::npos; })) << log();
  EXPECT_EQ(probe_sidecar(settings_), "Ovix answered: family engineering · complexity medium · tools true · security false");
}

}  // namespace
}  // namespace orv
