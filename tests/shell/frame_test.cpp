// The frame pass driven as a user would: keys, typed characters and history, through real
// passes over the real state.
#include <gtest/gtest.h>

#include "shell/widgets.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::DriverOptions;
using testing::UiDriver;

// EXPECT_EQ is a macro, so a bare braced list would be split at its commas; the call's parentheses
// keep the list together and give it a vector type.
std::vector<Screen> hist(std::initializer_list<Screen> s) { return s; }

// The prefix lives in state between passes: G arms it in one pass, and a letter in a later pass
// uses it. An unknown letter such as X leaves it armed; a known one clears it even when its screen
// is already showing.
TEST(GPrefix, LetterInALaterPassPicksTheScreen) {
  struct Case {
    const char* name;
    std::vector<Key> after_g;  // one pass each
    std::uint8_t g_mods;
    Screen start;
    Screen expect;
    bool armed_after;
  };
  const Case cases[] = {
      {"g then o opens Overview", {Key::O}, ModNone, Screen::Runs, Screen::Overview, false},
      {"g then x keeps the prefix; a later o still counts", {Key::X, Key::O}, ModNone, Screen::Runs, Screen::Overview, false},
      {"g then x alone stays armed", {Key::X}, ModNone, Screen::Runs, Screen::Runs, true},
      {"g then g opens Brain", {Key::G}, ModNone, Screen::Runs, Screen::Brain, false},
      {"g then s on Skill Hub only clears the prefix", {Key::S}, ModNone, Screen::SkillHub, Screen::SkillHub, false},
      {"Ctrl+G does not arm", {Key::O}, ModCtrl, Screen::Runs, Screen::Runs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiDriver d(DriverOptions::starting_on(c.start));
    d.start().pass();
    // A copy, not a reference, so it still holds the old entries after the keys have run.
    const auto history_before = d.state().history;
    d.key(Key::G, c.g_mods);
    for (Key k : c.after_g) d.key(k);
    EXPECT_EQ(d.state().screen, c.expect);
    EXPECT_EQ(d.state().g_prefix, c.armed_after);
    // Staying on the same screen must not add an entry either, or going back would appear to do
    // nothing.
    if (c.expect == c.start) {
      EXPECT_EQ(d.state().history, history_before);
    }
  }
}

// Ctrl stops G from arming the prefix, but does not stop the letter that follows from being taken.
TEST(GPrefix, ArmedPrefixTakesALetterWithTheModifierHeld) {
  UiDriver d;
  d.start().pass().key(Key::G).key(Key::R, ModCtrl);
  EXPECT_EQ(d.state().screen, Screen::Runs);
}

// Both keys arrive in one pass. G arms the prefix, R is not looked at, and the prefix stays armed
// for the next pass.
TEST(GPrefix, ALetterInTheArmingPassIsNotUsed) {
  UiDriver d;
  d.start().pass().keys({Key::G, Key::R});
  EXPECT_EQ(d.state().screen, Screen::Overview);
  EXPECT_TRUE(d.state().g_prefix);
}

// Three screens put the cursor at 2, and going back moves it to 1 without dropping Runs.
// Navigating from there cuts Runs, appends Collections and puts the cursor at 2 again.
TEST(History, BackForwardAndNavigateCuttingTheForwardEntries) {
  UiDriver d;
  d.start().pass();
  AppState& s = d.state();
  navigate(s, Screen::SkillHub);
  navigate(s, Screen::Runs);
  d.type("[");
  EXPECT_EQ(s.screen, Screen::SkillHub);
  EXPECT_EQ(s.history_cursor, 1u);
  navigate(s, Screen::Collections);
  EXPECT_EQ(s.history, hist({Screen::Overview, Screen::SkillHub, Screen::Collections}));
  EXPECT_EQ(s.history_cursor, 2u);
  navigate(s, Screen::Collections);  // the current screen: nothing changes
  EXPECT_EQ(s.history.size(), 3u);
}

TEST(History, BothBracketsInOnePass) {
  // Past the first entry: back then forward ends where it started.
  UiDriver d;
  d.start().pass();
  navigate(d.state(), Screen::SkillHub);
  navigate(d.state(), Screen::Runs);
  // Back must be applied before forward: the cursor goes 2, 1, 2. In the other order forward would
  // do nothing at the end of the history, and back would leave Skill Hub showing.
  d.type("[]");
  EXPECT_EQ(d.state().screen, Screen::Runs);
  // At the first entry: back does nothing, forward moves one entry.
  d.type("[").type("[");
  EXPECT_EQ(d.state().history_cursor, 0u);
  // At cursor 0 the same order gives 0, then 1; forward first would end at 0 again.
  d.type("[]");
  EXPECT_EQ(d.state().screen, Screen::SkillHub);
  EXPECT_EQ(d.state().history_cursor, 1u);
}

// Moving through history keeps the hub's selection and list position, while navigate resets both,
// even when it leaves the hub for another screen.
TEST(History, ASelectedCellSurvivesBackAndForwardButNotNavigate) {
  UiDriver d;
  d.start().pass();
  navigate(d.state(), Screen::SkillHub);
  d.state().hub.selected_cell = "some-cell";
  d.state().hub.list_index = 3;
  d.type("[").type("]");
  EXPECT_EQ(d.state().hub.selected_cell, "some-cell");
  EXPECT_EQ(d.state().hub.list_index, 3u);
  navigate(d.state(), Screen::Runs);
  EXPECT_FALSE(d.state().hub.selected_cell);
  EXPECT_EQ(d.state().hub.list_index, 0u);
}

TEST(Layers, EscClosesAllThreeInOnePass) {
  UiDriver d;
  d.start().pass();
  d.state().command_bar_open = d.state().palette_open = d.state().shortcuts_open = true;
  // A pending prefix and a pending search request are not layers, so Esc must leave both set.
  d.state().g_prefix = true;
  d.state().focus_search = true;
  d.key(Key::Escape);
  EXPECT_FALSE(d.state().command_bar_open);
  EXPECT_FALSE(d.state().palette_open);
  EXPECT_FALSE(d.state().shortcuts_open);
  EXPECT_TRUE(d.state().g_prefix);
  EXPECT_TRUE(d.state().focus_search);
}

TEST(Layers, SlashOnTheHubFocusesSearchElsewhereOpensThePalette) {
  UiDriver hub(DriverOptions::starting_on(Screen::SkillHub));
  hub.start().pass().type("/");
  EXPECT_FALSE(hub.state().palette_open);
  // The list takes the request in the same pass and hands its search field the keyboard.
  EXPECT_FALSE(hub.state().focus_search);
  // The request is already consumed, but the field reports focus only in a later pass.
  hub.pass(2);
  EXPECT_TRUE(hub.shell().field_focus());

  UiDriver other;
  other.start().pass().type("/");
  EXPECT_TRUE(other.state().palette_open);
  // An open palette stays open and keeps its query.
  other.state().palette_query = "run";
  other.type("/");
  EXPECT_TRUE(other.state().palette_open);
  EXPECT_EQ(other.state().palette_query, "run");
}

TEST(Layers, QuestionMarkTogglesTheOverlayAndCtrlKThePalette) {
  UiDriver d;
  d.start().pass().type("?");
  EXPECT_TRUE(d.state().shortcuts_open);
  d.type("?");
  EXPECT_FALSE(d.state().shortcuts_open);
  // A leftover query shows that opening the palette with Ctrl+K starts it empty, whereas a slash
  // on an open palette keeps the query.
  d.state().palette_query = "x";
  d.key(Key::K, ModCtrl);
  EXPECT_TRUE(d.state().palette_open);
  EXPECT_EQ(d.state().palette_query, "");
  d.key(Key::K);  // without the modifier: nothing
  EXPECT_TRUE(d.state().palette_open);
}

// A screen with one search field, for the focus rules.
void field_screen(AppState& state, Ui& ui) {
  TextEditOptions o;
  o.id = "probe-field";
  o.hint = "type here";
  // The request is copied before the flag is cleared, so it lasts one pass. Left set, it would ask
  // for the keyboard again on every pass and Esc could not release the field.
  o.request_focus = state.focus_search;
  state.focus_search = false;
  ui.text_edit(state.hub.hub_query, o);
}

TEST(FocusedField, OnlyCtrlKAndEscActAndTheFieldKeepsItsTextOnEsc) {
  UiDriver d(DriverOptions::drawing(field_screen));
  d.start();
  d.state().focus_search = true;
  d.pass(2);  // the focus request shows from the next pass
  d.type("g");
  EXPECT_EQ(d.state().hub.hub_query, "g");
  d.pass();
  EXPECT_TRUE(d.shell().field_focus());
  // Letters, "/" and "?" go into the field; no prefix, no palette, no overlay.
  d.key(Key::G);
  d.type("/?[");
  // The G key press brings no character with it, so only the three typed characters join the first
  // "g".
  EXPECT_EQ(d.state().hub.hub_query, "g/?[");
  EXPECT_FALSE(d.state().g_prefix);
  EXPECT_FALSE(d.state().palette_open);
  EXPECT_FALSE(d.state().shortcuts_open);
  // Ctrl+K still acts while the field has focus.
  d.key(Key::K, ModCtrl);
  EXPECT_TRUE(d.state().palette_open);
  d.key(Key::K, ModCtrl);
  EXPECT_FALSE(d.state().palette_open);
  // Set while the palette is closed, so the next Ctrl+K has to open it and empty the query.
  d.state().palette_query = "kept?";
  d.key(Key::K, ModCtrl);
  EXPECT_TRUE(d.state().palette_open);
  EXPECT_EQ(d.state().palette_query, "");
  // Esc closes the palette and the field keeps what was typed.
  d.key(Key::Escape).pass();
  EXPECT_FALSE(d.state().palette_open);
  EXPECT_EQ(d.state().hub.hub_query, "g/?[");
  // The same Esc that closed the palette also took the keyboard away from the field.
  EXPECT_FALSE(d.shell().field_focus());
}

TEST(FirstFrameSizing, WorkAreaRoadAndMonitorRoad) {
  struct Case {
    const char* name;
    std::optional<WorkArea> area;
    float ppp;
    std::optional<Vec2> monitor;
    std::optional<Vec2> size;
    std::optional<Vec2> pos;
    // Whether sizing counts as done, which is also true when the monitor is large enough that no
    // command is sent.
    bool sized;
  };
  // Work areas are divided by the scale first: 1920x1040 at 1.25 is 1536x832. Less 16 each way
  // that leaves 1520x816, and the width is held to 1440. Centring gives (1536 - 1440) / 2 = 48 and
  // (832 - 816) / 2 = 8. The 800x600 minimum wins over a smaller area, so centring can go
  // negative: (700 - 800) / 2 = -50.
  const Case cases[] = {
      {"1024x768 at 1.0", WorkArea{0, 0, 1024, 768}, 1.0f, {}, Vec2{1008, 752}, Vec2{8, 8}, true},
      {"1920x1040 at 1.25", WorkArea{0, 0, 1920, 1040}, 1.25f, {}, Vec2{1440, 816}, Vec2{48, 8}, true},
      {"tiny work area still 800x600", WorkArea{0, 0, 700, 500}, 1.0f, {}, Vec2{800, 600}, Vec2{-50, -50}, true},
      {"monitor 1920x1080 sends nothing", {}, 1.0f, Vec2{1920, 1080}, {}, {}, true},
      {"monitor 1366x768 sends a size only", {}, 1.0f, Vec2{1366, 768}, Vec2{1342, 688}, {}, true},
      {"no monitor yet: tried again", {}, 1.0f, {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiDriver d;
    // The host is set up before the first pass because sizing that has succeeded is not repeated.
    d.host().area = c.area;
    d.host().ppp = c.ppp;
    d.host().monitor = c.monitor;
    d.start().pass();
    // These stay empty when no such command was sent, and two empty values compare equal below.
    std::optional<Vec2> size, pos;
    for (const HostCommand& cmd : d.host().commands) {
      if (cmd.kind == HostCommand::Kind::InnerSize) size = cmd.value;
      if (cmd.kind == HostCommand::Kind::OuterPosition) pos = cmd.value;
    }
    EXPECT_EQ(d.state().window_sized, c.sized);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(pos, c.pos);
  }
}

TEST(FirstFrameSizing, RetriedUntilTheMonitorIsKnownThenNeverAgain) {
  UiDriver d;
  d.start().pass();
  EXPECT_FALSE(d.state().window_sized);
  d.host().monitor = Vec2{1366, 768};
  d.pass();
  EXPECT_TRUE(d.state().window_sized);
  // Earlier passes sent a size, so the list is emptied to leave just what the next pass sends.
  d.host().commands.clear();
  // Smaller than the monitor that called for a size before, so sizing that ran again would show up
  // here.
  d.host().monitor = Vec2{1000, 700};
  d.pass();
  for (const HostCommand& cmd : d.host().commands) EXPECT_NE(cmd.kind, HostCommand::Kind::InnerSize);
}

TEST(StatusTexts, CountsAndSaveState) {
  UiDriver d;
  d.start().pass();
  AppState& s = d.state();
  const auto& presets = s.catalogue.presets;
  // The counts below rest on this number, and the first two presets are indexed next.
  ASSERT_EQ(presets.size(), 34u);
  s.workspace.mutedPresets = {presets[0], presets[1]};
  s.workspace.installed.clear();
  for (const char* id : {"x1", "x2", "x3", "x4"}) s.workspace.installed.push_back({id, 1});
  s.workspace.installed.push_back({presets[0], 1});  // an installed preset that is muted
  s.workspace.name = "Mine";
  s.workspace.revision = 12;
  // 34 presets less 2 muted is 32, plus the 4 installed cells that are not presets. The muted
  // preset stays inactive although it is installed, yet it counts among the 5 installed.
  EXPECT_EQ(active_cell_count(s), 36u);
  EXPECT_EQ(status_left_text(s), "Mine  \u00b7  21505 cells  \u00b7  36 active  \u00b7  5 installed");
  EXPECT_EQ(status_right_text(s), "ovix optional  \u00b7  rev 12  \u00b7  saved");
  s.dirty = true;
  EXPECT_EQ(status_right_text(s), "ovix optional  \u00b7  rev 12  \u00b7  unsaved");
  const std::int64_t now = 1'000'000'000'000;
  // A call exactly 24 hours old still counts, one a millisecond older does not, and one slightly
  // ahead of the clock does, which makes 2.
  s.workspace.mcpCallTimes = {now - 86'400'000, now - 86'400'001, now + 5};
  EXPECT_EQ(agent_calls_last_day(s, now), 2u);
}

TEST(Pass, AsksForTheNextPassIn120Ms) {
  UiDriver d;
  d.start().pass();
  ASSERT_FALSE(d.host().commands.empty());
  // The repaint request is the last command of the pass, after anything else the pass sends.
  EXPECT_EQ(d.host().commands.back().kind, HostCommand::Kind::RepaintAfter);
  EXPECT_EQ(d.host().commands.back().ms, 120);
  EXPECT_TRUE(d.font_misses().empty());
}

}  // namespace
}  // namespace orv
