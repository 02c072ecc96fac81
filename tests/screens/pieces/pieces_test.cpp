/*
 * Checks the text, number and ordering rules behind the small screen pieces by calling them
 * directly, with no window. The string and number rules run through tables of input and expected
 * output, so a new edge case is a new row. The run tests build rows with run() and compare them
 * through ids(), which reduces a list to its order. One test feeds the result of a real workspace
 * merge into the same selection, because a merge stores runs in a different order from plain
 * appending.
 */
#include "screens/pieces/pieces.hpp"
#include "screens/pieces/text_rules.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "store/merge.hpp"

namespace orv::screens {
namespace {

// The ellipsis counts toward the limit: "abcdef" at 5 becomes four letters plus the ellipsis. A
// non-empty text still yields the ellipsis at a limit of 0, while an empty one stays empty.
TEST(TruncateChars, CutsByCharactersAndDropsBlanksBeforeTheEllipsis) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string want;
  };
  // The ellipsis is one character of three UTF-8 bytes, so comparing byte lengths with max would
  // give wrong expectations.
  const std::string e = "\xE2\x80\xA6";
  const std::string five_wide = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";  // five euro signs
  const Case cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdef", 5, "abcd" + e},
      {"ab  cdef", 5, "ab" + e},
      {"abc   ", 6, "abc   "},        // trailing blanks kept when nothing is cut
      {"abcdef", 0, e},
      {"abcdef", 1, e},
      {"a", 0, e},
      {"", 0, ""},
      {"", 1, ""},
      {"", 40, ""},
      {five_wide, 5, five_wide},       // three bytes each, still five characters
      {five_wide, 4, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" + e},
      {"a\xE3\x80\x80\xE3\x80\x80" "bcd", 4, "a" + e},  // ideographic spaces are white space too
      {"abcdef\xE2\x82\xAC", 5, "abcd" + e},      // what lies past the cut is not read
      {"abcd\xE2\x82\xAC", 5, "abcd\xE2\x82\xAC"},  // a wide character where the cut would fall
      {"abcd \xE2\x82\xAC\xE2\x82\xAC", 5, "abcd" + e},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate_chars(c.text, c.max), c.want) << c.text << " / " << c.max;
  }
}

// The unit changes at exactly 1000 ms, and there is no minutes form: 61010 ms reads 61.01s.
TEST(DurationText, MillisecondsBelowASecondThenTwoDecimals) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0ms"}, {999, "999ms"}, {1000, "1.00s"}, {1234, "1.23s"}, {1500, "1.50s"}, {61'010, "61.01s"}};
  for (auto [ms, want] : cases) EXPECT_EQ(duration_text(ms), want) << ms;
}

TEST(ProgressBar, FillIsHeldToTheTrackAndNaNIsEmpty) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // On a track 200 wide, 0.001 gives 0.2 and 1.5 is held to 200. NaN needs its own row because it
  // compares false with both ends of a range.
  const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {-0.5f, 0.0f}, {0.001f, 0.2f}, {0.5f, 100.0f},
                                           {1.5f, 200.0f}, {nan, 0.0f}};
  for (auto [fraction, want] : cases) EXPECT_FLOAT_EQ(progress_fill_width(fraction, 200.0f), want) << fraction;
  EXPECT_FALSE(progress_fill_width(0.001f, 200.0f) > 0.5f);  // too thin to paint
  // The radius is half the height with the fraction dropped, so 3 gives 1. Half of 1000 would be
  // 500, which is held to 255, and NaN gives 0.
  EXPECT_EQ(progress_corner_radius(3), 1);
  EXPECT_EQ(progress_corner_radius(6), 3);
  EXPECT_EQ(progress_corner_radius(2), 1);
  EXPECT_EQ(progress_corner_radius(1000), 255);
  EXPECT_EQ(progress_corner_radius(nan), 0);
}

