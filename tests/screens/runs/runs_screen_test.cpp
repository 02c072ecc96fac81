/*
 * Runs the whole window without a display and checks what the Runs screen draws and where a click
 * on it leads. Each test starts the driver on that screen, puts its rows straight into the
 * application state where the seeded ones are not enough, and lets passes draw them. Results are
 * read back from the drawn texts, and for navigation from the state.
 */
#include <gtest/gtest.h>

#include "../screen_driver.hpp"
#include "shell/app_state.hpp"

namespace orv::testing {
namespace {

DriverOptions runs_options() {
  DriverOptions o;
  o.start = Screen::Runs;
  o.size = {1440, 2600};
  return o;
}

// The figure texts of the tiles: the only 27-point texts on the screen.
std::vector<std::string> tile_figures(const UiDriver& d) {
  std::vector<std::string> out;
  for (const Shape& s : d.shapes()) {
    // Height stands in for font size. The figures come out in paint order, which the tests rely
    // on: runs, succeeded, failed, wall clock.
    if (s.kind == ShapeKind::Text && s.rect.height() > 25) out.push_back(s.text);
  }
  return out;
}

// The source "workbench" is what makes the row count as the user's own.
orv::Run own(std::string id, std::uint64_t ms, std::string status = "success") {
  orv::Run r;
  r.id = std::move(id);
  r.skillName = "Cell " + r.id;
  r.prompt = "prompt";
  r.status = std::move(status);
  r.durationMs = ms;
  r.createdAt = 1'700'000'000'000;
  r.source = "workbench";
  return r;
}

TEST(RunsScreen, SeededWorkspaceHasOnlySampleRows) {
  UiDriver d(runs_options());
  d.pass(2);
  EXPECT_EQ(tile_figures(d), (std::vector<std::string>{"0", "0", "0", "\xE2\x80\x94"}));
  EXPECT_TRUE(d.find_text("No runs of your own"));
  // The caption sits 74 below a tile's top, past the 70-high region it is drawn in: unclipped.
  const Shape* caption = d.find_text("sample rows excluded");
  ASSERT_TRUE(caption);
  EXPECT_GE(caption->clip.y1, caption->rect.y1);
  // Each sample row shows one of these two words as a text of its own, so the sum counts the rows.
  EXPECT_EQ(count_text(d, "success") + count_text(d, "failed"), 8u) << "eight sample rows";
  EXPECT_TRUE(d.find_text("No pipeline runs yet. Open Pipelines, pick one and choose Run pipeline."));
  EXPECT_TRUE(d.font_misses().empty());
}

TEST(RunsScreen, WallClockSums) {
  struct Case {
    std::vector<std::uint64_t> durations;
    const char* want;
  };
  const Case cases[] = {{{500, 499}, "999ms"}, {{1000, 500}, "1.50s"}, {{0, 0}, "0ms"}};
  for (const Case& c : cases) {
    UiDriver d(runs_options());
    d.start();
    for (std::size_t i = 0; i < c.durations.size(); ++i) {
      // The first run succeeds and the second fails, giving one of each, and the failed one still
      // adds its time: 500 and 499 make 999ms. The seeded sample rows are present too and must not
      // change the figures.
      d.state().workspace.runs.push_back(own(std::to_string(i), c.durations[i], i ? "failed" : "success"));
    }
    d.pass(2);
    EXPECT_EQ(tile_figures(d), (std::vector<std::string>{"2", "1", "1", c.want}));
    EXPECT_FALSE(d.find_text("No runs of your own"));
  }
}

TEST(RunsScreen, PipelineRunsListTwentyFiveAndOpenPipelines) {
  UiDriver d(runs_options());
  d.start();
  // Thirty runs go in and 25 are listed. They carry no creation time, hence the dash in the line.
  for (int i = 0; i < 30; ++i) {
    PipelineRun r;
    r.id = "run-" + std::to_string(i);
    r.pipelineName = "Nightly";  // identical lines: each must act on its own run
    r.status = "waiting_approval";
    r.trigger = "manual";
    r.steps.resize(2);
    d.state().control.runs.push_back(r);
  }
  d.pass(2);
  const std::string line = "Nightly  \xC2\xB7  waiting approval  \xC2\xB7  \xE2\x80\x94";
  const auto lines = all_texts(d, line);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(count_text(d, "manual \xC2\xB7 2 steps"), 25u);

  // The fourth line must open run-3, which shows that the list keeps the stored order and that
  // equal labels do not share a click.
  d.click(lines[3]->rect.center()).pointer_away();
  ASSERT_TRUE(d.state().pipelines.selected_run);
  EXPECT_EQ(*d.state().pipelines.selected_run, "run-3");
  EXPECT_EQ(d.state().screen, Screen::Pipelines);
  // The bracket key steps back through the screen history, so opening a run must have recorded the
  // move.
  d.type("[");
  EXPECT_EQ(d.state().screen, Screen::Runs);
}

}  // namespace
}  // namespace orv::testing
