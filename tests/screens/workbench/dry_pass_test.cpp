/*
 * Checks the dry pass from its parts up to the saved workspace: the lines made for a cell, the
 * duration, the run id, the recorded run, and two runs carried through a merging save. Time comes
 * in through a pair of clock functions, so ids and durations are exact numbers here.
 * perform_dry_pass looks the cell up and, when it is found, returns the lines and adds a run to
 * the workspace. The last test then saves that workspace against a clone taken right after
 * loading.
 */
#include "screens/workbench/dry_pass.hpp"

#include <gtest/gtest.h>

#include "../../catalog/catalogue_fixture.hpp"
#include "../../support/temp_folder.hpp"
#include "store/load.hpp"
#include "store/merge.hpp"
#include "store/save.hpp"

namespace orv::screens {
namespace {

using orv::testing::catalogue_of;
using orv::testing::cell;
using orv::testing::Json;

// A wall clock that stands still and a monotonic clock that steps by a fixed amount per read.
struct SteppedClock {
  std::int64_t wall = 1'700'000'000'000;
  std::int64_t mono = 5'000'000'000;
  std::int64_t mono_step = 0;
  // Both functions hold a pointer to this object, so it has to outlive the clock it hands out. The
  // step is added before the value is returned, so two reads in a row differ by exactly mono_step.
  DryPassClock clock() {
    return {[this] { return wall; }, [this] { return mono += mono_step; }};
  }
};

CellCatalogue two_cells() {
  return catalogue_of({cell("c.lint", "Lint", {{"tagline", "Finds faults"}, {"capabilities", {"a", "b", "c"}}}),
                       cell("c.bare", "Bare")});
}

TEST(DryPass, LinesOfACell) {
  auto catalogue = two_cells();
  const auto lines = dry_pass_lines(*find_cell(catalogue, "c.lint"));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Lint · Finds faults");
  EXPECT_EQ(lines[1], "Plan: 3 capabilities, 7 doctrine rules applied.");
  EXPECT_EQ(lines[2], "01 orient — Read the task and restate every clause of it");
  EXPECT_EQ(lines[6], "05 close — State what is done, what is open and what is blocked, with evidence");
  EXPECT_EQ(lines[7], "No model ran. No tokens were spent.");

  const auto bare = dry_pass_lines(*find_cell(catalogue, "c.bare"));
  // A cell without a tagline keeps the separator and its trailing space.
  EXPECT_EQ(bare[0], "Bare · ");
  EXPECT_EQ(bare[1], "Plan: 0 capabilities, 7 doctrine rules applied.");
}

TEST(DryPass, RecordsOneTrimmedRun) {
  auto catalogue = two_cells();
  Workspace ws;
  SteppedClock clock;
  clock.mono_step = 2'600'000;  // 2.6 ms between the two reads: whole milliseconds are kept
  auto lines = perform_dry_pass(ws, catalogue, "c.lint", "  two words  ", clock.clock());
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(ws.runs.size(), 1u);
  const orv::Run& run = ws.runs[0];
  EXPECT_EQ(run.id, "run_1700000000000");
  EXPECT_EQ(run.skillId, "c.lint");
  EXPECT_EQ(run.skillName, "Lint");
  EXPECT_EQ(run.prompt, "two words");
  EXPECT_EQ(run.status, "success");
  EXPECT_EQ(run.durationMs, 2u);
  EXPECT_EQ(run.tokens, std::nullopt);
  EXPECT_EQ(run.completion, 100u);
  EXPECT_EQ(run.createdAt, 1'700'000'000'000);
  EXPECT_EQ(run.source, "workspace");
}

TEST(DryPass, UnknownCellChangesNothing) {
  auto catalogue = two_cells();
  Workspace ws;
  SteppedClock clock;
  EXPECT_FALSE(perform_dry_pass(ws, catalogue, "c.gone", "task", clock.clock()).has_value());
  EXPECT_TRUE(ws.runs.empty());
}

// Nanoseconds are cut down to whole milliseconds and then raised to at least 1: 3,999,999 gives 3,
// while 999,999 gives 0 and so becomes 1. An end before the start also gives 1, not a huge
// unsigned value.
TEST(DryPass, DurationIsAtLeastOneMillisecond) {
  EXPECT_EQ(dry_pass_duration_ms(100, 100), 1u);
  EXPECT_EQ(dry_pass_duration_ms(100, 50), 1u);  // a clock that went back
  EXPECT_EQ(dry_pass_duration_ms(0, 999'999), 1u);
  EXPECT_EQ(dry_pass_duration_ms(0, 3'999'999), 3u);
}

TEST(DryPass, RunIdsStayDistinctWithinOneMillisecond) {
  std::vector<orv::Run> runs;
  // Each run is stored before the next id is asked for, because free_run_id judges by the ids
  // already in the list.
  auto add = [&](std::int64_t ms) {
    orv::Run r;
    r.id = free_run_id(runs, ms);
    runs.push_back(r);
    return r.id;
  };
  EXPECT_EQ(add(42), "run_42");
  EXPECT_EQ(add(42), "run_42-2");
  EXPECT_EQ(add(42), "run_42-3");
  EXPECT_EQ(add(43), "run_43");
  // A clock before 1970 reads 0 on every pass.
  EXPECT_EQ(add(0), "run_0");
  EXPECT_EQ(add(0), "run_0-2");
  // A gap left by a removed run is taken again.
  runs.erase(runs.begin() + 1);
  // run_42 and run_42-3 are still present, so the lowest free suffix is 2.
  EXPECT_EQ(add(42), "run_42-2");
}

TEST(DryPass, TwoPassesInOneMillisecondBothSurviveASave) {
  orv::testing::TempFolder folder;
  WorkspaceStore store{folder.path(), {}};
  auto catalogue = two_cells();
  Workspace ws = load_workspace(store);
  // The later save compares against this clone to tell its own changes from the other writer's, so
  // it is taken before a pass is run.
  Workspace base = clone_workspace(ws);
  const std::size_t before = ws.runs.size();

  // With a step of 0 and a fixed wall time, both passes ask for the same id.
  SteppedClock clock;
  ASSERT_TRUE(perform_dry_pass(ws, catalogue, "c.lint", "first", clock.clock()));
  ASSERT_TRUE(perform_dry_pass(ws, catalogue, "c.bare", "second", clock.clock()));

  // Another writer saves meanwhile, so this save has to merge, and the merge keys runs by id.
  {
    WorkspaceStore other_store{folder.path(), {}};
    Workspace other = load_workspace(other_store);
    Workspace other_base = clone_workspace(other);
    other.name = "renamed elsewhere";
    ASSERT_TRUE(save_workspace(other_store, other, other_base).written);
  }
  auto outcome = save_workspace(store, ws, base);
  ASSERT_TRUE(outcome.written) << outcome.error;

  // Read back through a separate store, so the checks see what is on disk and not what ws holds in
  // memory.
  WorkspaceStore reread_store{folder.path(), {}};
  Workspace reread = load_workspace(reread_store);
  ASSERT_EQ(reread.runs.size(), before + 2);
  EXPECT_EQ(reread.runs[before].prompt, "first");
  EXPECT_EQ(reread.runs[before + 1].prompt, "second");
  EXPECT_EQ(reread.runs[before].id, "run_1700000000000");
  EXPECT_EQ(reread.runs[before + 1].id, "run_1700000000000-2");
}

}  // namespace
}  // namespace orv::screens
