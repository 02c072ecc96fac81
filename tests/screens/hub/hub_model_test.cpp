/*
 * Checks the logic behind the hub list without drawing it: reading and sorting a page of search
 * results, applying one pass of keys to the highlighted row, and caching the page between passes.
 * The page tests build JSON by hand, the key tests run a table of edge cases, and the cache test
 * walks one workspace through a run of changes, comparing with an uncached search after each. That
 * last test depends on its order, since every step builds on the state left by the one before.
 */
#include "screens/hub/hub_model.hpp"

#include <gtest/gtest.h>

#include "catalog/catalogue_fixture.hpp"
#include "catalog/ranking.hpp"
#include "catalog/search_cache.hpp"
#include "screens/real_catalogue.hpp"

namespace orv::screens {
namespace {

using testing::Json;

// The default total need not match the items: the sort test passes five under a total of 3 and
// still expects five hits, so page_hits must not cut its list at the total.
json::Value page_of(std::vector<Json> items, Json total = 3) {
  return Json{{"total", total}, {"items", items}};
}

Json item(const std::string& id, const std::string& name, const std::string& family, const std::string& status) {
  return {{"id", id}, {"name", name}, {"family", family}, {"status", status}};
}

std::vector<std::string> hit_ids(const std::vector<HubHit>& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h.id);
  return out;
}

TEST(HubPage, SortsTheShownHitsStablyByTheChosenKey) {
  using V = std::vector<std::string>;
  // Ids 2 and 3 differ only in the case of their name and so tie when sorted by name, which shows
  // that ties keep page order. Item 5 has nothing but an id, to exercise the missing members.
  const json::Value page = page_of({item("1", "beta", "writing", "stable"), item("2", "Alpha", "design", "beta"),
                                    item("3", "alpha", "writing", "Stable"), item("4", "\xC3\x89tude", "", "stable"),
                                    Json{{"id", "5"}}});
  // Name: lower-cased with the full mapping (É before nothing ASCII), a missing name first.
  EXPECT_EQ(hit_ids(page_hits(page, 0)), (V{"5", "2", "3", "1", "4"}));
  EXPECT_EQ(hit_ids(page_hits(page, 7)), (V{"5", "2", "3", "1", "4"}));  // unknown sort is name
  // Family and status compare as stored: no case folding, missing counts as empty.
  EXPECT_EQ(hit_ids(page_hits(page, 1)), (V{"4", "5", "2", "1", "3"}));
  // "Stable" comes before "beta" because a capital S (0x53) is a lower byte than b (0x62); ids 1
  // and 4 are both "stable" and keep page order.
  EXPECT_EQ(hit_ids(page_hits(page, 2)), (V{"5", "3", "2", "1", "4"}));
  EXPECT_EQ(hub_sort_label(0), "sorted by name");
  EXPECT_EQ(hub_sort_label(1), "sorted by family");
  EXPECT_EQ(hub_sort_label(2), "sorted by status");
  EXPECT_EQ(hub_sort_label(3), "sorted by name");
}

TEST(HubPage, MissingOrMistypedMembersReadAsEmpty) {
  EXPECT_EQ(page_total(Json::object()), 0u);
  EXPECT_EQ(page_total(Json{{"total", -4}}), 0u);
  EXPECT_EQ(page_total(Json{{"total", "9"}}), 0u);
  EXPECT_EQ(page_total(Json{{"total", 21505}}), 21505u);
  EXPECT_TRUE(page_hits(Json{{"items", "x"}}, 0).empty());
  EXPECT_TRUE(page_hits(Json::object(), 0).empty());
  // A member of the wrong type reads as its empty value and does not drop the hit: the number id
  // becomes "", the text "yes" becomes false, and the real true of installed survives.
  const auto hits = page_hits(page_of({Json{{"id", 4}, {"name", "n"}, {"active", "yes"}, {"installed", true}}}), 0);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], (HubHit{"", "n", "", "", "", false, true, false}));
}

