// The Ovix screen driven as a user would: real passes, clicks on its buttons, the stand-in
// sidecar and classifier, and the log file in the data folder.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/frame.hpp"
#include "shell/widgets.hpp"
#include "standin/classifier.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::StartsWith;

// The longest that passes_until waits for a sidecar before the test fails. It is generous because
// it is spent in full only on failure.
constexpr auto kBound = std::chrono::seconds(20);
// Shown for a missing, empty or unreadable log alike, so tests use it both as an expected and as a
// forbidden text.
constexpr const char* kEmptyLog = "No log yet. The sidecar's output goes to ovix.log beside the workspace.";

// Gives each test a clean environment and at most one open window. A test sets its variables,
// calls open(), then clicks and passes through d(). SetUp hides the machine's own settings and
// sidecar, and TearDown puts them back, because environment variables are shared by the whole
// process.
class OvixScreenTest : public ::testing::Test {
 protected:
  // A test that sets a further variable must add it here, or its value would leak into the tests
  // that follow.
  static constexpr const char* kVars[] = {"ORVELANT_OVIX_SERVE",     "WENDIMOOR_OVIX_SERVE", "ORVELANT_OVIX_AUTOSTART",
                                          "WENDIMOOR_OVIX_AUTOSTART", "ORVELANT_OVIX_URL",    "WENDIMOOR_OVIX_URL",
                                          "OVIX_STANDIN",            "PATH"};
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    // Variables that were unset are not recorded, so TearDown can tell them apart from ones set to
    // an empty value.
    for (const char* v : kVars) {
      if (const char* old = std::getenv(v)) saved_.emplace_back(v, old);
      ::unsetenv(v);
    }
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    empty_ = fs::temp_directory_path() / ("orv-ovix-empty-" + std::to_string(::getpid()));
    fs::create_directories(empty_);
    ::setenv("PATH", empty_.c_str(), 1);  // nothing to find unless a test puts it there
  }
  void TearDown() override {
    // The window goes first, which ends a sidecar it still runs before the environment changes and
    // the folder is removed.
    driver_.reset();
    // Everything is unset before the saved values return; otherwise a variable that only the test
    // had set would stay.
    for (const char* v : kVars) ::unsetenv(v);
    for (const auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
    fs::remove_all(empty_);
  }

  // Set the variables a test needs at start before calling this. To reopen, reset driver_ first:
  // plain assignment builds the new window while the old one is still alive.
  testing::UiDriver& open() {
    driver_ = std::make_unique<testing::UiDriver>(testing::DriverOptions::starting_on(Screen::Ovix));
    driver_->start().pass();
    return *driver_;
  }
  // Valid only after open(), since the pointer is null until then.
  testing::UiDriver& d() { return *driver_; }

  // The value shown beside a kv_row key (the text shape on the key's row, right of it).
  std::string row(std::string_view key) {
    // Keys are drawn letter-spaced, so the search text gets the same spacing. When the key or its
    // value is missing, a bracketed text comes back instead of a null, and a failed comparison
    // then says which one was absent.
    const Shape* k = d().find_text(letter_spaced(key));
    if (!k) return "(no row " + std::string(key) + ")";
    for (const Shape& s : d().shapes()) {
      // Takes the first text in drawing order that starts right of the key and whose centre is
      // within 3 points of the key's centre.
      if (s.kind == ShapeKind::Text && s.rect.x0 > k->rect.x1 &&
          std::abs(s.rect.center().y - k->rect.center().y) < 3) {
        return s.text;
      }
    }
    return "(no value)";
  }
  bool shows(std::string_view text) { return d().find_text(text) != nullptr; }
  // Passes until `pred` holds, sleeping a little between them (the sidecar runs on its own).
  template <class Pred>
  bool passes_until(Pred pred) {
    // Uses the steady clock, so a change of the system time can't shorten or extend the wait.
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < until) {
      // The pass comes before the check, so the predicate judges shapes drawn after the latest
      // change.
      d().pass();
      if (pred()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // The mode travels through the environment, which the child gets when it is started. A later
  // change of mode therefore affects only the next Start.
  void use_standin(const char* mode) {
    ::setenv("ORVELANT_OVIX_SERVE", ORV_OVIX_SERVE_STANDIN, 1);
    ::setenv("OVIX_STANDIN", mode, 1);
  }

  fs::path empty_;
  std::unique_ptr<testing::UiDriver> driver_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(OvixScreenTest, TheProcessCardShowsStateEndpointExecutableAndAutostart) {
  ::setenv("ORVELANT_OVIX_URL", "http://127.0.0.1:9000/", 1);
  open();
  EXPECT_EQ(row("state"), "not started");
  // The trailing slash of the variable is dropped, so paths can be appended without doubling it.
  EXPECT_EQ(row("endpoint"), "http://127.0.0.1:9000");
  EXPECT_EQ(row("executable"), "not found");
  EXPECT_EQ(row("health"), "0.7s starting · 6s ready · 3s down");

  // The autostart row reads the variable on every pass, as Start reads it.
  struct Case {
    const char* value;  // null: unset
    const char* want;
  };
  // Only "false", in either case, and exactly "0" switch autostart off. Other values such as "no"
  // and "00" leave it on, as does an unset variable.
  for (const Case& c : {Case{nullptr, "on"}, Case{"false", "disabled"}, Case{"FALSE", "disabled"}, Case{"0", "disabled"},
                        Case{"no", "on"}, Case{"00", "on"}}) {
    // The null case needs its own label, because a null pointer can't be printed as a C string.
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      ::setenv("ORVELANT_OVIX_AUTOSTART", c.value, 1);
    } else {
      ::unsetenv("ORVELANT_OVIX_AUTOSTART");
    }
    d().pass();
    EXPECT_EQ(row("autostart"), c.want);
  }
  ::unsetenv("ORVELANT_OVIX_AUTOSTART");

  // The executable Start would use shows before it is pressed, the running one while it runs.
  use_standin("idle");
  d().pass();
  EXPECT_EQ(row("executable"), ORV_OVIX_SERVE_STANDIN);
  d().click_text("Start sidecar").pass();
  EXPECT_EQ(row("state"), "managed · running");
  ::setenv("ORVELANT_OVIX_SERVE", "/elsewhere/ovix-serve", 1);
  d().pass();
  // The variable now names another path, but the row must keep showing the program that is
  // actually running.
  EXPECT_EQ(row("executable"), ORV_OVIX_SERVE_STANDIN);
  EXPECT_THAT(status_right_text(d().state()), StartsWith("ovix managed"));

  d().click_text("Stop").pass();
  // The child ends off the window's thread; the row reads "stopping" until it has.
  for (int i = 0; i < 500 && row("state") == "stopping"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d().pass();
  }
  EXPECT_EQ(row("state"), "not started");
  // With nothing running, the row goes back to what the variable names now.
  EXPECT_EQ(row("executable"), "/elsewhere/ovix-serve");
  EXPECT_TRUE(d().state().notices.empty());
  EXPECT_TRUE(d().font_misses().empty());
}

TEST_F(OvixScreenTest, TheExecutableIsLookedUpOnOpenOnStartAndWhenAVariableChanges) {
  open();
  EXPECT_EQ(row("executable"), "not found");
  // A sidecar that appears on PATH is not looked for on every pass...
  const fs::path found = empty_ / "ovix-serve";
  { std::ofstream(found) << "#!/bin/sh\n"; }
  // A newly written file has no execute permission, and a lookup for programs needs it.
  fs::permissions(found, fs::perms::owner_all);
  d().pass(3);
  EXPECT_EQ(row("executable"), "not found");
  // ...but when the screen is opened again,
  navigate(d().state(), Screen::Overview);
  d().pass();
  navigate(d().state(), Screen::Ovix);
  d().pass();
  EXPECT_EQ(row("executable"), found.string());
  // and when a variable it reads changes.
  fs::remove(found);
  // The file is gone but the row keeps its path, which shows that the lookup result is remembered
  // between passes.
  d().pass();
  EXPECT_EQ(row("executable"), found.string());
  ::setenv("PATH", (empty_.string() + ":").c_str(), 1);
  // The added colon keeps the same folder on PATH but changes the variable's text, and that alone
  // triggers a new lookup.
  d().pass();
  EXPECT_EQ(row("executable"), "not found");
}

TEST_F(OvixScreenTest, AutostartOffRefusesStartWithItsNotice) {
  use_standin("idle");
  ::setenv("ORVELANT_OVIX_AUTOSTART", "FALSE", 1);
  open();
  // The card of last signals appears only once there is a notice to list.
  EXPECT_FALSE(shows(letter_spaced("last signals")));
  d().click_text("Start sidecar").pass();
  EXPECT_EQ(row("state"), "not started");
  EXPECT_EQ(d().state().notices, std::vector<std::string>{"autostart disabled by ORVELANT_OVIX_AUTOSTART"});
  EXPECT_TRUE(shows(letter_spaced("last signals")));
  EXPECT_TRUE(shows("autostart disabled by ORVELANT_OVIX_AUTOSTART"));
}

// A refused Start says so under the process card's buttons, in the window; the next Start that
// goes through takes it away while the history keeps it.
TEST_F(OvixScreenTest, AFailedStartShowsUnderItsButtonUntilAStartGoesThrough) {
  open();  // no sidecar on PATH nor named
  // Copied as a value, so the position can still be compared after further passes have redrawn the
  // shapes.
  const Rect buttons = d().find_text("Start sidecar")->rect;
  d().click_text("Start sidecar").pass();
  constexpr std::string_view kRefused = "ovix-serve was not found beside the project or on PATH";
  std::vector<const Shape*> drawn = d().texts_containing(kRefused);
  ASSERT_FALSE(drawn.empty());
  EXPECT_GT(drawn.front()->rect.y0, buttons.y1);
  // The distance tells the two places apart: within 40 points of the buttons it is the message
  // under them, further away it is the history.
  EXPECT_LT(drawn.front()->rect.y0 - buttons.y1, 40.0f);
  EXPECT_EQ(drawn.front()->color, kDangerText);

  use_standin("idle");
  d().click_text("Start sidecar").pass();
  ASSERT_EQ(row("state"), "managed · running");
  EXPECT_EQ(d().state().notices.size(), 1u);  // the history keeps the refusal
  // The refusal may still be drawn in the history, so the check is on its distance from the
  // buttons and not on its absence.
  for (const Shape* s : d().texts_containing(kRefused)) EXPECT_GT(s->rect.y0 - buttons.y1, 40.0f);
}

TEST_F(OvixScreenTest, ASidecarThatExitsIsLetGoWithOneNoticeAndCanBeStartedAgain) {
  use_standin("exit:3");
  open();
  d().click_text("Start sidecar");
  ASSERT_TRUE(passes_until([&] { return !d().state().notices.empty(); }));
  EXPECT_EQ(d().state().notices, std::vector<std::string>{"the sidecar exited with code 3"});
  // The exit is seen once and the child let go; if each pass reported it again, three more passes
  // would add notices.
  d().pass(3);
  EXPECT_EQ(d().state().notices.size(), 1u);  // once, not on every pass
  EXPECT_EQ(row("state"), "not started");
  EXPECT_THAT(status_right_text(d().state()), StartsWith("ovix optional"));
  EXPECT_TRUE(shows("the sidecar exited with code 3"));

  use_standin("idle");
  d().click_text("Start sidecar").pass();
  EXPECT_EQ(row("state"), "managed · running");
  // A successful start adds no notice, so the one from the exit is still alone.
  EXPECT_EQ(d().state().notices.size(), 1u);
}

TEST_F(OvixScreenTest, TheLogTailShowsTheLastTwelveLines) {
  std::string thirty, five;
  for (int i = 1; i <= 30; ++i) thirty += "line " + std::to_string(i) + "\n";
  // These lines end in a carriage return and a line feed, so both line endings are covered.
  for (int i = 1; i <= 5; ++i) five += "entry " + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> log;  // none: no file
    std::vector<std::string> shown, hidden;
  };
  // Thirty lines show 19 to 30, twelve in all, and 18 is the first one cut off. A last line
  // without its line feed is still shown. One invalid byte empties the whole tail, which is why
  // "good" is among the hidden texts.
  const Case cases[] = {
      {"30 lines", thirty, {"line 19", "line 30"}, {"line 18", kEmptyLog}},
      {"5 lines", five, {"entry 1", "entry 5"}, {kEmptyLog}},
      {"unfinished last line", "done\nhalf a li", {"done", "half a li"}, {kEmptyLog}},
      {"empty", "", {kEmptyLog}, {}},
      {"missing", std::nullopt, {kEmptyLog}, {}},
      {"not UTF-8", "good\n\xff\n", {kEmptyLog}, {"good"}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Removed before each case, so that "missing" really finds no file and not the log of the case
    // before.
    fs::remove(d().folder() / "ovix.log", ec);
    if (c.log) d().write_file("ovix.log", *c.log);
    d().pass();
    for (const auto& t : c.shown) EXPECT_TRUE(shows(t)) << t;
    for (const auto& t : c.hidden) EXPECT_FALSE(shows(t)) << t;
  }
  // Lines 19 to 30 in order, oldest first.
  d().write_file("ovix.log", thirty);
  d().pass();
  std::vector<std::string> tail;
  // Shapes come in drawing order, so comparing the whole list checks the order of the rows as well
  // as their number.
  for (const Shape* s : d().texts_containing("line ")) tail.push_back(s->text);
  std::vector<std::string> want;
  for (int i = 19; i <= 30; ++i) want.push_back("line " + std::to_string(i));
  EXPECT_EQ(tail, want);
  EXPECT_TRUE(d().font_misses().empty());
}

TEST_F(OvixScreenTest, AMegabyteLineIsOneRowCutAtTheCardsWidth) {
  open();
  // One line of 1,048,576 characters between two short ones, so the rows around it show whether it
  // disturbed the layout.
  d().write_file("ovix.log", "before\n" + std::string(1 << 20, 'x') + "\nafter\n");
  d().pass();
  const auto rows = d().texts_containing("xxxx");
  // A wrapped line would push the following rows down or appear more than once; it must be one row
  // ending in an ellipsis.
  ASSERT_EQ(rows.size(), 1u);
  const Shape& row = *rows.front();
  EXPECT_THAT(row.text, ::testing::EndsWith("x\u2026"));
  EXPECT_LT(row.rect.height(), 20.0f);
  const Shape* after = d().find_text("after");
  ASSERT_TRUE(after);
  // The cut is made in the text itself: its right edge lies within the clip and isn't merely
  // hidden by it.
  EXPECT_LE(row.rect.x1, row.clip.x1);
  EXPECT_LT(row.rect.width(), 700.0f) << "half a window, at most";
  EXPECT_LT(after->rect.y0 - row.rect.y1, 20.0f) << "the next line follows at once";
}

TEST_F(OvixScreenTest, TheTailFollowsARunningSidecarsOutput) {
  use_standin("lines");
  open();
  EXPECT_TRUE(shows(kEmptyLog));
  d().click_text("Start sidecar");
  // Waits for the last of the three lines. The log is written in order, so the earlier two are
  // then in the tail as well.
  EXPECT_TRUE(passes_until([&] { return shows("third line"); }));
  EXPECT_TRUE(shows("first line"));
  EXPECT_TRUE(shows("second line"));
  // The file holds the sidecar's output byte for byte, with nothing added by the window.
  EXPECT_EQ(d().read_file("ovix.log"), "first line\nsecond line\nthird line\n");
}

TEST_F(OvixScreenTest, ProbeReportsTheAnswerOrTheFailure) {
  standin::Classifier ovix;
  ::setenv("ORVELANT_OVIX_URL", ovix.base_url().c_str(), 1);
  open();
  EXPECT_FALSE(shows(letter_spaced("last signals")));
  d().click_text("Probe").pass();
  const std::string answered = "Ovix answered: family engineering · complexity medium · tools true · security false";
  EXPECT_EQ(d().state().notices, std::vector<std::string>{answered});
  EXPECT_TRUE(shows(letter_spaced("last signals")));
  EXPECT_TRUE(shows(answered));
  // One click sends one request; passes drawn afterwards must not repeat it.
  EXPECT_EQ(ovix.requests().size(), 1u);

  standin::RefusingPort nothing;
  ::setenv("ORVELANT_OVIX_URL", nothing.base_url().c_str(), 1);
  // Closing the first window drops its notices, so the failure below has to be the only one.
  driver_.reset();
  open();
  d().click_text("Probe").pass();
  ASSERT_EQ(d().state().notices.size(), 1u);
  // Only the start is compared, as the text after the address describes the connection error.
  EXPECT_THAT(d().state().notices[0], StartsWith("Ovix request failed: " + nothing.base_url() + "/v1/systemone: "));
  EXPECT_TRUE(shows(d().state().notices[0]));
}

TEST_F(OvixScreenTest, TheExampleIsClassifiedByTheRules) {
  open();
  EXPECT_EQ(row("family"), "engineering");
  EXPECT_EQ(row("complexity"), "low");
  EXPECT_EQ(row("needs tools"), "true");
  EXPECT_EQ(row("security"), "true");
  // The tier is frontier although the complexity is low, so it can't follow from the complexity
  // alone.
  EXPECT_EQ(row("tier"), "frontier");
  EXPECT_TRUE(shows(letter_spaced("the route_task contract")));
  EXPECT_TRUE(shows(letter_spaced("two floors survive a weak classification")));
}

TEST_F(OvixScreenTest, ClosingTheWindowEndsTheSidecar) {
  use_standin("idle");
  open();
  d().click_text("Start sidecar");
  ASSERT_TRUE(passes_until([&] { return !d().texts_containing("stand-in ready, pid ").empty(); }));
  const std::string line = d().texts_containing("stand-in ready, pid ")[0]->text;
  // The id is whatever follows the last space of that line.
  const pid_t pid = std::stoi(line.substr(line.rfind(' ') + 1));
  // Signal 0 delivers nothing and only asks whether the process exists, which proves it was alive
  // before the window closes.
  ASSERT_EQ(::kill(pid, 0), 0);
  driver_.reset();  // the window's state goes, and the sidecar with it, before the call returns
  errno = 0;
  // ESRCH means no such process. A child that has ended but has not been waited for would still be
  // found, so this also requires that the window collects it before its destructor returns.
  EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH);
}

}  // namespace
}  // namespace orv
