// The window's own frame and layers driven as a user would: the title bar on the recording
// host, the command bar's hover timing on a stepped clock, the status line, the palette and the
// shortcuts overlay.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "shell/chrome.hpp"
#include "shell/widgets.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::DriverOptions;
using testing::UiDriver;
using Kind = HostCommand::Kind;

// At 1440 x 900 the bar is (440, 16) to (1000, 60) when closed.
constexpr Vec2 kOnBar{720, 38};
// The open bar reaches from y = 16 to 360, 344 high, so y = 400 is off it whether it is open or
// closed.
constexpr Vec2 kOffBar{720, 400};

// Counts everything in the host's list since it was last cleared, not just the latest pass.
std::size_t count(const RecordingHost& host, Kind kind) {
  return static_cast<std::size_t>(
      std::count_if(host.commands.begin(), host.commands.end(), [&](const HostCommand& c) { return c.kind == kind; }));
}

// Compares all four edges within 0.01, to allow for float rounding. It returns the first match in
// paint order, so for a card whose fill and outline share one rectangle it finds the fill. The
// pointer leads into the driver's shapes: use it before the next pass. Null when nothing matches.
const Shape* find_shape(const UiDriver& d, ShapeKind kind, const Rect& r) {
  for (const Shape& s : d.shapes()) {
    if (s.kind == kind && std::abs(s.rect.x0 - r.x0) < 0.01f && std::abs(s.rect.y0 - r.y0) < 0.01f &&
        std::abs(s.rect.x1 - r.x1) < 0.01f && std::abs(s.rect.y1 - r.y1) < 0.01f) {
      return &s;
    }
  }
  return nullptr;
}

// The bar's body: the surface2 rectangle whose top-left corner is the bar's.
const Shape* bar_body(const UiDriver& d) {
  // The bottom edge is left out of the match because it is what the tests measure: the height is
  // 44 closed and 344 open. Null when the bar is not found.
  for (const Shape& s : d.shapes()) {
    if (s.kind == ShapeKind::Rect && s.rect.x0 == 440 && s.rect.y0 == 16 && s.rect.x1 == 1000 &&
        s.color == palette_color(Slot::Surface2)) {
      return &s;
    }
  }
  return nullptr;
}

// ---- Command bar ---------------------------------------------------------------------------

// The clock moves only when a test moves it, so every elapsed time is exact.
UiDriver& still_clock(UiDriver& d) {
  // Draws one pass before the test moves the pointer, so the hover starts from a settled window.
  d.start().pass();
  return d;
}

// With pass_ms at 0 a pass takes no time on the clock. With the default, the passes themselves
// would add to the hover times and the 79 and 80 ms edges could not be hit.
DriverOptions manual_clock() {
  DriverOptions o;
  o.pass_ms = 0;
  return o;
}

TEST(CommandBar, OpensAfter80MsOnItAndClosesAfter160MsAway) {
  UiDriver d(manual_clock());
  // The pass that first sees the pointer on the bar starts the count; the 79 ms and the 1 ms after
  // it add up to exactly 80, which already opens it.
  still_clock(d).hover(kOnBar);
  d.clock().advance_ms(79);
  d.pass();
  EXPECT_FALSE(d.state().command_bar_open) << "79 ms on the bar";
  d.clock().advance_ms(1);
  d.pass();
  EXPECT_TRUE(d.state().command_bar_open) << "80 ms on the bar";

  d.shell().pointer(kOffBar);
  // This pass must come before the clock moves: it notes when the pointer left, and the 160 ms
  // count from there.
  d.pass();
  d.clock().advance_ms(159);
  d.pass();
  EXPECT_TRUE(d.state().command_bar_open) << "159 ms after leaving";
  d.clock().advance_ms(1);
  d.pass();
  EXPECT_FALSE(d.state().command_bar_open) << "160 ms after leaving";
  // Closing also clears the leave time, so a later leave starts its own count.
  EXPECT_FALSE(d.state().bar_left_since.has_value());
}

