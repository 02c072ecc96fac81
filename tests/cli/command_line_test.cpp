/*
 * Checks how command-line words become a start screen or a mode, how the usage text is laid out,
 * and how crash reports reach a log file. The parsing tests are tables of inputs with expected
 * results. The crash tests share a fixture that supplies the log's folder and clears the
 * process-wide hook after each test. A report goes to a log only once the hook is installed, so
 * each test installs it first. In the death tests a child process writes the log and the parent
 * reads it afterwards.
 */
#include "cli/command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/panic.hpp"
#include "platform/env.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

using Args = std::vector<std::string>;

TEST(ParseScreenName, AliasTable) {
  // Names match whole and without regard to ASCII case. The last literal is split in two because a
  // hex escape takes every hex digit that follows, and the "b" and "e" of "bersicht" would be read
  // as part of it.
  const struct {
    const char* name;
    Screen screen;
  } cases[] = {
      {"o", Screen::Overview}, {"home", Screen::Overview}, {"OVERVIEW", Screen::Overview},
      {"a", Screen::Workspace}, {"sync", Screen::Workspace}, {"account", Screen::Workspace},
      {"workspace", Screen::Workspace}, {"t", Screen::Contract}, {"context", Screen::Contract},
      {"i", Screen::Integrations}, {"integration", Screen::Integrations}, {"p", Screen::Pipelines},
      {"pipelines", Screen::Pipelines}, {"v", Screen::Approvals}, {"approval", Screen::Approvals},
      {"s", Screen::SkillHub}, {"HUB", Screen::SkillHub}, {"skill", Screen::SkillHub}, {"skills", Screen::SkillHub},
      {"g", Screen::Brain}, {"notes", Screen::Brain}, {"c", Screen::Collections}, {"packs", Screen::Collections},
      {"w", Screen::Workbench}, {"work", Screen::Workbench}, {"r", Screen::Runs}, {"history", Screen::Runs},
      {"m", Screen::Settings}, {"setting", Screen::Settings}, {"mcp", Screen::Connect}, {"Connect", Screen::Connect},
      {"l", Screen::Ovix}, {"Ovix", Screen::Ovix},
      // Nothing else matches: no trimming, prefixes, numbers or Unicode folding.
      {"", Screen::None}, {"schedules", Screen::None}, {"b", Screen::None}, {"x", Screen::None},
      {"z", Screen::None}, {" hub", Screen::None}, {"hu", Screen::None}, {"6", Screen::None},
      {"overview2", Screen::None}, {"\xC3\x9C" "bersicht", Screen::None},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_screen_name(c.name), c.screen) << c.name;
}

// The two-argument form decides whenever a value follows it, whatever the order: "--screen=brain
// --screen runs" gives Runs. Its value decides even when it names no screen, so "--screen nothing
// --screen=brain" gives None. The "=" form counts where a bare "--screen" ends the line, as in
// "--screen=a --screen".
TEST(FindStartScreen, SearchesTheWholeLine) {
  const struct {
    Args args;
    Screen screen;
  } cases[] = {
      {{}, Screen::None},
      {{"--mcp", "--screen", "brain"}, Screen::Brain},
      {{"--screen=brain", "--mcp"}, Screen::Brain},
      {{"--screen"}, Screen::None},
      {{"--screen", "--mcp"}, Screen::None},
      {{"--screen", "nothing", "--screen=brain"}, Screen::None},
      {{"--screen=brain", "--screen", "runs"}, Screen::Runs},
      {{"--screen="}, Screen::None},
      {{"--screen=HUB"}, Screen::SkillHub},
      {{"x", "--screen", "Ovix"}, Screen::Ovix},
      {{"--screen", "schedules"}, Screen::None},
      {{"--screen=a", "--screen"}, Screen::Workspace},
      {{"--screenbrain"}, Screen::None},
  };
  for (const auto& c : cases) EXPECT_EQ(find_start_screen(c.args), c.screen);
}

// Unlike the screen search, the mode depends on position and on case: "--mcp" in second place and
// "--MCP" in first both open the window, as does an unknown word.
TEST(PickMode, OnlyTheFirstArgumentCounts) {
  const struct {
    Args args;
    Mode mode;
  } cases[] = {
      {{}, Mode::Window},
      {{"--help", "x"}, Mode::Help},
      {{"-h"}, Mode::Help},
      {{"--version"}, Mode::Version},
      {{"--mcp", "--screen", "brain"}, Mode::Mcp},
      {{"--MCP"}, Mode::Window},
      {{"--screen=brain", "--mcp"}, Mode::Window},
      {{"--probe-ui"}, Mode::ProbeUi},
      {{"whatever"}, Mode::Window},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_mode(c.args), c.mode);
}

TEST(Usage, TenLinesEndingWithTheWorkspacePath) {
  const auto lines = usage_lines("/data/workspace.json");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Orvelant 0.1.0");
  // find returns the offset of the description, so these three checks keep the descriptions
  // aligned in one column.
  EXPECT_EQ(lines[2].find("open the window"), 29u);
  EXPECT_EQ(lines[3].find("serve MCP over stdio"), 29u);
  EXPECT_EQ(lines[4].find("print the version"), 29u);
  EXPECT_EQ(lines[5], "  orvelant-native --screen <name>  open on overview, skills, brain,");
  EXPECT_EQ(lines[6], std::string(34, ' ') + "collections, workbench, runs, settings,");
  EXPECT_EQ(lines[7], std::string(34, ' ') + "connect or ovix");
  EXPECT_EQ(lines[9], "Workspace: /data/workspace.json");
  EXPECT_EQ(version_line(), "Orvelant 0.1.0");
}

