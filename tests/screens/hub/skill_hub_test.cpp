/*
 * Drives the hub list through a real window state with keys, typing, clicks and hovering, then
 * checks the highlighted row, the opened cell, the filters and the saved workspace. The fixture
 * opens the hub on the full catalogue and draws it before the test body runs. Expected rows come
 * from calling the search and the sort directly on the current fields, so the screen is compared
 * with the model and not with itself. A derived fixture draws the same list in a narrow region.
 */
#include <gtest/gtest.h>

#include "../screen_driver.hpp"
#include "catalog/ranking.hpp"
#include "screens/hub/hub_model.hpp"
#include "screens/hub/skill_hub.hpp"
#include "shell/app_state.hpp"

namespace orv::testing {
namespace {

class SkillHub : public ::testing::Test {
 protected:
  // Two passes run before the test body, so rows and texts can be looked up at once. with_start is
  // static because it is called while d is still being built.
  explicit SkillHub(DriverOptions o = {}) : d(with_start(std::move(o))) { d.start().pass(2); }

  // Tall enough that every row and "Clear filters" can be clicked without scrolling.
  static DriverOptions with_start(DriverOptions o) {
    // Only the start screen and the size are replaced; other options, such as the draw function of
    // the narrow fixture, pass through.
    o.start = Screen::SkillHub;
    o.size = {1440, 2600};
    return o;
  }

  // The rows of the last pass, by their markers' outline rings, top to bottom.
  std::vector<const Shape*> rows() const { return shapes_sized(d, ShapeKind::Circle, 13, 13); }

  // What the list shows for its current fields, computed apart from the screen.
  std::vector<screens::HubHit> expected_hits() {
    // Reads the live fields at the moment of the call, so call it after the query, filters or
    // installs it should reflect. The hits returned do not follow later changes.
    AppState& s = d.state();
    std::optional<std::string_view> family;
    if (s.hub.family_filter) family = *s.hub.family_filter;
    return screens::page_hits(search_cells(s.catalogue, s.hub.hub_query, family, s.hub.active_only, s.workspace, 40, 0),
                              s.hub.hub_sort);
  }