TEST(CommandBar, APassingPointerDoesNotOpenItAndAReturnKeepsItOpen) {
  UiDriver d(manual_clock());
  still_clock(d).hover(kOnBar);
  d.clock().advance_ms(50);
  d.hover(kOffBar);
  d.clock().advance_ms(50);
  d.hover(kOnBar);  // a fresh rest: the earlier 50 ms do not count
  // Had the first 50 ms counted, the rest would now stand at 50 + 79 = 129 ms and the bar would be
  // open.
  d.clock().advance_ms(79);
  d.pass();
  EXPECT_FALSE(d.state().command_bar_open);
  d.clock().advance_ms(1);
  d.pass();
  ASSERT_TRUE(d.state().command_bar_open);

  // Away for 150 ms, back, away again: the 160 ms count from the second leave.
  d.hover(kOffBar);
  d.clock().advance_ms(150);
  d.hover(kOnBar);
  // 150 ms away and 100 ms back make 250 ms since the first leave. A leave time that outlived the
  // return would close the bar here.
  d.clock().advance_ms(100);
  d.pass();
  EXPECT_TRUE(d.state().command_bar_open);
  d.hover(kOffBar);
  // Counted from the second leave this is 159 ms, one short of closing, although the first leave
  // is 409 ms back.
  d.clock().advance_ms(159);
  d.pass();
  EXPECT_TRUE(d.state().command_bar_open);
  d.clock().advance_ms(1);
  d.pass();
  EXPECT_FALSE(d.state().command_bar_open);
}

TEST(CommandBar, EscWhileRestingOnItReopensItInTheSamePass) {
  UiDriver d(manual_clock());
  still_clock(d).hover(kOnBar);
  d.clock().advance_ms(80);
  d.pass();
  ASSERT_TRUE(d.state().command_bar_open);
  // The palette is the witness that Esc was handled. The bar's flag is true before and after, so
  // by itself it could not tell a close and reopen from a key that did nothing.
  d.state().palette_open = true;
  d.key(Key::Escape);
  EXPECT_TRUE(d.state().command_bar_open);
  EXPECT_FALSE(d.state().palette_open);
  EXPECT_NE(d.find_text("close"), nullptr) << "the head reads close in that very pass";
}

// The open amount is read before the hover timing decides, so the pass that flips the flag
// still paints the old height; the next one paints the new height whole, with nothing between.
TEST(CommandBar, ReducedMotionShowsTheFullMenuAtOnceAndDropsItAtOnce) {
  UiDriver d(manual_clock());
  still_clock(d);
  d.state().theme_state.reduce_motion = true;
  d.hover(kOnBar);
  d.clock().advance_ms(80);
  d.pass();
  ASSERT_TRUE(d.state().command_bar_open);
  // The pass above flipped the flag but painted the old height; this one paints the open bar.
  d.pass();
  ASSERT_NE(bar_body(d), nullptr);
  EXPECT_EQ(bar_body(d)->rect.height(), 344.0f);
  EXPECT_NE(d.find_text("Collections"), nullptr);

  d.hover({720, 700});
  d.clock().advance_ms(160);
  d.pass();
  ASSERT_FALSE(d.state().command_bar_open);
  d.pass();
  ASSERT_NE(bar_body(d), nullptr);
  EXPECT_EQ(bar_body(d)->rect.height(), 44.0f);
  EXPECT_EQ(d.find_text("Collections"), nullptr);

  // Esc closes before the bar reads its amount: gone in the same pass.
  d.hover(kOnBar);
  d.clock().advance_ms(80);
  // Two passes: the first opens the bar, the second paints it at full height.
  d.pass(2);
  ASSERT_EQ(bar_body(d)->rect.height(), 344.0f);
  // The pointer has to leave first, or the rest on the bar would open it again in the pass that
  // handles Esc. The clock stands still after this, so the 160 ms have not run out and the close
  // comes from the key.
  d.hover({720, 700});
  d.key(Key::Escape);
  EXPECT_EQ(bar_body(d)->rect.height(), 44.0f);
}

TEST(CommandBar, WithMotionTheBarGrowsOverPasses) {
  UiDriver d;
  // The default driver moves the clock with each pass. Six passes are enough to open the bar but
  // not to finish its growth from 44 to 344.
  d.start().hover(kOnBar).pass(6);
  ASSERT_TRUE(d.state().command_bar_open);
  const float h = bar_body(d)->rect.height();
  EXPECT_GT(h, 44.0f);
  EXPECT_LT(h, 344.0f);
  // After 18 passes in all the height is exactly 344, so the growth ends on its target and does
  // not merely come near it.
  d.pass(12);
  EXPECT_EQ(bar_body(d)->rect.height(), 344.0f);
}