class CrashLogHook : public ::testing::Test {
 protected:
  // Names the environment variable that carries the log's path from the parent of a death test to
  // its child.
  static constexpr const char* kChildLog = "ORV_TEST_CHILD_CRASH_LOG";
  void TearDown() override {
    // The hook and the variable both belong to the whole process. Left in place, they would point
    // later tests at this test's log.
    set_panic_hook(nullptr);
    platform::set_env(kChildLog, std::nullopt);
  }
  // A folder named outside any one code page, as a user's data folder may be.
  std::filesystem::path folder() {
    // Made on first use and then kept, so repeated calls within one test return the same folder.
    if (!tmp_) tmp_.emplace();
    // The literals are split after \xA9 because the "e" that follows is a hex digit and would join
    // the escape.
    const auto f = tmp_->path() / platform::utf8_path("donn\xC3\xA9" "es \xE6\x97\xA5\xE6\x9C\xAC");
    std::filesystem::create_directories(f);
    return f;
  }
  // The log a death test's child writes. Where the system cannot fork, that child is a new run
  // of this program with a fixture of its own: it finds the parent's log through the
  // environment it inherits, and makes no folder of its own.
  std::filesystem::path log_for_child() {
    if (auto inherited = platform::get_env(kChildLog)) return platform::utf8_path(*inherited);
    const auto log = folder() / "crash.log";
    // The path is taken as UTF-8 and copied byte by byte into a plain string. path::string() would
    // go through the code page on Windows and could lose characters of this folder name.
    const std::u8string text = log.u8string();
    platform::set_env(kChildLog, std::string(text.begin(), text.end()));
    return log;
  }
  // An unreadable log comes back as text, so a failed comparison shows the reason.
  static std::string read(const std::filesystem::path& p) {
    auto text = platform::read_file(p);
    return text ? *text : "(unreadable: " + text.error() + ")";
  }
  std::optional<testing::TempFolder> tmp_;
};

TEST_F(CrashLogHook, AppendsEveryReportAfterWhatTheLogHolds) {
  const auto log = folder() / "crash.log";
  {
    // The inner scope ends the descriptor's life before the hook is given the same file. The
    // reports must then follow this line and not replace it.
    const platform::UniqueFd fd = platform::open_for_appending(log);
    ASSERT_TRUE(fd);
    ASSERT_TRUE(write_window_failure(fd.get(), "no display"));
  }
  install_crash_log_hook(log);
  ::testing::internal::CaptureStderr();
  // A report made this way carries no source position, which is why the log shows <unknown>:0:0 as
  // its place.
  report_crash("first");
  report_crash("second \xF0\x9F\x98\x80\nwith a line of its own");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read(log),
            "window failed: no display\n"
            "panicked at <unknown>:0:0:\nfirst\n"
            "panicked at <unknown>:0:0:\nsecond \xF0\x9F\x98\x80\nwith a line of its own\n");
}

TEST_F(CrashLogHook, AMissingLogIsCreatedButNotItsFolder) {
  const auto log = folder() / "crash.log";
  install_crash_log_hook(log);
  report_crash("made");
  EXPECT_EQ(read(log), "panicked at <unknown>:0:0:\nmade\n");

  // Nowhere to write: the report is dropped without a word and the caller carries on.
  const auto nowhere = folder() / "gone" / "crash.log";
  install_crash_log_hook(nowhere);
  ::testing::internal::CaptureStderr();
  report_crash("lost");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(std::filesystem::exists(nowhere.parent_path()));
}

TEST_F(CrashLogHook, APanicIsLoggedWithItsPlaceAndNothingIsPrinted) {
  // Must come before EXPECT_DEATH: a child that starts as a new run executes the test body from
  // the top and needs the path by the time it reaches the statement.
  const auto log = log_for_child();
  EXPECT_DEATH(
      {
        install_crash_log_hook(log);
        panic("the window lost its state");
      },
      ::testing::IsEmpty());
  const std::string text = read(log);
  EXPECT_THAT(text, ::testing::StartsWith("panicked at "));
  // The file name is checked without its line number, so edits above the panic do not break the
  // test.
  EXPECT_THAT(text, ::testing::HasSubstr("command_line_test.cpp:"));
  EXPECT_THAT(text, ::testing::EndsWith(":\nthe window lost its state\n"));
}

TEST_F(CrashLogHook, ACrashTheSystemCatchesIsLoggedAsAPanic) {
  const auto log = log_for_child();
  // The hook for system crashes is installed as well, since a bad memory access does not pass
  // through panic. The pointer and its target are both volatile, so the compiler has to read the
  // pointer and carry out the write to null. The empty pattern accepts whatever the child prints.
  EXPECT_DEATH(
      {
        install_crash_log_hook(log);
        platform::install_crash_hook();
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
      },
      "");
  // Where a signal ends the process, the signal is the report and the log is not made.
  if (std::filesystem::exists(log)) {
    // The address varies from run to run, so it is the one part matched by a wildcard.
    EXPECT_THAT(read(log), ::testing::MatchesRegex("panicked at <unknown>:0:0:\nthe program crashed: access violation "
                                                   "\\(exception 0xC0000005 at .*\\)\n"));
  }
}

}  // namespace
}  // namespace orv
