/*
 * Checks the logic of the collections page on plain data: column count, pack counters, installing
 * a whole pack, deleting and building custom packs, and the label for cells that get no chip. The
 * functions take the workspace or its lists as arguments, and times come in as numbers or from a
 * passed function, so results are exact.
 */
#include "screens/collections/collections_model.hpp"

#include <gtest/gtest.h>

#include "catalog/catalogue_fixture.hpp"

namespace orv::screens {
namespace {

using testing::cell;

// The names mix upper and lower case on purpose, which the order of the builder's rows depends on.
class Collections : public ::testing::Test {
 protected:
  CellCatalogue cat = testing::catalogue_of(
      {cell("a", "alpha"), cell("b", "Beta"), cell("c", "gamma"), cell("p", "Preset"), cell("q", "Quiet preset")},
      {"p", "q"});
  Workspace w;
};

// Three columns need more than 1180 and two need more than 760; the limits themselves belong to
// the smaller count.
TEST_F(Collections, ColumnsByWidth) {
  const std::pair<float, int> cases[] = {{1181, 3}, {1180, 2}, {761, 2}, {760, 1}, {0, 1}};
  for (auto [width, want] : cases) EXPECT_EQ(collections_columns(width), want) << width;
}

TEST_F(Collections, CountsEveryEntry) {
  w.installed = {{"a", 1}, {"zz", 1}};
  w.mutedPresets = {"q"};
  Pack pack;
  pack.skillIds = {"a", "a", "b", "p", "q", "zz"};
  // Repeated and unknown ids count too. Of six entries, a, a and zz are installed, which makes 3;
  // a, a, p and zz are active, which makes 4, as q is muted and b is not installed.
  EXPECT_EQ(pack_counts(pack, cat.presets, w), (PackCounts{6, 3, 4}));
  EXPECT_EQ(pack_counts(Pack{}, cat.presets, w), (PackCounts{0, 0, 0}));
}

TEST_F(Collections, InstallAllSkipsPresetsAndUnknownIds) {
  w.mutedPresets = {"q"};
  std::int64_t clock = 100;
  const auto added = install_pack_cells(w, cat, {"p", "q", "nope", "b", "a", "b"}, [&] { return clock++; });
  EXPECT_EQ(added, 2u);
  // The clock is asked only for cells really added, in pack order: b gets 100 and a gets 101. The
  // second b is skipped because the first has just been installed.
  EXPECT_EQ(w.installed, (std::vector<Install>{{"b", 100}, {"a", 101}}));
  EXPECT_EQ(w.mutedPresets, (std::vector<std::string>{"q"})) << "a muted preset stays muted";
}

TEST_F(Collections, DeletingRemovesOnlyCustomPacks) {
  w.customPacks = {Pack{"x", "one", "", {}, 0, 0, true}, Pack{"y", "two", "", {}, 0, 0, true},
                   Pack{"x", "three", "", {}, 0, 0, true}};
  // Every custom pack with the id goes, and the result is how many went.
  EXPECT_EQ(delete_custom_packs(w, "x"), 2u);
  ASSERT_EQ(w.customPacks.size(), 1u);
  EXPECT_EQ(w.customPacks[0].name, "two");
}

TEST_F(Collections, BuilderRowsAndSelection) {
  w.installed = {{"c", 1}, {"zz", 1}, {"a", 1}, {"b", 1}};
  const auto rows = installed_cell_rows(cat, w);
  // Names sort by byte value, so the capital of "Beta" comes before "alpha". The installed "zz"
  // has no cell in the catalogue and gets no row.
  EXPECT_EQ(rows, (std::vector<CellRow>{{"b", "Beta"}, {"a", "alpha"}, {"c", "gamma"}}));

  std::vector<std::string> sel = {"a", "b", "a"};
  toggle_pack_selection(sel, "a");
  // Toggling off removes both copies of "a"; toggling on again appends it at the end.
  EXPECT_EQ(sel, (std::vector<std::string>{"b"}));
  toggle_pack_selection(sel, "a");
  EXPECT_EQ(sel, (std::vector<std::string>{"b", "a"}));
}

TEST_F(Collections, NewPackIsTrimmedAndGetsAFreeId) {
  // A name of blanks only, or an empty selection, gives no pack.
  EXPECT_FALSE(make_custom_pack("  \t ", {"a"}, 5, {}));
  EXPECT_FALSE(make_custom_pack("name", {}, 5, {}));

  const auto p = make_custom_pack("\xE2\x80\x83 My pack  ", {"a", "gone", "b"}, 1234, {});
  ASSERT_TRUE(p);
  // Ids are not looked up in the catalogue: "gone" stays in the pack and is counted in the 3.
  EXPECT_EQ(*p, (Pack{"pack-1234", "My pack", "3 cells selected in this workspace.", {"a", "gone", "b"}, 170, 1234,
                      true}));

  // Two packs in one millisecond, and a clock before 1970 (read as 0), stay apart.
  std::vector<Pack> taken = {*p};
  const auto second = make_custom_pack("again", {"a"}, 1234, taken);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, "pack-1234-2");
  taken.push_back(*second);
  // The plain id and the one ending in -2 are both taken, so the search goes on to -3.
  EXPECT_EQ(free_pack_id(1234, taken), "pack-1234-3");
  EXPECT_EQ(free_pack_id(0, taken), "pack-0");
  taken.push_back(Pack{"pack-0", "", "", {}, 0, 0, false});  // a catalogue collection may hold it too
  EXPECT_EQ(free_pack_id(0, taken), "pack-0-2");
}

// Six cells have chips of their own, so the label shows the rest: 40 - 6 = 34.
TEST_F(Collections, MoreCellsLabel) {
  EXPECT_EQ(more_cells_text(0), "");
  EXPECT_EQ(more_cells_text(6), "");
  EXPECT_EQ(more_cells_text(7), "+1");
  EXPECT_EQ(more_cells_text(40), "+34");
}

}  // namespace
}  // namespace orv::screens