TEST(CommandBar, JumpMenuPicks) {
  struct Case {
    const char* name;
    std::string cell;
    Screen expect;
    std::size_t history;
  };
  const Case cases[] = {
      {"another screen navigates", "Runs", Screen::Runs, 2},
      {"the current screen keeps the history", "Overview", Screen::Overview, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiDriver d;
    // Twenty passes let the menu grow to its full height, so the cell stands where it will be
    // clicked.
    d.start().hover(kOnBar).pass(20);
    ASSERT_TRUE(d.state().command_bar_open);
    // The menu's cell, not the bar's head nor the screen: the one inside the menu area.
    const Shape* cell = nullptr;
    // Runs through to the end, so of several matches the last one painted is kept, which is the
    // one on top.
    for (const Shape& s : d.shapes()) {
      if (s.kind == ShapeKind::Text && s.text == c.cell && s.rect.y0 > 60 && s.rect.y0 < 360 && s.rect.x0 > 440 &&
          s.rect.x1 < 1000) {
        cell = &s;
      }
    }
    ASSERT_NE(cell, nullptr);
    d.click(cell->rect.center());
    EXPECT_EQ(d.state().screen, c.expect);
    EXPECT_EQ(d.state().history.size(), c.history);
    // The cell lies below y = 60, outside the closed bar, so the pointer left there by the click
    // does not count as resting on it.
    EXPECT_FALSE(d.state().command_bar_open);
  }
}

TEST(CommandBar, AgentCallFigure) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> ago_ms;
    const char* figure;
    bool accent;
  };
  // A day is 24 x 60 x 60 x 1000 = 86,400,000 ms. One millisecond more no longer counts, while
  // exactly a day does. In the second case the call 5 ms ago counts as well and the one 90,000,000
  // ms ago (25 hours) does not, which gives 2. The times stand out of order on purpose of the
  // check: the figure must not rely on sorting.
  const Case cases[] = {
      {"none in the last day: 0 in dim", {86'400'001}, "0", false},
      {"exactly one day ago still counts", {86'400'000, 5, 90'000'000}, "2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiDriver d;
    d.start();
    for (std::int64_t ago : c.ago_ms) d.state().workspace.mcpCallTimes.push_back(d.clock().wall_ms() - ago);
    d.pass();
    const Shape* figure = nullptr;
    for (const Shape& s : d.shapes()) {
      // A lone "0" or "2" may be drawn elsewhere too, so the figure is also picked by its left
      // edge.
      if (s.kind == ShapeKind::Text && s.text == c.figure && s.rect.x0 == 506) figure = &s;
    }
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->color, c.accent ? d.state().theme_state.palette.accent() : palette_color(Slot::Dim));
  }
}

// ---- Status line ---------------------------------------------------------------------------

TEST(StatusLine, CountsAndSaveState) {
  UiDriver d;
  d.start();
  AppState& s = d.state();
  s.catalogue.presets.clear();
  for (int i = 0; i < 34; ++i) s.catalogue.presets.push_back(fmt::format("preset-{}", i));
  s.workspace.mutedPresets = {"preset-3", "preset-9"};
  s.workspace.installed.clear();
  // The 36 active are 34 presets less 2 muted, plus the 4 installed cells that are no presets.
  // "preset-0" is already among the presets, so it adds nothing there, but it does count in the 5
  // installed.
  for (const char* id : {"a", "b", "c", "d", "preset-0"}) s.workspace.installed.push_back({id, 1});
  s.workspace.name = "Field notes";
  s.workspace.revision = 12;
  d.pass();
  const std::string left =
      fmt::format("Field notes  \u00b7  {} cells  \u00b7  36 active  \u00b7  5 installed", s.catalogue.cells.size());
  ASSERT_NE(d.find_text(left), nullptr);
  const Shape* right = d.find_text("ovix optional  \u00b7  rev 12  \u00b7  saved");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->color, palette_color(Slot::Faint));
  // The line is set from its right end, 1416 - 12 = 1404, so the right edge is checked: the left
  // one moves with the length of the text.
  EXPECT_EQ(right->rect.x1, 1416 - 12);
}

