// The Workbench through the headless driver: choosing a cell, writing a prompt, timing passes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../../catalog/catalogue_fixture.hpp"
#include "store/load.hpp"
#include "store/save.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using orv::testing::catalogue_of;
using orv::testing::cell;
using orv::testing::DriverOptions;
using orv::testing::UiDriver;

// The hint shown in the empty prompt field; clicking it is how the tests reach the field.
constexpr std::string_view kHint = "What should this cell reason about?";

// Three installed cells whose names differ only in case and order.
void open_workbench(UiDriver& d) {
  d.start();
  AppState& s = d.state();
  // Listed with beta first, so the sorted row of chips cannot simply come from the catalogue's own
  // order.
  s.catalogue = catalogue_of({cell("c.beta", "beta", {{"tagline", "second letter"}}),
                              cell("c.upper", "Alpha", {{"tagline", "upper case"}, {"capabilities", {"x", "y"}}}),
                              cell("c.lower", "alpha", {{"tagline", "lower case"}})});
  // The last installed id has no cell in the catalogue, so the screen has to pass over it.
  s.workspace.installed = {{"c.beta", 1}, {"c.upper", 2}, {"c.lower", 3}, {"c.not-in-catalogue", 4}};
  navigate(s, Screen::Workbench);
  d.pass();
}

// Parses the file anew at each call, so it shows what has been saved and not what the app holds in
// memory.
nlohmann::json runs_on_disk(const UiDriver& d) { return nlohmann::json::parse(d.read_file("workspace.json"))["runs"]; }

// The field is found by its hint, so the hint has to be on screen: call this while the prompt is
// still empty.
void write_prompt(UiDriver& d, std::string_view text) {
  d.click_text(kHint);
  d.type(text);
}

// Bytes decide the order: 'A' is 0x41 and 'a' is 0x61, so Alpha comes before alpha, and both come
// before beta. The leftmost cell becomes the chosen one just by drawing the screen, without a
// click.
TEST(WorkbenchScreen, ChipsSortByNameBytesAndTheFirstIsChosen) {
  UiDriver d;
  open_workbench(d);
  const Shape* upper = d.find_text("Alpha");
  const Shape* lower = d.find_text("alpha");
  const Shape* beta = d.find_text("beta");
  ASSERT_TRUE(upper && lower && beta);
  EXPECT_LT(upper->rect.x0, lower->rect.x0);
  EXPECT_LT(lower->rect.x0, beta->rect.x0);
  EXPECT_EQ(d.state().workbench.workbench_cell, "c.upper");
  EXPECT_NE(d.find_text("No dry run in this session yet."), nullptr);
  EXPECT_NE(d.find_text("The eight sample rows are excluded here."), nullptr);
  EXPECT_TRUE(d.font_misses().empty());
}

// An installed id without a catalogue cell counts as nothing installed, so no cell is chosen and
// the button is not drawn.
TEST(WorkbenchScreen, NothingInstalledShowsOnlyTheEmptyState) {
  UiDriver d;
  d.start();
  d.state().workspace.installed = {{"c.not-in-catalogue", 1}};
  navigate(d.state(), Screen::Workbench);
  d.pass();
  EXPECT_NE(d.find_text("Nothing is installed"), nullptr);
  EXPECT_EQ(d.find_text("Time a dry pass"), nullptr);
  EXPECT_FALSE(d.state().workbench.workbench_cell.has_value());
}

TEST(WorkbenchScreen, ABlankPromptLeavesTheButtonInert) {
  UiDriver d;
  open_workbench(d);
  // The workspace may already hold runs, so the count is compared with this one instead of with
  // zero.
  const auto before = runs_on_disk(d).size();
  // Clicked here with an empty prompt and below with three spaces. Neither makes a run, though the
  // spaces stay in the state as typed.
  d.click_text("Time a dry pass");
  write_prompt(d, "   ");
  EXPECT_EQ(d.state().workbench.workbench_prompt, "   ");
  d.click_text("Time a dry pass");
  EXPECT_TRUE(d.state().workbench.last_dry_pass.empty());
  EXPECT_EQ(runs_on_disk(d).size(), before);
  EXPECT_NE(d.find_text("No dry run in this session yet."), nullptr);
}

