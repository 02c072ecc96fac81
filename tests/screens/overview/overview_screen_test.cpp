/*
 * Drives the overview page through a UiDriver and judges it by the shapes and texts drawn. A test
 * sets the workspace, control file or options, runs passes, then looks up texts, bar rectangles
 * and positions, or clicks a button and checks where the app went. State is edited directly
 * between passes, so a change shows only after the next one. Most tests use the same tall window
 * with a stopped clock; the width test draws the page into a region of an exact width instead.
 */
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "../screen_driver.hpp"
#include "control/control_file.hpp"
#include "screens/dispatcher.hpp"
#include "screens/overview/overview.hpp"
#include "screens/overview/overview_model.hpp"
#include "shell/app_state.hpp"

namespace orv::testing {
namespace {

constexpr std::int64_t kDay = 86'400'000;

DriverOptions overview_options() {
  DriverOptions o;
  o.start = Screen::Overview;
  o.size = {1440, 3200};
  o.pass_ms = 0;  // the clock stands still, so call ages are exact
  return o;
}

// The pulse's bars: 24 rectangles standing on one baseline, left to right.
std::vector<const Shape*> pulse_bars(const UiDriver& d) {
  // Bars are grouped by their bottom edge, compared as an exact float, which works because bars on
  // one baseline share the same value.
  std::map<float, std::vector<const Shape*>> by_bottom;
  for (const Shape& s : d.shapes()) {
    // Only the minimum and the full height are recognised. A test with hours of differing non-zero
    // counts would have bars in between, and this helper would not find all 24.
    if (s.kind == ShapeKind::Rect && (near(s.rect.height(), 1.5f) || near(s.rect.height(), 56))) {
      by_bottom[s.rect.y1].push_back(&s);
    }
  }
  for (auto& [bottom, bars] : by_bottom) {
    // The order within a group is the order of drawing, which callers rely on when they take index
    // 23 as the latest hour.
    if (bars.size() == 24) return bars;
  }
  // Callers assert the size before indexing, since no match gives an empty list.
  return {};
}

TEST(Overview, PulseBucketsForARecentADayOldAndAFutureCall) {
  UiDriver d(overview_options());
  d.start();
  const std::int64_t now = d.clock().wall;
  // Only the first of these gets a bar: it is in the latest hour. The call exactly a day old and
  // the future one belong to no bucket, yet still raise the tile's count.
  d.state().workspace.mcpCallTimes = {now - 30 * 60'000, now - kDay, now + 60'000};
  d.pass(2);
  const auto bars = pulse_bars(d);
  ASSERT_EQ(bars.size(), 24u);
  for (std::size_t i = 0; i < 23; ++i) {
    EXPECT_TRUE(near(bars[i]->rect.height(), 1.5f)) << i;
    EXPECT_EQ(bars[i]->color, palette_color(Slot::Surface3)) << i;
  }
  // A single call is also the peak, so its bar takes the full height.
  EXPECT_TRUE(near(bars[23]->rect.height(), 56));
  EXPECT_EQ(bars[23]->color, with_alpha(d.state().theme_state.palette.accent(), 150));
  // Twenty-four bars and 23 gaps of 2 span the chart exactly.
  const float span = bars[23]->rect.x1 - bars[0]->rect.x0;
  const float w = bars[0]->rect.width();
  EXPECT_NEAR(span, 24 * w + 23 * 2, 0.01);
  EXPECT_FALSE(d.find_text("No agent calls in the last 24 hours"));
  std::vector<std::string> figures;  // the tiles' 27-point figures
  for (const Shape& s : d.shapes()) {
    // The height of the text's rectangle separates the large figures from the smaller text on the
    // page.
    if (s.kind == ShapeKind::Text && s.rect.height() > 25) figures.push_back(s.text);
  }
  ASSERT_EQ(figures.size(), 4u);
  EXPECT_EQ(figures[2], "3") << "all three count in the tile";
  EXPECT_TRUE(d.font_misses().empty());
}

// The window's start counts the Overview's cells on its worker; any other screen counts nothing
// there, and the coverage card reads what was counted.
TEST(Overview, CellsAreCountedBeforeTheFirstPassOnlyForTheOverview) {
  UiDriver d(overview_options());
  d.start();
  const std::vector<std::uint32_t> expected = screens::family_totals(d.state().catalogue);
  ASSERT_FALSE(expected.empty());
  for (const Screen screen : {Screen::Brain, Screen::Overview}) {
    AppState& s = d.state();
    // Cleared on each turn, so counts left from an earlier preparation can't make the check pass.
    s.overview = {};
    s.screen = screen;
    prepare_screen(s);
    EXPECT_EQ(s.overview.family_totals_ready, screen == Screen::Overview);
    EXPECT_EQ(s.overview.family_totals, screen == Screen::Overview ? expected : std::vector<std::uint32_t>{});
  }
  // An unlikely number replaces the real counts. If the page counted again while drawing, no text
  // would end in it.
  d.state().overview.family_totals.assign(expected.size(), 98765);
  d.pass(1);
  const auto shown = std::count_if(d.shapes().begin(), d.shapes().end(), [](const Shape& sh) {
    return sh.text.ends_with(" / 98765");
  });
  EXPECT_EQ(static_cast<std::size_t>(shown), expected.size()) << "the card shows the counts made before its pass";
}

TEST(Overview, NoCallsInTheLastDay) {
  UiDriver d(overview_options());
  d.start();
  // The day count includes this call but the buckets don't, so the message has to follow the bars
  // and not the tile's figure.
  d.state().workspace.mcpCallTimes = {d.clock().wall + 5};  // only in the future
  d.pass(2);
  EXPECT_TRUE(d.find_text("No agent calls in the last 24 hours"));
  const auto bars = pulse_bars(d);
  ASSERT_EQ(bars.size(), 24u);
  for (const Shape* b : bars) EXPECT_TRUE(near(b->rect.height(), 1.5f));
}

TEST(Overview, ChecklistStates) {
  UiDriver d(overview_options());
  d.start();
  AppState& s = d.state();
  s.workspace.installed.clear();
  // A call is present on purpose: with nothing installed, the first step must still win over the
  // later ones.
  s.workspace.mcpCallTimes = {d.clock().wall};
  d.pass(2);
  EXPECT_TRUE(d.find_text("Choose the first cell"));
  d.click_text("Open the Skill Hub");
  EXPECT_EQ(s.screen, Screen::SkillHub);

  s.screen = Screen::Overview;
  s.workspace.installed = {{s.catalogue.cells[0].id, 1}};
  s.workspace.mcpCallTimes.clear();
  d.pass(2);
  EXPECT_TRUE(d.find_text("Connect an agent"));
  EXPECT_TRUE(d.find_text("Open Connect"));

  // The call a day ahead is counted too, hence "3 tool calls" in the text below.
  s.workspace.mcpCallTimes = {d.clock().wall, d.clock().wall - 5, d.clock().wall + kDay};
  d.pass(2);
  EXPECT_TRUE(d.find_text("Next moves"));
  EXPECT_TRUE(d.find_text("3 tool calls in the last day. Keep the active set small enough that every cell earns its place."));
  EXPECT_TRUE(d.find_text("Workbench"));
}

TEST(Overview, LinkedControlPlaneFromControlJson) {
  UiDriver d(overview_options());
  Control c = default_control();
  c.account.linked = true;
  c.account.lastSync = 0;
  c.account.projectName = "";
  c.contract.frontend = "React";
  c.contract.database = "Postgres";
  c.contract.accounts = "Email links";
  c.contract.billing = "Not decided yet";
  // The file has to be in the data folder before start, which is when this test expects it to be
  // read.
  ASSERT_TRUE(write_control_file(d.folder(), c).ok());
  d.start().pass(2);
  EXPECT_TRUE(d.find_text(letter_spaced("control plane \xC2\xB7 linked")));
  EXPECT_TRUE(d.find_text("60%  \xC2\xB7  five decisions recorded"));
  EXPECT_TRUE(d.find_text("0  \xC2\xB7  nothing is waiting"));
  // A sync time of zero means never synced and an empty name means no project, so a dash and the
  // fallback caption appear.
  EXPECT_TRUE(d.find_text("\xE2\x80\x94  \xC2\xB7  no project selected"));
  EXPECT_FALSE(d.find_text("Review approvals"));
  d.click_text("Pipelines");
  EXPECT_EQ(d.state().screen, Screen::Pipelines);
}

TEST(Overview, UnlinkedOpensTheWebsite) {
  UiDriver d(overview_options());
  d.start().pass(2);
  EXPECT_TRUE(d.find_text(letter_spaced("control plane \xC2\xB7 optional")));
  d.click_text("Open the website");
  ASSERT_FALSE(d.host().commands.empty());
  const auto opened = std::find_if(d.host().commands.begin(), d.host().commands.end(),
                                   [](const HostCommand& c) { return c.kind == HostCommand::Kind::OpenUrl; });
  ASSERT_NE(opened, d.host().commands.end());
  EXPECT_NE(opened->text.find(".example"), std::string::npos);
  EXPECT_EQ(d.state().screen, Screen::Overview);

  // The opener fails after the click: its failure shows under the button, and the next click
  // takes it away while that opener is asked again.
  d.host().open_failures.push_back("Could not open the site: no program to open web addresses was found.");
  d.pass();
  const Shape* failure = d.find_text("Could not open the site: no program to open web addresses was found.");
  ASSERT_NE(failure, nullptr);
  const Shape* button = d.find_text("Open the website");
  ASSERT_NE(button, nullptr);
  // The vertical axis grows downwards, so a larger y0 means the message lies below the button.
  EXPECT_GT(failure->rect.y0, button->rect.y1);
  d.click_text("Open the website");
  EXPECT_EQ(d.find_text("Could not open the site: no program to open web addresses was found."), nullptr);
}

// The page in a region of an exact width.
DriverOptions overview_at(float width) {
  DriverOptions o = overview_options();
  // Wider than either tested region, so that the region alone decides the layout.
  o.size = {1600, 3200};
  o.draw = [width](AppState& s, Ui& ui) {
    Ui region = ui.child(Rect{ui.max_rect().x0, ui.cursor().y, ui.max_rect().x0 + width, ui.max_rect().y1});
    overview_screen(s, region);
  };
  return o;
}

TEST(OverviewWidth, WideAt981NarrowAt980) {
  for (float width : {981.0f, 980.0f}) {
    UiDriver d(overview_at(width));
    d.pass(2);
    // The switch is strict: exactly 980 is still narrow.
    const bool wide = width > 980;
    const Shape* installed = d.find_text(letter_spaced("installed"));
    const Shape* calls = d.find_text(letter_spaced("24h agent calls"));
    ASSERT_TRUE(installed && calls);
    // Equal top edges mean the two tiles share a row; in the narrow layout the calls tile moves to
    // another one.
    EXPECT_EQ(calls->rect.y0 == installed->rect.y0, wide) << width;
    const Shape* start = d.find_text(letter_spaced("start here"));
    const Shape* coverage = d.find_text(letter_spaced("family coverage"));
    ASSERT_TRUE(start && coverage);
    EXPECT_EQ(coverage->rect.y0 == start->rect.y0, wide) << width;
    // One thin bar per pack kept.
    std::size_t kept = 0;
    for (const Shape& s : d.shapes()) {
      kept += s.kind == ShapeKind::Rect && near(s.rect.height(), 2) && s.color == palette_color(Slot::Surface3);
    }
    // The wide layout offers three packs and the narrow one two, counted by their bar tracks of
    // height 2.
    EXPECT_EQ(kept, wide ? 3u : 2u) << width;
  }
}

}  // namespace
}  // namespace orv::testing
