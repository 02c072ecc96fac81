/*
 * Checks which cells count as selected, how the installed list of a workspace changes, and how
 * list rows are ordered. Ids are compared exactly, so neither `P` nor `p ` matches `p`.
 */
#include "store/selection.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(IsSelectedCell, InstalledOrUnmutedPreset) {
  const std::vector<std::string> presets = {"p"};
  Workspace w;
  EXPECT_TRUE(is_selected_cell(presets, w, "p"));
  EXPECT_FALSE(is_selected_cell(presets, w, "P"));
  w.mutedPresets = {"p", "x"};
  EXPECT_FALSE(is_selected_cell(presets, w, "p"));
  // An installed row outweighs a mute: `p` is in both lists and is selected, and `x`, which is no
  // preset, is selected by its row alone.
  w.installed = {{"p", 1}, {"x", 1}};
  EXPECT_TRUE(is_selected_cell(presets, w, "p"));
  EXPECT_TRUE(is_selected_cell(presets, w, "x"));
  EXPECT_FALSE(is_selected_cell({}, Workspace{}, "p"));
}

TEST(Membership, InstallOnceRemoveEveryRow) {
  Workspace w;
  EXPECT_TRUE(install_cell(w, "a", 5));
  // The second install is refused and changes nothing, so the time stays 5 and the 6 is dropped.
  EXPECT_FALSE(install_cell(w, "a", 6));
  ASSERT_EQ(w.installed.size(), 1u);
  EXPECT_EQ(w.installed[0].installedAt, 5);
  EXPECT_FALSE(is_installed(w, "A"));
  w.installed.push_back({"a", 7});  // a file may hold a cell twice
  EXPECT_TRUE(uninstall_cell(w, "a"));
  EXPECT_TRUE(w.installed.empty());
  EXPECT_FALSE(uninstall_cell(w, "a"));
  w.mutedPresets = {"m"};
  EXPECT_TRUE(is_muted(w, "m"));
  EXPECT_FALSE(is_muted(w, "M"));
  EXPECT_TRUE(is_preset({"p", "q"}, "q"));
  EXPECT_FALSE(is_preset({"p"}, "p "));
}

TEST(ListOrderings, ByFamilyAndStatus) {
  const json::Value design = {{"family", "design"}}, data = {{"family", "data"}};
  EXPECT_FALSE(order_by_family(design, data));
  EXPECT_TRUE(order_by_family(data, design));
  // Equal families compare false, as a strict ordering for a sort requires.
  EXPECT_FALSE(order_by_family(data, data));
  const json::Value none = json::Value::object(), number = {{"status", 3}}, beta = {{"status", "beta"}};
  // A status that is absent or not text sorts ahead of `beta`.
  EXPECT_TRUE(order_by_status(none, beta));
  EXPECT_TRUE(order_by_status(number, beta));
  EXPECT_FALSE(order_by_status(beta, number));
  EXPECT_TRUE(order_by_status(beta, json::Value{{"status", "experimental"}}));
}

}  // namespace
}  // namespace orv