TEST(WorkbenchScreen, ADryPassIsShownRecordedAndSaved) {
  UiDriver d;
  open_workbench(d);
  const auto before = runs_on_disk(d).size();
  write_prompt(d, "  two words  ");
  EXPECT_EQ(d.state().workbench.workbench_prompt, "  two words  ");
  d.click_text("Time a dry pass");

  const auto& lines = d.state().workbench.last_dry_pass;
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Alpha · upper case");
  EXPECT_EQ(lines[2], "01 orient — Read the task and restate every clause of it");
  EXPECT_EQ(lines[7], "No model ran. No tokens were spent.");
  for (const auto& line : lines) EXPECT_NE(d.find_text(line), nullptr) << line;
  EXPECT_EQ(d.state().workbench.workbench_prompt, "  two words  ");
  // The click has already saved the workspace, so no change is left waiting to be written.
  EXPECT_FALSE(d.state().dirty);

  const auto runs = runs_on_disk(d);
  ASSERT_EQ(runs.size(), before + 1);
  // The saving merge orders runs newest first; find ours by its cell.
  const nlohmann::json* run = nullptr;
  // The pointer refers into runs, which therefore has to be a named local and not a temporary.
  for (const auto& r : runs)
    if (r["skillId"] == "c.upper") run = &r;
  ASSERT_NE(run, nullptr);
  EXPECT_EQ((*run)["prompt"], "two words");
  EXPECT_EQ((*run)["skillName"], "Alpha");
  EXPECT_EQ((*run)["status"], "success");
  EXPECT_EQ((*run)["source"], "workspace");
  EXPECT_EQ((*run)["completion"], 100);
  // No model ran, so the count is written as null and not as 0.
  EXPECT_TRUE((*run)["tokens"].is_null());
  EXPECT_GE((*run)["durationMs"].get<std::uint64_t>(), 1u);
  // There is no suffix, because no earlier run had taken the id of this millisecond.
  EXPECT_EQ((*run)["id"], "run_" + std::to_string((*run)["createdAt"].get<std::int64_t>()));

  // The run is the first of this workspace's runs, with its duration.
  const auto names = d.texts_containing("Alpha");
  EXPECT_GE(names.size(), 2u);  // the chip and the run row
  EXPECT_NE(d.find_text("1ms"), nullptr);
}

TEST(WorkbenchScreen, TwoPassesInOneMillisecondKeepBothRunsThroughAMerge) {
  DriverOptions still;
  still.pass_ms = 0;  // the clock does not move between passes
  UiDriver d(still);
  open_workbench(d);
  write_prompt(d, "same instant");
  d.click_text("Time a dry pass");

  // Another writer saves in between, so the next save merges with what is on disk.
  {
    WorkspaceStore other_store{d.folder(), {}};
    Workspace other = load_workspace(other_store);
    Workspace other_base = clone_workspace(other);
    orv::Run theirs;
    theirs.id = "run_from_another_writer";
    theirs.skillId = "c.beta";
    theirs.skillName = "beta";
    theirs.status = "success";
    theirs.createdAt = 5;
    // A source other than "workspace" keeps this run out of the ids gathered below.
    theirs.source = "mcp";
    other.runs.push_back(theirs);
    ASSERT_TRUE(save_workspace(other_store, other, other_base).written);
  }
  // Choosing another chip leaves the prompt in place, so the second pass needs no typing.
  d.click_text("beta");
  d.click_text("Time a dry pass");

  const auto on_disk = nlohmann::json::parse(d.read_file("workspace.json"));
  std::vector<std::string> ids;
  bool theirs_kept = false;
  for (const auto& r : on_disk["runs"]) {
    if (r["source"] == "workspace") ids.push_back(r["id"]);
    theirs_kept = theirs_kept || r["id"] == "run_from_another_writer";
  }
  EXPECT_TRUE(theirs_kept);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  // Reading the clock after both passes still gives their time, because it has stood still.
  const std::string base = "run_" + std::to_string(d.clock().wall_ms());
  // Both runs carry the same time, so either order on disk is accepted. What counts is that one id
  // is plain and the other ends in -2.
  EXPECT_TRUE((ids[0] == base && ids[1] == base + "-2") || (ids[1] == base && ids[0] == base + "-2"))
      << ids[0] << " " << ids[1];
}

TEST(WorkbenchScreen, AChipClickEmptiesTheResult) {
  UiDriver d;
  open_workbench(d);
  write_prompt(d, "task");
  d.click_text("Time a dry pass");
  // Makes sure there is a result to empty before the chip is clicked.
  ASSERT_EQ(d.state().workbench.last_dry_pass.size(), 8u);
  d.click_text("Alpha");  // the chip already chosen
  EXPECT_TRUE(d.state().workbench.last_dry_pass.empty());
  EXPECT_EQ(d.state().workbench.workbench_cell, "c.upper");
  EXPECT_NE(d.find_text("No dry run in this session yet."), nullptr);
  d.click_text("alpha");
  EXPECT_EQ(d.state().workbench.workbench_cell, "c.lower");
}

}  // namespace
}  // namespace orv