TEST(StatusLine, TheFullCatalogueAndAnUnsavedPass) {
  // The drawing function captures this by reference, so it is declared before the driver and
  // outlives it.
  bool mark = false;
  UiDriver d(DriverOptions::drawing([&](AppState& state, Ui&) {
    // The change is made while the screen is being drawn. The status line of that same pass must
    // already say unsaved, before the save has had its turn.
    if (mark) state.dirty = true;
    // Works once for each time it is set; otherwise every pass would be dirty again and the saved
    // text would not return.
    mark = false;
  }));
  d.start().pass();
  EXPECT_FALSE(d.texts_containing("  \u00b7  21505 cells  \u00b7  ").empty());
  // Copied before the change: the unsaved line still shows this revision, and the save then raises
  // it.
  const std::uint64_t rev = d.state().workspace.revision;
  mark = true;
  d.pass();
  const Shape* unsaved = d.find_text(fmt::format("ovix optional  \u00b7  rev {}  \u00b7  unsaved", rev));
  ASSERT_NE(unsaved, nullptr);
  EXPECT_EQ(unsaved->color, d.state().theme_state.palette.accent());
  d.pass();
  EXPECT_NE(d.find_text(fmt::format("ovix optional  \u00b7  rev {}  \u00b7  saved", d.state().workspace.revision)),
            nullptr);
  EXPECT_GT(d.state().workspace.revision, rev);
}

// ---- Palette and overlay -------------------------------------------------------------------

