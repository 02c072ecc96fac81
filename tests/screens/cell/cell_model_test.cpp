/*
 * Checks the rules behind a cell's action button without any UI. cell_flags reads the catalogue
 * and the workspace, cell_action turns those flags into one of four actions, and
 * perform_cell_action applies an action to the workspace lists. The label helpers for actions and
 * families are covered too.
 */
#include "screens/cell/cell_model.hpp"

#include <gtest/gtest.h>

#include "catalog/catalogue_fixture.hpp"

namespace orv::screens {
namespace {

using testing::cell;

// Only "pre" is a preset. "odd" carries a category that no family has. Each test gets its own copy
// with an empty workspace.
class CellModel : public ::testing::Test {
 protected:
  CellCatalogue cat = testing::catalogue_of({cell("plain", "Plain"), cell("pre", "Preset"),
                                             cell("odd", "Odd", {{"category", "nowhere"}})},
                                            {"pre"});
  Workspace w;
};

// Being a preset decides first: a preset is only ever muted or unmuted, an ordinary cell installed
// or removed. A muted entry therefore changes nothing for "plain", and an install row does not
// change the action for "pre".
TEST_F(CellModel, FourStandingsGiveTheirAction) {
  struct Case {
    const char* what;
    const char* id;
    std::vector<Install> installed;
    std::vector<std::string> muted;
    CellAction action;
    bool active;
  };
  const Case cases[] = {
      {"ordinary, not installed", "plain", {}, {}, CellAction::Install, false},
      {"ordinary, installed", "plain", {{"plain", 1}}, {}, CellAction::Remove, true},
      {"ordinary, id stands muted", "plain", {}, {"plain"}, CellAction::Install, false},
      {"preset", "pre", {}, {}, CellAction::Mute, true},
      {"preset, muted", "pre", {}, {"pre"}, CellAction::Unmute, false},
      // As the status line and the manifest count it: muted is out, installed or not.
      {"preset, installed and muted", "pre", {{"pre", 1}}, {"pre"}, CellAction::Unmute, false},
      {"preset, installed", "pre", {{"pre", 1}}, {}, CellAction::Mute, true},
  };
  for (const Case& c : cases) {
    // Both lists are replaced in every round, so no case inherits rows from the one before.
    w.installed = c.installed;
    w.mutedPresets = c.muted;
    const CellFlags f = cell_flags(cat, w, c.id);
    EXPECT_EQ(cell_action(f), c.action) << c.what;
    EXPECT_EQ(f.active, c.active) << c.what;
  }
  EXPECT_EQ(cell_action_label(CellAction::Install), "Install cell");
  EXPECT_EQ(cell_action_label(CellAction::Remove), "Remove");
  EXPECT_EQ(cell_action_label(CellAction::Mute), "Mute preset");
  EXPECT_EQ(cell_action_label(CellAction::Unmute), "Unmute preset");
  EXPECT_TRUE(cell_action_is_primary(CellAction::Install));
  EXPECT_FALSE(cell_action_is_primary(CellAction::Remove));
}

TEST_F(CellModel, ActionsChangeTheWorkspace) {
  perform_cell_action(w, CellAction::Install, "plain", 42);
  // The last argument becomes the row's install time.
  ASSERT_EQ(w.installed, (std::vector<Install>{{"plain", 42}}));
  w.installed.push_back({"plain", 43});
  perform_cell_action(w, CellAction::Remove, "plain", 0);
  EXPECT_TRUE(w.installed.empty()) << "Remove takes out every row of the cell";

  w.mutedPresets = {"x"};
  perform_cell_action(w, CellAction::Mute, "pre", 0);
  perform_cell_action(w, CellAction::Mute, "pre", 0);
  // Mute appends without looking for an earlier entry, so two calls leave two.
  EXPECT_EQ(w.mutedPresets, (std::vector<std::string>{"x", "pre", "pre"}));
  // The id may come from the list being changed.
  perform_cell_action(w, CellAction::Unmute, w.mutedPresets[1], 0);
  // Unmute erases both copies of "pre", although the id it was given is itself one of them; "x"
  // stays.
  EXPECT_EQ(w.mutedPresets, (std::vector<std::string>{"x"}));
}

TEST_F(CellModel, FamilyLabelFallsBackToTheCategory) {
  EXPECT_EQ(family_label(cat, "engineering"), "Engineering");
  // No family has this key, so the category is returned as it stands, and an empty one stays
  // empty.
  EXPECT_EQ(family_label(cat, "nowhere"), "nowhere");
  EXPECT_EQ(family_label(cat, ""), "");
}

}  // namespace
}  // namespace orv::screens
