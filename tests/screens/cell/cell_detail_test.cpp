/*
 * Drives the page of a single cell through a whole running UI: a test picks a cell id from the
 * seeded catalogue, puts it in hub.selected_cell, runs passes, and looks for texts among the
 * recorded shapes. Clicks on the action button are then checked twice, in the saved workspace file
 * and in the texts of the redrawn page. Tests that need an unusual workspace write to the driver's
 * state directly and run a pass or open the page before they look at the screen. The last test
 * replaces the draw function so that the page gets an exact width.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "../screen_driver.hpp"
#include "catalog/manifest.hpp"
#include "screens/cell/cell_detail.hpp"
#include "shell/app_state.hpp"

namespace orv::testing {
namespace {

DriverOptions hub_options() {
  DriverOptions o;
  o.start = Screen::SkillHub;
  o.size = {1440, 2600};
  return o;
}

class CellDetail : public ::testing::Test {
 protected:
  CellDetail() { d.start(); }

  // Selects the cell by writing the state instead of clicking in the list, so an id that no cell
  // has can be opened too.
  void open(const std::string& id) {
    d.state().hub.selected_cell = id;
    d.pass(2);
  }

  bool is_preset(const std::string& id) {
    const auto& p = d.state().catalogue.presets;
    return std::find(p.begin(), p.end(), id) != p.end();
  }

  // The first preset without an install row, which leaves installing out of what a mute test sees.
  // Returns an empty string when every preset is installed.
  std::string preset_not_installed() {
    const auto& inst = d.state().workspace.installed;
    for (const std::string& p : d.state().catalogue.presets) {
      if (std::none_of(inst.begin(), inst.end(), [&](const Install& i) { return i.skillId == p; })) return p;
    }
    return {};
  }

  // An ordinary cell that the seeded workspace has not installed, with or without a source.
  std::string ordinary(bool with_source) {
    for (const Cell& c : d.state().catalogue.cells) {
      // Cells without capabilities are passed over as well, and an empty string comes back when
      // nothing fits.
      const bool installed = std::any_of(d.state().workspace.installed.begin(), d.state().workspace.installed.end(),
                                         [&](const Install& i) { return i.skillId == c.id; });
      if (!installed && !is_preset(c.id) && c.source.has_value() == with_source && !c.capabilities.empty())
        return c.id;
    }
    return {};
  }

  // The initialiser here runs before the constructor's body, so start() finds a finished driver.
  UiDriver d{hub_options()};
};

TEST_F(CellDetail, InstallThenRemoveAnOrdinaryCell) {
  const std::string id = ordinary(false);
  ASSERT_FALSE(id.empty());
  open(id);
  EXPECT_TRUE(d.find_text("Install cell"));
  EXPECT_TRUE(d.find_text("option"));
  EXPECT_FALSE(d.find_text("doctrine"));
  // Read before the click. Time may move on during the passes that follow, so the saved
  // installedAt is compared with "at least", not "equal".
  const std::int64_t at = d.clock().wall;
  d.click_text("Install cell").pointer_away();
  auto w = workspace_file(d);
  // Has to stop the test on failure: without a row for this id the loop below would compare
  // nothing and pass.
  ASSERT_EQ(installs_of(w, id), 1u);
  for (const auto& i : w["installed"]) {
    if (i["skillId"] == id) {
      EXPECT_GE(i["installedAt"].get<std::int64_t>(), at) << "installed at the click's time";
    }
  }
  EXPECT_TRUE(d.find_text("Remove"));
  EXPECT_TRUE(d.find_text("active"));

  // Remove takes out every row of the cell.
  d.state().workspace.installed.push_back({id, 5});
  // The state now holds two rows for the id, the clicked one and the one with time 5. A single
  // click must bring the count in the file to 0.
  d.pass().click_text("Remove").pointer_away();
  EXPECT_EQ(installs_of(workspace_file(d), id), 0u);
  EXPECT_TRUE(d.find_text("Install cell"));
}

// A preset counts as active without an install row. Muting adds its id to mutedPresets and turns
// the status to "option"; it does not offer Remove at any point checked here.
TEST_F(CellDetail, MuteAndUnmuteAPreset) {
  const std::string id = preset_not_installed();
  open(id);
  EXPECT_TRUE(d.find_text("Mute preset"));
  EXPECT_TRUE(d.find_text("active"));
  EXPECT_TRUE(d.find_text(letter_spaced("doctrine")));
  for (std::string_view rule : kDoctrineLines) EXPECT_TRUE(d.find_text(rule)) << rule;
  EXPECT_FALSE(d.find_text("Remove"));

  d.click_text("Mute preset").pointer_away();
  EXPECT_EQ(mutes_of(workspace_file(d), id), 1u);
  EXPECT_TRUE(d.find_text("Unmute preset"));
  EXPECT_TRUE(d.find_text("option"));

  // A doubled entry goes with one click.
  d.state().workspace.mutedPresets.push_back(id);
  d.pass().click_text("Unmute preset").pointer_away();
  EXPECT_EQ(mutes_of(workspace_file(d), id), 0u);
  EXPECT_TRUE(d.find_text("Mute preset"));
}

// Muting outranks installing: with both entries present the page offers Unmute and shows neither
// "active" nor "Remove".
TEST_F(CellDetail, AnInstalledMutedPresetIsAnOptionAndOffersUnmute) {
  const std::string id = preset_not_installed();
  d.state().workspace.installed.push_back({id, 1});
  d.state().workspace.mutedPresets.push_back(id);
  open(id);
  EXPECT_TRUE(d.find_text("Unmute preset"));
  EXPECT_TRUE(d.find_text("option"));
  EXPECT_FALSE(d.find_text("active"));
  EXPECT_FALSE(d.find_text("Remove"));
}

TEST_F(CellDetail, RecordRowsWithAndWithoutASource) {
  open(ordinary(false));
  EXPECT_TRUE(d.find_text(letter_spaced("added")));
  EXPECT_FALSE(d.find_text(letter_spaced("source")));
  EXPECT_FALSE(d.find_text(letter_spaced("licence")));
  const std::string sourced = ordinary(true);
  ASSERT_FALSE(sourced.empty());
  open(sourced);
  EXPECT_TRUE(d.find_text(letter_spaced("source")));
  EXPECT_TRUE(d.find_text(letter_spaced("licence")));
  // Both dereferences hold because ordinary(true) returned an id from this same catalogue whose
  // source is set.
  EXPECT_TRUE(d.find_text(find_cell(d.state().catalogue, sourced)->source->repo));
}

// An id missing from the catalogue replaces the whole page, back button included.
TEST_F(CellDetail, NotFoundShowsOnlyItsBlock) {
  open("no-such-cell");
  EXPECT_TRUE(d.find_text("Cell not found"));
  EXPECT_FALSE(d.find_text("back"));
  EXPECT_FALSE(d.find_text("Install cell"));
  EXPECT_FALSE(d.find_text("Mute preset"));
}

TEST_F(CellDetail, BackKeepsTheListAsItWas) {
  AppState& s = d.state();
  d.pass(2);
  s.hub.hub_query = "the";
  s.hub.family_filter = s.catalogue.families.at(0).key;
  s.hub.active_only = false;
  s.hub.hub_sort = 2;
  // The pass draws the list with the new query, family and sort before the keys move in it. Three
  // presses of J take list_index to 3, so the filters must leave at least four rows.
  d.pass().key(Key::J).key(Key::J).key(Key::J);
  ASSERT_EQ(s.hub.list_index, 3u);
  d.key(Key::Enter);
  ASSERT_TRUE(s.hub.selected_cell);
  d.pass().click_text("back").pointer_away();
  EXPECT_FALSE(s.hub.selected_cell);
  EXPECT_EQ(s.hub.hub_query, "the");
  EXPECT_EQ(s.hub.family_filter, s.catalogue.families.at(0).key);
  EXPECT_EQ(s.hub.hub_sort, 2);
  EXPECT_EQ(s.hub.list_index, 3u);
  EXPECT_EQ(s.screen, Screen::SkillHub);
  // This button belongs to the list, so finding it shows that the list is drawn again with its
  // filters still on.
  EXPECT_TRUE(d.find_text("Clear filters"));
}

// The page drawn in a region of an exact width.
DriverOptions detail_at(float width) {
  DriverOptions o = hub_options();
  // The width is captured by value because the function object outlives this call. The region
  // starts at the cursor's height and reaches to the bottom of the page.
  o.draw = [width](AppState& s, Ui& ui) {
    Ui region = ui.child(Rect{ui.max_rect().x0, ui.cursor().y, ui.max_rect().x0 + width, ui.max_rect().y1});
    if (s.hub.selected_cell) cell_detail(s, region, *s.hub.selected_cell);
  };
  return o;
}

// The limit is inclusive: 900 still stacks the cards, and one unit more puts them side by side.
TEST(CellDetailWidth, CardsStackAt900AndStandSideBySideAt901) {
  for (float width : {900.0f, 901.0f}) {
    UiDriver d(detail_at(width));
    d.start();
    d.state().hub.selected_cell = d.state().catalogue.presets.at(0);
    d.pass(2);
    const Shape* record = d.find_text(letter_spaced("record"));
    const Shape* caps = d.find_text(letter_spaced("capabilities"));
    ASSERT_TRUE(record && caps);
    if (width == 900.0f) {
      EXPECT_GT(caps->rect.y0, record->rect.y1) << "stacked";
      EXPECT_EQ(caps->rect.x0, record->rect.x0);
    } else {
      EXPECT_EQ(caps->rect.y0, record->rect.y0) << "side by side";
      // With 901 to share between two cards, the second starts well over 400 to the right of the
      // first.
      EXPECT_GT(caps->rect.x0, record->rect.x0 + 400);
    }
  }
}

}  // namespace
}  // namespace orv::testing