  UiDriver d;
};

TEST_F(SkillHub, EmptyQueryShowsFortyRowsOfTheWholeCatalogue) {
  // The number is fixed by the catalogue in use: if its cell count changes, this line and the
  // texts holding 21505 or 21,505 must change together.
  EXPECT_EQ(d.state().catalogue.cells.size(), 21505u);
  EXPECT_EQ(rows().size(), 40u);
  EXPECT_TRUE(d.find_text(letter_spaced("21505 cells")));
  EXPECT_TRUE(d.find_text("j / k select  \xC2\xB7  enter open  \xC2\xB7  i install"));
  EXPECT_TRUE(d.find_text("Search 21,505 cells  ( / )"));
  EXPECT_TRUE(d.font_misses().empty());
}

TEST_F(SkillHub, JKEnterAndIAtTheEdges) {
  AppState& s = d.state();
  d.key(Key::J).key(Key::J);
  EXPECT_EQ(s.hub.list_index, 2u);
  d.keys({Key::J, Key::K});
  EXPECT_EQ(s.hub.list_index, 2u) << "J and K in one pass cancel";
  d.key(Key::K).key(Key::K).key(Key::K);
  EXPECT_EQ(s.hub.list_index, 0u) << "K stops at the first row";

  s.hub.list_index = 39;
  d.keys({Key::J, Key::K});
  EXPECT_EQ(s.hub.list_index, 38u) << "on the last row J stays and K moves up";
  d.key(Key::J).key(Key::J);
  EXPECT_EQ(s.hub.list_index, 39u) << "J stops at the last row";

  // A stale index from a longer list: Enter and I do nothing until it is back inside.
  s.hub.list_index = 100;
  const auto before = s.workspace.installed.size();
  d.key(Key::Enter).key(Key::I);
  EXPECT_FALSE(s.hub.selected_cell);
  EXPECT_EQ(s.workspace.installed.size(), before);
  EXPECT_EQ(s.hub.list_index, 100u);
  // From 100, J is capped to the last of forty rows, 39, and K then steps to 38. Enter works again
  // because the index is inside the list.
  d.key(Key::J);
  EXPECT_EQ(s.hub.list_index, 39u);
  d.key(Key::K);
  EXPECT_EQ(s.hub.list_index, 38u);
  d.key(Key::Enter);
  ASSERT_TRUE(s.hub.selected_cell);
  EXPECT_EQ(*s.hub.selected_cell, expected_hits()[38].id);
}

TEST_F(SkillHub, NoHitsTakeNoKeys) {
  AppState& s = d.state();
  // The query is set in the state and not typed, so a pass is needed before the texts show the
  // empty result.
  s.hub.hub_query = "zzqqxxnothingmatchesthis";
  d.pass();
  EXPECT_TRUE(d.find_text("Nothing matched"));
  EXPECT_TRUE(d.find_text(letter_spaced("0 cells")));
  // A query alone does not bring up this button; the tests that click it have a family or the
  // active filter set.
  EXPECT_FALSE(d.find_text("Clear filters"));
  d.key(Key::J).key(Key::K).key(Key::Enter).key(Key::I);
  EXPECT_EQ(s.hub.list_index, 0u);
  EXPECT_FALSE(s.hub.selected_cell);
}

TEST_F(SkillHub, IInstallsOnceAndCtrlIToo) {
  AppState& s = d.state();
  // Taken before any install, so the flags checked below describe the starting state, also for the
  // second row.
  const auto hits = expected_hits();
  ASSERT_FALSE(hits[0].installed);
  d.key(Key::I).key(Key::I);
  auto w = workspace_file(d);
  EXPECT_EQ(installs_of(w, hits[0].id), 1u);
  EXPECT_FALSE(s.dirty);
  d.pass();
  EXPECT_TRUE(d.find_text("installed"));

  d.key(Key::J);
  ASSERT_FALSE(hits[1].installed);
  d.key(Key::I, ModCtrl);
  EXPECT_EQ(installs_of(workspace_file(d), hits[1].id), 1u);
}

TEST_F(SkillHub, TypingIntoTheFieldMovesAndInstallsNothing) {
  AppState& s = d.state();
  // The highlight starts on row 2 so that the reset to 0 caused by typing can be seen.
  d.key(Key::J).key(Key::J);
  const std::string before = d.read_file("workspace.json");
  d.click_text("Search 21,505 cells  ( / )").pointer_away();
  d.keys_and_text({Key::J}, "j").keys_and_text({Key::K}, "k").keys_and_text({Key::I}, "i");
  EXPECT_EQ(s.hub.hub_query, "jki");
  EXPECT_EQ(s.hub.list_index, 0u) << "typing resets the row and J/K do not move it";
  EXPECT_EQ(d.read_file("workspace.json"), before);
  EXPECT_FALSE(s.hub.selected_cell);
}

TEST_F(SkillHub, EnterInTheFieldOpensTheHighlightedRow) {
  AppState& s = d.state();
  d.click_text("Search 21,505 cells  ( / )").pointer_away().type("review");
  EXPECT_EQ(s.hub.hub_query, "review");
  // Computed after typing, so hits[0] is the first row for "review" and not that of the whole
  // catalogue.
  const auto hits = expected_hits();
  ASSERT_FALSE(hits.empty());
  d.key(Key::Enter);
  ASSERT_TRUE(s.hub.selected_cell);
  EXPECT_EQ(*s.hub.selected_cell, hits[0].id);
}

TEST_F(SkillHub, FamilyPillTogglesAndClearFiltersKeepsTheSort) {
  AppState& s = d.state();
  const Family& family = s.catalogue.families.at(1);
  // Leaves row 0 first; otherwise the check that choosing a family resets the row would pass
  // without a reset.
  d.key(Key::J);
  d.click_text(family.label).pointer_away();
  ASSERT_TRUE(s.hub.family_filter);
  EXPECT_EQ(*s.hub.family_filter, family.key);
  EXPECT_EQ(s.hub.list_index, 0u);
  d.click_text(family.label).pointer_away();
  EXPECT_FALSE(s.hub.family_filter) << "the selected pill again shows all families";

  // Clicking the sort label moves to the next sort, from name (0) to family (1). The family filter
  // is set again so that clearing has both a filter and a query to remove.
  d.click_text(family.label).click_text("sorted by name").pointer_away();
  EXPECT_EQ(s.hub.hub_sort, 1);
  EXPECT_TRUE(d.find_text("sorted by family"));
  s.hub.hub_query = "review";
  d.pass().click_text("Clear filters").pointer_away();
  EXPECT_EQ(s.hub.hub_query, "");
  EXPECT_FALSE(s.hub.family_filter);
  d.click_text("active only").pointer_away();
  EXPECT_TRUE(s.hub.active_only);
  d.click_text("Clear filters").pointer_away();
  EXPECT_FALSE(s.hub.active_only);
  EXPECT_EQ(s.hub.hub_sort, 1) << "the sort stays";
}

TEST_F(SkillHub, ClickOpensAndHoverMovesTheHighlight) {
  AppState& s = d.state();
  const auto hits = expected_hits();
  // The centre is copied out as a point, so no shape pointer from this pass is used after the
  // hover draws another one.
  const Vec2 third = rows().at(2)->rect.center();
  d.hover(third);
  EXPECT_EQ(s.hub.list_index, 2u);
  d.click(third).pointer_away();
  ASSERT_TRUE(s.hub.selected_cell);
  EXPECT_EQ(*s.hub.selected_cell, hits[2].id);
}

TEST_F(SkillHub, EnterAndCtrlKInThePaletteLeaveTheList) {
  AppState& s = d.state();
  // From row 2 a K taken by the list would give 1, so an unchanged 2 proves that the palette's
  // shortcut did not reach it.
  d.key(Key::J).key(Key::J);
  d.key(Key::K, ModCtrl);
  ASSERT_TRUE(s.palette_open);
  EXPECT_EQ(s.hub.list_index, 2u) << "the K that opens the palette is not the list's";
  d.key(Key::Enter);
  EXPECT_FALSE(s.palette_open) << "Enter closes the palette";
  EXPECT_FALSE(s.hub.selected_cell) << "and opens no row beneath it";
  EXPECT_EQ(s.hub.list_index, 2u);
  d.key(Key::K, ModCtrl);
  ASSERT_TRUE(s.palette_open);
  d.key(Key::K, ModCtrl);
  EXPECT_FALSE(s.palette_open);
  EXPECT_EQ(s.hub.list_index, 2u) << "nor the K that closes it";
}

// The list in a region 300 points wide: taglines have no room, and the hint shrinks.
class NarrowSkillHub : public SkillHub {
 protected:
  NarrowSkillHub()
      : SkillHub(DriverOptions{.draw = [](AppState& s, Ui& ui) {
          // The child starts at the current cursor height and keeps the full remaining height, so
          // only the width differs from the normal list.
          Ui narrow = ui.child(Rect{ui.max_rect().x0, ui.cursor().y, ui.max_rect().x0 + 300, ui.max_rect().y1});
          skill_hub_list(s, narrow);
        }}) {}
};

TEST_F(NarrowSkillHub, TaglineIsAnEllipsisAndTheHintShort) {
  EXPECT_GE(count_text(d, "\xE2\x80\xA6"), 30u);
  EXPECT_TRUE(d.find_text("enter open"));
  EXPECT_FALSE(d.find_text("j / k select  \xC2\xB7  enter open  \xC2\xB7  i install"));
}

}  // namespace
}  // namespace orv::testing
