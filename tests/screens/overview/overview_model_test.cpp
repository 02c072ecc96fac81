/*
 * Checks the plain calculations behind the overview page without opening a window: hourly call
 * buckets, bar heights, the checklist state, headline figures, family counts, coverage,
 * constellation dots, pack ranking and recent runs. The tests build a small Workspace, Control or
 * catalogue by hand, call a model function and compare the whole result, mostly as exact strings
 * or vectors. Times are passed in as arguments, so results don't depend on the machine's clock.
 * One test runs on the real catalogue instead and recounts everything with simple loops to
 * compare.
 */
#include "screens/overview/overview_model.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "catalog/catalogue_fixture.hpp"
#include "screens/real_catalogue.hpp"

namespace orv::screens {
namespace {

using testing::cell;
using testing::Json;

// A fixed "now" in milliseconds, so that ages one millisecond either side of a boundary can be
// written exactly.
constexpr std::int64_t kNow = 1'750'000'000'000;

// The day count and the buckets use different windows. The count takes a call exactly one day old
// and calls in the future, while the buckets take only ages from zero up to just under a day.
// Bucket 23 is the latest hour: an age of 30 minutes lands there, one full hour lands in 22, and a
// day less one millisecond lands in 0.
TEST(AgentPulse, BucketsAndTheDayCount) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> times;
    std::size_t calls;
    std::array<std::uint32_t, 24> buckets;
  };
  // Builds the expected array with one filled bucket, so a call that also leaked into a
  // neighbouring hour would fail the comparison.
  auto only = [](std::size_t i, std::uint32_t n) {
    std::array<std::uint32_t, 24> b{};
    b[i] = n;
    return b;
  };
  const Case cases[] = {
      {"none", {}, 0, {}},
      {"30 minutes old", {kNow - 30 * 60'000}, 1, only(23, 1)},
      {"just now", {kNow}, 1, only(23, 1)},
      {"one hour old starts bucket 22", {kNow - kHourMs}, 1, only(22, 1)},
      {"a moment under a day", {kNow - kDayMs + 1}, 1, only(0, 1)},
      {"exactly a day: counted, in no bucket", {kNow - kDayMs}, 1, {}},
      {"older than a day", {kNow - kDayMs - 1}, 0, {}},
      {"in the future: counted, in no bucket", {kNow + 5, kNow + kDayMs * 3}, 2, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calls_in_last_day(c.times, kNow), c.calls) << c.what;
    EXPECT_EQ(pulse_buckets(c.times, kNow), c.buckets) << c.what;
  }
  // The tallest bar is 2 less than the chart's height, so 1 of 1 at 58 gives 56 and 20 of 40 gives
  // 28. 1 of 40 would be 1.4 and is lifted to the 1.5 minimum, which is also the result when the
  // peak is zero.
  EXPECT_FLOAT_EQ(pulse_bar_height(1, 1, 58), 56);
  EXPECT_FLOAT_EQ(pulse_bar_height(0, 0, 58), 1.5f);
  EXPECT_FLOAT_EQ(pulse_bar_height(1, 40, 58), 1.5f);
  EXPECT_FLOAT_EQ(pulse_bar_height(20, 40, 58), 28);
}

TEST(Checklist, ThreeStates) {
  Workspace w;
  // The installed list is checked before calls: 50 calls change nothing while it is empty.
  EXPECT_EQ(checklist_state(w, 50), Checklist::ChooseFirstCell) << "active presets do not count";
  w.installed = {{"a", 1}};
  EXPECT_EQ(checklist_state(w, 0), Checklist::ConnectAgent);
  EXPECT_EQ(checklist_state(w, 3), Checklist::NextMoves);
}

TEST(ControlPlaneFigures, LinkedFixture) {
  Control c;
  c.account.linked = true;
  c.contract.frontend = "React";
  c.contract.database = "Postgres";
  c.contract.accounts = "email links";
  // An undecided answer doesn't count as settled, so the figure is three of five, 60%.
  c.contract.billing = "not decided yet";
  c.integrations = {Integration{}, Integration{}};
  c.integrations[0].status = "connected";
  // The status match is case-sensitive: of these two integrations only the lower-case one counts,
  // which gives "1".
  c.integrations[1].status = "Connected";
  c.approvals.resize(1);
  c.approvals[0].status = "approved";
  const auto f = control_plane_figures(c);
  EXPECT_EQ(f[0], (Figure{"contract", "60%", "five decisions recorded"}));
  EXPECT_EQ(f[1], (Figure{"integrations", "1", "connected with reviewed scopes"}));
  EXPECT_EQ(f[2], (Figure{"approvals", "0", "nothing is waiting"}));
  EXPECT_EQ(f[3], (Figure{"last sync", "\xE2\x80\x94", "no project selected"}));

  c.approvals[0].status = "pending";
  c.account.projectName = "Atlas";
  // Midnight UTC on 29 February 2024, shown as 08:00 because the text is in GMT+8.
  c.account.lastSync = 1'709'164'800'000;
  const auto g = control_plane_figures(c);
  EXPECT_EQ(g[2], (Figure{"approvals", "1", "production is paused"}));
  EXPECT_EQ(g[3], (Figure{"last sync", "2024-02-29 08:00 (GMT+8)", "Atlas"}));
}

// A catalogue with two families: e1 and e2 fall in the first, d1 in the second. x1 names a
// category that is no family, so it must stay out of both counts.
class Families : public ::testing::Test {
 protected:
  CellCatalogue cat = testing::catalogue_of(
      {cell("e1", "e1"), cell("e2", "e2"), cell("d1", "d1", {{"category", "design"}}),
       cell("x1", "x1", {{"category", "elsewhere"}})},
      {"e1"});
};

TEST_F(Families, TotalsOnceInstalledPerPass) {
  EXPECT_EQ(family_totals(cat), (std::vector<std::uint32_t>{2, 1}));
  Workspace w;
  EXPECT_EQ(installed_per_family(cat, w), (std::vector<std::uint32_t>{0, 0}));
  // Rows are counted, not distinct cells: e2 appears twice and gives the first family 2. The rows
  // for x1 and the unknown id add nothing.
  w.installed = {{"e2", 1}, {"d1", 1}, {"e2", 2}, {"x1", 1}, {"unknown", 1}};
  EXPECT_EQ(installed_per_family(cat, w), (std::vector<std::uint32_t>{2, 1}));
}

// The counts kept and swept must equal the plain per-family scans over the whole catalogue.
TEST(FamilyCounts, SameAsScanningEveryFamily) {
  const CellCatalogue& cat = testing::real_catalogue();
  Workspace w;
  // Takes every 97th cell, which spreads the sample over the catalogue; the repeated row and the
  // unknown id added below cover the edge cases.
  for (std::size_t k = 0; k < cat.cells.size(); k += 97) w.installed.push_back({cat.cells[k].id, 1});
  w.installed.push_back(w.installed.front());
  w.installed.push_back({"not-a-cell", 1});
  const auto totals = family_totals(cat);
  const auto installed = installed_per_family(cat, w);
  ASSERT_EQ(totals.size(), cat.families.size());
  std::uint64_t sum = 0;
  for (std::size_t f = 0; f < cat.families.size(); ++f) {
    std::uint32_t t = 0, n = 0;
    for (const Cell& c : cat.cells) t += c.category == cat.families[f].key;
    for (const Install& i : w.installed) {
      const Cell* c = find_cell(cat, i.skillId);
      // An unknown id yields a null cell, so the pointer is tested before its category is read.
      n += c && c->category == cat.families[f].key;
    }
    EXPECT_EQ(totals[f], t) << cat.families[f].key;
    EXPECT_EQ(installed[f], n) << cat.families[f].key;
    sum += t;
  }
  // Without this, a catalogue whose cells matched no family would pass with zeros on both sides.
  EXPECT_GT(sum, 0u);
}

TEST_F(Families, OverviewFiguresCountRowsAndOwnRuns) {
  Workspace w;
  // The installed figure counts rows even when the catalogue doesn't know the id, so it can exceed
  // the sum of the per-family counts.
  w.installed = {{"unknown", 1}, {"e2", 1}};
  w.mcpCallTimes = {kNow - 10, kNow - kDayMs - 1, kNow + 99};
  w.runs.resize(3);
  w.runs[0].source = "seed";
  // Only "seed" is left out here; "Sample" with a capital still counts as an own run, which makes
  // 2.
  w.runs[1].source = "Sample";
  w.runs[2].source = "workbench";
  const auto f = overview_figures(cat, w, kNow);
  EXPECT_EQ(f[0], (Figure{"installed", "2", "cells selected in this workspace"}));
  EXPECT_EQ(f[1], (Figure{"families", "2", "the catalogue's whole spread"}));
  EXPECT_EQ(f[2], (Figure{"24h agent calls", "2", "recorded MCP tool calls"}));
  EXPECT_EQ(f[3], (Figure{"dry runs", "2", "the workbench's own rows"}));
}

TEST(Coverage, FillAndDots) {
  EXPECT_FLOAT_EQ(coverage_fraction(0, 0), 0);
  EXPECT_FLOAT_EQ(coverage_fraction(0, 400), 0);
  // One of 400 is 0.0025, raised to 0.02 so that a started family still shows a sliver; zero stays
  // at zero.
  EXPECT_FLOAT_EQ(coverage_fraction(1, 400), 0.02f);
  EXPECT_FLOAT_EQ(coverage_fraction(200, 400), 0.5f);

  const Dot empty = constellation_dot(0, 4, 0);
  EXPECT_FLOAT_EQ(empty.radius, 2);
  EXPECT_FLOAT_EQ(empty.dx, 26);
  EXPECT_NEAR(empty.dy, 0, 1e-4);
  const Dot down = constellation_dot(1, 4, 0);  // a quarter turn: below the centre
  EXPECT_NEAR(down.dx, 0, 1e-4);
  // The orbit is flattened vertically: 26 times 0.62 is 16.12.
  EXPECT_NEAR(down.dy, 16.12, 1e-4);
  // Size and distance grow with the square root of the count. For 400 the root is 20, so the
  // radius is 6.4 and the offset 64.
  const Dot big = constellation_dot(0, 1, 400);
  EXPECT_FLOAT_EQ(big.radius, 0.22f * 20 + 2);
  EXPECT_FLOAT_EQ(big.dx, 1.9f * 20 + 26);
}

TEST(PacksNext, MostMissingFirstStable) {
  CellCatalogue cat = testing::catalogue_of({cell("a", "a"), cell("b", "b"), cell("p", "p")}, {"p"});
  // With b installed and the preset p active, c1 and "mine" lack one cell each, c2 lacks two and
  // "empty" lacks none.
  cat.packs = {Pack{"c1", "one missing", "", {"a", "p"}, 0, 0, false},
               Pack{"c2", "two missing", "", {"a", "a", "b"}, 0, 0, false},
               Pack{"empty", "empty", "", {}, 0, 0, false}};
  Workspace w;
  w.installed = {{"b", 1}};
  w.customPacks = {Pack{"mine", "custom, one missing", "", {"a"}, 0, 0, true}};
  const auto three = packs_worth_next(cat, w, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].pack.id, "c2");  // "a" listed twice counts twice
  EXPECT_EQ(three[1].pack.id, "c1");
  EXPECT_EQ(three[2].pack.id, "mine") << "equal keys keep the all-packs order";
  EXPECT_EQ(three[0].active, 1u);
  EXPECT_EQ(three[0].total, 3u);
  EXPECT_EQ(three[1].active, 1u) << "an unmuted preset is selected";
  EXPECT_EQ(packs_worth_next(cat, w, 2).size(), 2u);
}

TEST(RecentRuns, OwnRunsNewestFirstFive) {
  std::vector<orv::Run> runs(8);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].id = std::to_string(i);
    runs[i].createdAt = static_cast<std::int64_t>(i);
    runs[i].source = i < 2 ? "seed" : "workbench";
  }
  // Runs 3 and 4 now tie as the newest and must keep their input order. After them come 7, 6 and
  // 5, and the limit of five is reached.
  runs[3].createdAt = runs[4].createdAt = 100;
  std::vector<std::string> got;
  for (const orv::Run& r : recent_own_runs(runs, 5)) got.push_back(r.id);
  EXPECT_EQ(got, (std::vector<std::string>{"3", "4", "7", "6", "5"}));
}

}  // namespace
}  // namespace orv::screens