TEST(RunsTable, PromptWidthAndWhenColumn) {
  // The character count grows with the width but never drops below 12, which is also the answer
  // for a width of 0 or NaN.
  EXPECT_EQ(run_prompt_chars(1000), 56u);
  EXPECT_EQ(run_prompt_chars(300), 17u);
  EXPECT_EQ(run_prompt_chars(200), 12u);
  EXPECT_EQ(run_prompt_chars(0), 12u);
  EXPECT_EQ(run_prompt_chars(std::numeric_limits<float>::quiet_NaN()), 12u);

  const std::int64_t t = 1'709'164'800'000;  // 2024-02-29 00:00 UTC
  // Midnight UTC is shown as 08:00 because the text is in GMT+8. The zone suffix needs a width of
  // at least 900; 899.9 already drops it.
  EXPECT_EQ(run_when_text(t, 900), "2024-02-29 08:00 (GMT+8)");
  EXPECT_EQ(run_when_text(t, 899.9f), "2024-02-29 08:00");
  // A time of zero or below counts as unset and shows an em dash, whatever the width.
  EXPECT_EQ(run_when_text(0, 1200), "\xE2\x80\x94");
  EXPECT_EQ(run_when_text(-5, 300), "\xE2\x80\x94");
}

// The default source is one that the selection keeps, so only rows meant to be skipped name
// another.
Run run(std::string id, std::int64_t at, std::string source = "workbench") {
  Run r;
  r.id = std::move(id);
  r.createdAt = at;
  r.source = std::move(source);
  return r;
}

std::vector<std::string> ids(const std::vector<Run>& runs) {
  std::vector<std::string> out;
  for (const Run& r : runs) out.push_back(r.id);
  return out;
}

TEST(OwnRuns, NewestFirstByTimeSkippingSampleRows) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<orv::Run> runs;
    std::size_t n;
    V want;
  };
  // Both storage orders must give the same answer, so the selection cannot simply read the list
  // backwards. Sources are compared whole and by case: "Sample" and "seeds" stay, "sample" and
  // "seed" go.
  const Case cases[] = {
      {"appended in time order", {run("a", 1), run("b", 2), run("c", 3)}, 4, V{"c", "b", "a"}},
      {"stored newest first, as a merge leaves them", {run("c", 3), run("b", 2), run("a", 1)}, 4, V{"c", "b", "a"}},
      {"equal times: the later appended first", {run("a", 5), run("b", 5), run("c", 5)}, 4, V{"c", "b", "a"}},
      {"sample and seed skipped, case matters",
       {run("s", 9, "sample"), run("x", 8, "seed"), run("S", 7, "Sample"), run("y", 6, "seeds")}, 4, V{"S", "y"}},
      {"n caps the copies", {run("a", 1), run("b", 2), run("c", 3), run("d", 4), run("e", 5)}, 4,
       V{"e", "d", "c", "b"}},
      {"n of 0", {run("a", 1)}, 0, V{}},
      {"nothing of one's own", {run("s", 1, "sample")}, 4, V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(own_runs_newest_first(c.runs, c.n)), c.want) << c.what;
}

TEST(OwnRuns, StayNewestFirstAfterAMergingSave) {
  // Another writer recorded a run after this window's base; the merge re-sorts every run.
  Workspace base;
  // Both sides start from this run, so the merge sees "theirs" and "mine" as separate additions.
  base.runs = {run("old", 100)};
  Workspace disk = base;
  disk.runs.push_back(run("theirs", 300));
  Workspace mine = base;
  mine.runs.push_back(run("mine", 200));
  mine.runs.push_back(run("seed", 400, "seed"));
  const Workspace merged = merge_workspaces(base, disk, mine).merged;
  ASSERT_EQ(ids(merged.runs).front(), "seed");  // the merge stores newest first
  EXPECT_EQ(ids(own_runs_newest_first(merged.runs, 4)), (std::vector<std::string>{"theirs", "mine", "old"}));
}

TEST(SortCellsByName, ByteOrderStable) {
  // Rows 2 and 4 share a name, so their order in the result shows whether the sort is stable.
  std::vector<CellRow> rows = {{"1", "beta"}, {"2", "alpha"}, {"3", "Alpha"}, {"4", "alpha"}, {"5", "al"},
                               {"6", "\xC3\xA9t\xC3\xA9"}, {"7", "zeta"}};
  sort_cells_by_name(rows);
  std::vector<std::string> order;
  for (const auto& r : rows) order.push_back(r.id);
  // Upper case first, a prefix before the longer name, equal names in their order, and a
  // non-ASCII first byte after every ASCII one.
  EXPECT_EQ(order, (std::vector<std::string>{"3", "5", "2", "4", "1", "7", "6"}));
}

}  // namespace
}  // namespace orv::screens