TEST(Palette, Filter) {
  struct Case {
    const char* query;
    std::vector<Screen> rows;
  };
  // The expected rows are built from the screen table, so they also check that a filter keeps the
  // table's order.
  std::vector<Screen> all, all_but_connect;
  for (const ScreenInfo& s : screen_table()) {
    all.push_back(s.screen);
    if (s.screen != Screen::Connect) all_but_connect.push_back(s.screen);
  }
  // An empty query lists everything, and "HUB" shows that case does not matter. "g s" finds Skill
  // Hub although its name does not contain that text, so the match looks at more than the name.
  // "zz" gives an empty list, not the full one.
  const Case cases[] = {
      {"", all},
      {"g", all_but_connect},
      {"g s", {Screen::SkillHub}},
      {"HUB", {Screen::SkillHub}},
      {"conn", {Screen::Connect}},
      {"runs", {Screen::Runs}},
      {"zz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(palette_matches(c.query), c.rows);
  }
}

// The rows the palette shows at 1440 x 900: screen names inside the card, below its field.
std::vector<const Shape*> palette_row_shapes(const UiDriver& d) {
  std::vector<const Shape*> rows;
  for (const Shape& s : d.shapes()) {
    // The card spans (440, 180) to (1000, 720). The limits lie 12 inside its sides and bottom, and
    // y = 230 leaves out the field, so a typed query that equals a name is not taken for a row.
    if (s.kind != ShapeKind::Text || s.rect.x0 < 452 || s.rect.x1 > 988 || s.rect.y0 < 230 || s.rect.y1 > 708) continue;
    for (const ScreenInfo& info : screen_table()) {
      if (info.name == s.text) rows.push_back(&s);
    }
  }
  return rows;
}

std::vector<std::string> palette_rows(const UiDriver& d) {
  std::vector<std::string> names;
  for (const Shape* s : palette_row_shapes(d)) names.push_back(s->text);
  return names;
}

// Opens the palette afresh (the keyboard empties the query) and types `query` into it.
void palette_query(UiDriver& d, std::string_view query) {
  // Ctrl+K toggles the palette. An open one is closed first, so that the next press opens it with
  // an empty query instead of closing it.
  if (d.state().palette_open) d.key(Key::K, ModCtrl);
  // The extra passes give the field time to take the focus. Without it the typed text would go to
  // the window's shortcuts.
  d.key(Key::K, ModCtrl).pass(3);
  // These ASSERTs leave only this helper; the calling test is marked failed but runs on.
  ASSERT_TRUE(d.state().palette_open);
  ASSERT_TRUE(d.shell().field_focus());
  d.type(query).pass();
}

void click_row(UiDriver& d, std::string_view name) {
  for (const Shape* s : palette_row_shapes(d)) {
    if (s->text == name) {
      // Returns right after the click: the click runs passes, and the row pointers lead into
      // shapes those passes may replace.
      d.click(s->rect.center());
      return;
    }
  }
  FAIL() << "no palette row " << name;
}

TEST(Palette, TypedQueryShowsItsRowsAndAClickOpensTheScreen) {
  UiDriver d;
  d.start().pass();
  palette_query(d, "HUB");
  EXPECT_EQ(palette_rows(d), std::vector<std::string>{"Skill Hub"});
  palette_query(d, "conn");
  EXPECT_EQ(palette_rows(d), std::vector<std::string>{"Connect"});
  // With no field in focus a "?" opens the shortcuts overlay. Here the palette's field has the
  // focus, so the key must end up in the query and nowhere else.
  palette_query(d, "?/");
  EXPECT_EQ(d.state().palette_query, "?/") << "typed into the field";
  EXPECT_FALSE(d.state().shortcuts_open);
  palette_query(d, "runs");
  ASSERT_EQ(palette_rows(d), std::vector<std::string>{"Runs"});
  click_row(d, "Runs");
  EXPECT_EQ(d.state().screen, Screen::Runs);
  EXPECT_FALSE(d.state().palette_open);
  EXPECT_EQ(d.state().palette_query, "runs") << "a pick keeps the query";
}

TEST(Palette, PickingTheCurrentScreenKeepsTheHistoryAndEnterOpensNothing) {
  UiDriver d(DriverOptions::starting_on(Screen::Runs));
  d.start().pass();
  palette_query(d, "over");
  d.key(Key::Enter);
  EXPECT_FALSE(d.state().palette_open);
  EXPECT_EQ(d.state().screen, Screen::Runs) << "Enter opens no screen, even with one row";

  d.key(Key::K, ModCtrl).pass(3);
  EXPECT_EQ(d.state().palette_query, "") << "the keyboard empties the query";
  d.key(Key::K, ModCtrl);
  palette_query(d, "runs");
  click_row(d, "Runs");
  EXPECT_FALSE(d.state().palette_open);
  // The driver started on Runs, so its one history entry was there from the start and the pick has
  // added none.
  EXPECT_EQ(d.state().history, std::vector<Screen>{Screen::Runs});
}

TEST(Layers, CardsAt1440x900And800x600) {
  struct Case {
    Vec2 size;
    Rect palette;
    Rect overlay;
  };
  // Both cards are 560 wide and centred. At 1440 the left edge is (1440 - 560) / 2 = 440, at 800
  // it is 120. The palette is 540 high, so its top is at (900 - 540) / 2 = 180 or at 30; the
  // overlay is 400 high, so its top is at 250 or 100.
  const Case cases[] = {
      {{1440, 900}, {440, 180, 1000, 720}, {440, 250, 1000, 650}},
      {{800, 600}, {120, 30, 680, 570}, {120, 100, 680, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.x);
    DriverOptions o;
    o.size = c.size;
    UiDriver d(o);
    d.start().pass();
    // Sets both flags directly, so that one pass paints both layers and their order can be
    // compared.
    d.state().palette_open = true;
    d.state().shortcuts_open = true;
    d.pass();
    const Shape* palette_fill = find_shape(d, ShapeKind::Rect, c.palette);
    ASSERT_NE(palette_fill, nullptr);
    EXPECT_EQ(palette_fill->color, palette_color(Slot::Surface2));
    const Shape* overlay_fill = find_shape(d, ShapeKind::Rect, c.overlay);
    ASSERT_NE(overlay_fill, nullptr);
    EXPECT_EQ(overlay_fill->color, palette_color(Slot::Surface2));
    // Fill and outline both, and the overlay painted after (over) the palette.
    std::vector<std::size_t> palette_at, overlay_at;
    // A shape's place in the list is its place in the paint order, so the positions are kept
    // instead of the shapes.
    for (std::size_t i = 0; i < d.shapes().size(); ++i) {
      const Shape& s = d.shapes()[i];
      if (s.kind != ShapeKind::Rect) continue;
      if (s.rect.x0 == c.palette.x0 && s.rect.y0 == c.palette.y0 &&
          s.rect.x1 == c.palette.x1 && s.rect.y1 == c.palette.y1) {
        palette_at.push_back(i);
      }
      if (s.rect.x0 == c.overlay.x0 && s.rect.y0 == c.overlay.y0 && s.rect.x1 == c.overlay.x1 &&
          s.rect.y1 == c.overlay.y1) {
        overlay_at.push_back(i);
      }
    }
    ASSERT_EQ(palette_at.size(), 2u);
    ASSERT_EQ(overlay_at.size(), 2u);
    // The second rectangle at each place is the outline, painted over the fill that was checked
    // above.
    EXPECT_EQ(d.shapes()[palette_at[1]].color, with_alpha(d.state().theme_state.palette.accent(), 80));
    EXPECT_EQ(d.shapes()[overlay_at[1]].color, palette_color(Slot::LineStrong));
    // The palette's last piece comes before the overlay's first, so no part of the palette shows
    // over the overlay.
    EXPECT_LT(palette_at.back(), overlay_at.front());
  }
}

TEST(Overlay, RowsAndHeader) {
  UiDriver d;
  d.start().pass();
  // No field has the focus here, so the "?" acts as a shortcut.
  d.type("?").pass();
  ASSERT_TRUE(d.state().shortcuts_open);
  for (const char* t : {"Shortcuts", "Ctrl / \u2318 K", "Command palette", "g then o a t i p v s g c w r m l",
                        "[ / ]", "Back and forward through screens", "Esc", "Close whatever is open"}) {
    const Shape* s = d.find_text(t);
    ASSERT_NE(s, nullptr) << t;
    // The card is (440, 250) to (1000, 650). The limits are 20 inside it on each side, so a text
    // that runs into the margin fails as well.
    EXPECT_TRUE(s->rect.x0 >= 460 && s->rect.x1 <= 980 && s->rect.y0 >= 270 && s->rect.y1 <= 630) << t;
  }
  // The long description wraps inside the card: every piece of it stays within.
  for (const Shape* s : d.texts_containing("Ovix")) EXPECT_LE(s->rect.x1, 980.0f);
  EXPECT_TRUE(d.font_misses().empty());
}

// ---- Title bar -----------------------------------------------------------------------------

TEST(TitleBar, ADragStartsOneMoveAndNotFromTheBrandMark) {
  struct Case {
    const char* name;
    Vec2 press;
    std::size_t moves;
  };
  const Case cases[] = {
      {"on the strip", {300, 25}, 1},
      {"on the strip's right end", {1307, 25}, 1},
      {"at x = 131, the brand mark's side", {131, 25}, 0},
      {"on a control", {1384, 25}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiDriver d;
    // The pointer is put in place a pass before the press, so the press lands on something already
    // hovered.
    d.start().hover(c.press);
    d.shell().button(0, true);
    d.pass();
    // A press may still turn out to be a click or half of a double click, so the move waits until
    // the pointer travels.
    EXPECT_EQ(count(d.host(), Kind::StartDrag), 0u) << "not on the press";
    // Eight passes carry the pointer 32 to the right and 16 down. The count must still be one at
    // the end: the drag starts the move once, not at each step.
    for (int i = 1; i <= 8; ++i) d.hover({c.press.x + 4.0f * i, c.press.y + 2.0f * i});
    d.shell().button(0, false);
    d.pass();
    EXPECT_EQ(count(d.host(), Kind::StartDrag), c.moves);
    EXPECT_EQ(count(d.host(), Kind::Maximised), 0u);
  }
}

TEST(TitleBar, DoubleClickTogglesMaximiseOnlyOnTheStrip) {
  UiDriver d;
  d.start().pass();
  d.double_click({131, 25});
  EXPECT_EQ(count(d.host(), Kind::Maximised), 0u);

  d.host().is_maximised.reset();  // a platform that does not say: maximise
  d.double_click({300, 25});
  ASSERT_EQ(count(d.host(), Kind::Maximised), 1u);
  // The reset above left this empty, so the recording host has stored the flag it was sent. The
  // second double click reads it back and therefore restores.
  EXPECT_TRUE(d.host().is_maximised.value());
  d.pass(30);  // past the double-click time
  d.double_click({300, 25});
  // The host's list is not cleared in between, so the count is a running total: one from the first
  // double click and one from this.
  ASSERT_EQ(count(d.host(), Kind::Maximised), 2u);
  EXPECT_FALSE(d.host().is_maximised.value());
  EXPECT_EQ(count(d.host(), Kind::StartDrag), 0u);
}

TEST(TitleBar, ControlsSendTheirCommands) {
  struct Case {
    const char* name;
    Vec2 centre;
    Kind kind;
    std::optional<bool> maximised_before;
    bool flag;
  };
  const Case cases[] = {
      {"close", {1406, 25}, Kind::Close, std::nullopt, false},
      {"maximise from normal", {1384, 25}, Kind::Maximised, false, true},
      {"maximise from maximised restores", {1384, 25}, Kind::Maximised, true, false},
      {"maximise with the state unknown", {1384, 25}, Kind::Maximised, std::nullopt, true},
      {"minimise", {1362, 25}, Kind::Minimised, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiDriver d;
    d.start();
    // Set before the pass, so the window has drawn with this state by the time of the click. An
    // empty value stands for a platform that does not say.
    d.host().is_maximised = c.maximised_before;
    d.pass();
    // Drops what the start and the first pass sent, so what remains comes from the click.
    d.host().commands.clear();
    d.click(c.centre);
    std::vector<HostCommand> sent;
    for (const HostCommand& h : d.host().commands) {
      // Requests for a later repaint come from drawing itself and are no answer to the click, so
      // they are left out before the count.
      if (h.kind != Kind::RepaintAfter) sent.push_back(h);
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, c.kind);
    // The flag carries a meaning for maximise alone; in the other cases the table's value is a
    // filler and is not compared.
    if (c.kind == Kind::Maximised) {
      EXPECT_EQ(sent[0].flag, c.flag);
    }
  }
}

TEST(TitleBar, GlyphsAndHoverColours) {
  // Each glyph is 9 wide and centred on its control: the cross runs from 1401.5 to 1410.5 about x
  // = 1406, the square is centred on 1384 and the minimise line on 1362.
  const Rect close_line{1401.5f, 20.5f, 1410.5f, 29.5f};
  const Rect maximise{1379.5f, 20.5f, 1388.5f, 29.5f};
  const Rect minimise{1357.5f, 27.5f, 1366.5f, 28.5f};
  struct Case {
    const char* name;
    std::optional<Vec2> pointer;
    Rgba close, maximise, minimise;
  };
  const Rgba dim = palette_color(Slot::Dim), text = palette_color(Slot::Text);
  const Case cases[] = {
      {"nothing hovered", std::nullopt, dim, dim, dim},
      {"close", Vec2{1406, 25}, kDangerText, dim, dim},
      {"maximise", Vec2{1384, 25}, dim, text, dim},
      {"minimise", Vec2{1362, 25}, dim, dim, text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiDriver d;
    d.start().pass();
    // An empty pointer means that it is nowhere in the window, which gives the case with nothing
    // hovered.
    d.shell().pointer(c.pointer);
    d.pass();
    int close_lines = 0;
    for (const Shape& s : d.shapes()) {
      if (s.kind == ShapeKind::Line && s.rect.x0 == close_line.x0 &&
          s.rect.y0 == close_line.y0 && s.rect.x1 == close_line.x1 && s.rect.y1 == close_line.y1) {
        EXPECT_EQ(s.color, c.close);
        ++close_lines;
      }
    }
    // The cross is two diagonals with the same bounding rectangle. Counting them makes sure that
    // both are drawn, and the loop has checked the colour of each.
    EXPECT_EQ(close_lines, 2);
    const Shape* m = find_shape(d, ShapeKind::Rect, maximise);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->color, c.maximise);
    const Shape* n = find_shape(d, ShapeKind::Line, minimise);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->color, c.minimise);
  }
  // The brand mark starts at x = 30.
  UiDriver d;
  d.start().pass();
  // The mark is drawn with its letters spaced, so the search needs the same spaced text; the plain
  // word would not match.
  const Shape* brand = d.find_text(letter_spaced("orvelant"));
  ASSERT_NE(brand, nullptr);
  EXPECT_EQ(brand->rect.x0, 30.0f);
}

}  // namespace
}  // namespace orv