TEST(HubKeys, MoveOpenAndInstallAtTheEdges) {
  struct Case {
    const char* what;
    std::size_t index, hits;
    HubKeys keys;
    bool focused;
    std::size_t want_index;
    std::optional<std::size_t> open, install;
  };
  // The flags stand in the order J, K, Enter, I.
  const HubKeys J{true, false, false, false}, K{false, true, false, false}, JK{true, true, false, false},
      ENTER{false, false, true, false}, I{false, false, false, true};
  // J is applied before K. On row 4 of 5, J is held at 4 and K then gives 3; the other order would
  // end on 4. From a stale 30, J is capped to 4 while K only subtracts one, giving 29.
  const Case cases[] = {
      {"J moves down", 0, 5, J, false, 1, {}, {}},
      {"J stays on the last row", 4, 5, J, false, 4, {}, {}},
      {"K stays on row 0", 0, 5, K, false, 0, {}, {}},
      {"J and K together stay", 2, 5, JK, false, 2, {}, {}},
      {"J and K on the last row move up", 4, 5, JK, false, 3, {}, {}},
      {"J from a stale index comes to the last row", 30, 5, J, false, 4, {}, {}},
      {"K from a stale index lowers it by one", 30, 5, K, false, 29, {}, {}},
      {"Enter on a stale index opens nothing", 30, 5, ENTER, false, 30, {}, {}},
      {"I on a stale index installs nothing", 30, 5, I, false, 30, {}, {}},
      {"no hits: J does not underflow", 0, 0, J, false, 0, {}, {}},
      {"no hits: nothing opens", 0, 0, ENTER, false, 0, {}, {}},
      {"Enter opens the row", 3, 5, ENTER, false, 3, 3, {}},
      {"I installs the row", 3, 5, I, false, 3, {}, 3},
      {"a focused field takes J, K and I", 2, 5, HubKeys{true, true, false, true}, true, 2, {}, {}},
      {"Enter still opens from a focused field", 2, 5, ENTER, true, 2, 2, {}},
  };
  for (const Case& c : cases) {
    const auto r = apply_hub_keys(c.index, c.hits, c.keys, c.focused, false);
    EXPECT_EQ(r.list_index, c.want_index) << c.what;
    EXPECT_EQ(r.open, c.open) << c.what;
    EXPECT_EQ(r.install, c.install) << c.what;
  }
}

TEST(HubKeys, ThePaletteTakesEveryKey) {
  const auto r = apply_hub_keys(1, 5, HubKeys{true, true, true, true}, false, true);
  EXPECT_EQ(r.list_index, 1u);
  EXPECT_FALSE(r.open);
  EXPECT_FALSE(r.install);
}

// The cached page must equal a fresh search after every step a user or a merging save takes.
TEST(SearchPageCache, SameAsAFreshSearchOverAScriptedRun) {
  const CellCatalogue& cat = testing::real_catalogue();
  ASSERT_GT(cat.cells.size(), 1000u);
  ASSERT_FALSE(cat.presets.empty());
  Workspace w;
  std::string query;
  std::string family;
  bool active_only = false;
  SearchPageCache cache;

  // Captures by reference, so each call sees the inputs as the steps have left them.
  auto check = [&](const char* step) {
    const json::Value& cached = cache.page(cat, query, family, active_only, w, kHubPageSize);
    std::optional<std::string_view> key;
    // No family means an absent key, not an empty one, so the fresh search runs unfiltered.
    if (!family.empty()) key = family;
    EXPECT_EQ(cached, search_cells(cat, query, key, active_only, w, kHubPageSize, 0)) << step;
  };

  check("empty");
  const std::uint64_t after_first = cache.searches;
  check("idle pass");
  check("idle pass");
  EXPECT_EQ(cache.searches, after_first) << "idle passes reuse the page";

  query = "review";
  check("typed");
  family = cat.families.front().key;
  check("family chosen");
  active_only = true;
  check("active only");
  w.installed.push_back({cat.cells[5].id, 1});
  check("installed through the list");
  w.mutedPresets.push_back(cat.presets.front());
  check("muted on the detail page");
  w.mutedPresets.push_back(cat.presets.front());
  check("muted twice");
  // A merging save replaces the workspace with the merged copy, same lengths, other ids.
  Workspace merged = w;
  // The list still has one entry but its id changes, so a cache that watched only lengths would
  // return the old page here.
  merged.installed[0].skillId = cat.cells[6].id;
  w = merged;
  check("merged in another writer's install");
  w.mutedPresets.clear();
  check("unmuted");
  family.clear();
  active_only = false;
  query.clear();
  check("filters cleared");

  // With the cache disabled even identical inputs search again, so two calls count 2.
  SearchPageCache off;
  off.enabled = false;
  off.page(cat, query, family, active_only, w, kHubPageSize);
  off.page(cat, query, family, active_only, w, kHubPageSize);
  EXPECT_EQ(off.searches, 2u);
}

}  // namespace
}  // namespace orv::screens
