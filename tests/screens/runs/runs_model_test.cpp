/*
 * Checks the figures and texts that the runs screen is built from, without drawing anything. Plain
 * Run values go through summarize_runs, which splits them into own and sample rows, and
 * wall_clock_text then turns the summed time of the own rows into words. Pipeline runs are tested
 * apart from these, through their one-line text and their detail text.
 */
#include "screens/runs/runs_model.hpp"

#include <gtest/gtest.h>

namespace orv::screens {
namespace {

Run run(std::string id, std::int64_t at, std::string source, std::string status = "success",
        std::uint64_t ms = 0) {
  Run r;
  r.id = std::move(id);
  r.createdAt = at;
  r.source = std::move(source);
  r.status = std::move(status);
  r.durationMs = ms;
  return r;
}

std::vector<std::string> run_ids(const std::vector<Run>& runs) {
  std::vector<std::string> out;
  for (const Run& r : runs) out.push_back(r.id);
  return out;
}

TEST(RunsSummary, SplitsOwnFromSampleAndCountsOnlyOwn) {
  // The source is matched by case, so "Sample" on b makes it an own run. Both lists are newest
  // first. The wall clock adds 400, 500 and 99 to 999ms, including the failed run and the one with
  // the unknown status, but no sample time.
  const std::vector<orv::Run> runs = {
      run("seed1", 50, "seed", "success", 5000), run("a", 10, "workbench", "success", 400),
      run("b", 30, "Sample", "failed", 500),     run("c", 30, "workbench", "Success", 99),
      run("s1", 70, "sample", "failed", 9000),
  };
  const RunsSummary s = summarize_runs(runs);
  EXPECT_EQ(run_ids(s.own), (std::vector<std::string>{"b", "c", "a"}));  // equal times keep stored order
  EXPECT_EQ(run_ids(s.sample), (std::vector<std::string>{"s1", "seed1"}));
  EXPECT_EQ(s.succeeded, 1u);  // "Success" is neither
  EXPECT_EQ(s.failed, 1u);
  EXPECT_EQ(wall_clock_text(s), "999ms");
}

TEST(RunsSummary, WallClockText) {
  struct Case {
    std::vector<orv::Run> runs;
    const char* want;
  };
  // A dash means there are no own runs, which differs from own runs that took 0ms. In the last
  // case the sum would wrap to 9, so it stays at the maximum.
  const Case cases[] = {
      {{}, "\xE2\x80\x94"},
      {{run("s", 1, "seed", "success", 700)}, "\xE2\x80\x94"},
      {{run("a", 1, "x", "success", 0), run("b", 2, "x", "success", 0)}, "0ms"},
      {{run("a", 1, "x", "success", 1000), run("b", 2, "x", "success", 500)}, "1.50s"},
      {{run("a", 1, "x", "success", ~std::uint64_t{0}), run("b", 2, "x", "success", 10)}, nullptr},
  };
  for (const Case& c : cases) {
    const RunsSummary s = summarize_runs(c.runs);
    if (c.want) {
      EXPECT_EQ(wall_clock_text(s), c.want);
    } else {
      EXPECT_EQ(s.wall_ms, ~std::uint64_t{0}) << "the sum is held, not wrapped";
    }
  }
}

TEST(PipelineRunText, LineAndDetail) {
  PipelineRun r;
  r.pipelineName = "Release";
  r.status = "waiting_approval";
  r.trigger = "manual";
  // A creation time of 0 counts as unknown and prints as a dash.
  r.createdAt = 0;
  r.steps.resize(3);
  EXPECT_EQ(pipeline_run_line(r), "Release  \xC2\xB7  waiting approval  \xC2\xB7  \xE2\x80\x94");
  EXPECT_EQ(pipeline_run_detail(r), "manual \xC2\xB7 3 steps");
  r.error = "review timed out";
  EXPECT_EQ(pipeline_run_detail(r), "manual \xC2\xB7 3 steps \xC2\xB7 review timed out");
}

}  // namespace
}  // namespace orv::screens
