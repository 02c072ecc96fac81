/*
 * Checks how a text query becomes an ordered list of cells, and how that list is filtered, paged
 * and written as JSON. The tests share one catalogue whose few cells around the word "cache"
 * differ in just the things that decide the order: where the word occurs, the name and the
 * position. Workspace state enters only through the flags and the active-only filter. The last
 * test works one level lower, on two scorers that are alive at the same time.
 */
#include "catalog/ranking.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/query_scorer.hpp"
#include "catalog/tokens.hpp"
#include "catalogue_fixture.hpp"
#include "core/json_write.hpp"

namespace orv {
namespace {

using testing::catalogue_of;
using testing::cell;
using testing::filler;
using testing::Json;

std::vector<std::string> ids(const Json& page) {
  std::vector<std::string> out;
  for (const auto& item : page["items"]) out.push_back(item["id"]);
  return out;
}

class Ranking : public ::testing::Test {
 protected:
  void SetUp() override {
    // The filler keeps "cache" rare among the cells. "lower" is added before "upper", so only name
    // order can put "Alpha" first, while "plain" and "twin" share a name and leave the decision to
    // catalogue order.
    auto cells = filler(60);
    cells.push_back(cell("lower", "alpha", {{"tags", {"cache"}}}));
    cells.push_back(cell("upper", "Alpha", {{"tags", {"cache"}}}));
    cells.push_back(cell("layer", "Cache layer", {{"category", "design"}}));
    cells.push_back(cell("plain", "Cache", {{"category", "design"}}));
    cells.push_back(cell("twin", "Cache", {{"category", "design"}}));
    cat = catalogue_of(cells, {"plain", "lower"});
  }
  CellCatalogue cat;
  Workspace ws;
};

TEST_F(Ranking, BestFirstThenNameBytesThenCatalogueOrder) {
  CellRanking r = rank_cells(cat, "cache");
  std::vector<std::string> order;
  for (const auto& p : r.picks) order.push_back(p.id);
  // Name matches (4.0) before tag matches (2.2); "Cache" before "Cache layer"; "Alpha" before "alpha".
  EXPECT_EQ(order, (std::vector<std::string>{"plain", "twin", "layer", "upper", "lower"}));
  EXPECT_EQ(r.matched, 5u);
  // Tag matches count as identity just as name matches do, hence all five.
  EXPECT_EQ(r.identity, 5u);
}

TEST_F(Ranking, NoTokensOrNoMatches) {
  CellRanking stop = rank_cells(cat, "the of and");
  EXPECT_TRUE(stop.picks.empty());
  // A query of stop words leaves no tokens and restricts nothing: each cell counts as matched
  // though none is picked. "zebra" is a real token that no cell holds, so it gives 0.
  EXPECT_EQ(stop.matched, cat.cells.size());
  EXPECT_EQ(stop.identity, cat.cells.size());
  CellRanking none = rank_cells(cat, "zebra");
  EXPECT_EQ(none.matched, 0u);
  EXPECT_EQ(none.identity, 0u);
}

TEST_F(Ranking, SearchPagesAndFilters) {
  Json all = search_cells(cat, "", std::nullopt, false, ws, 3, 0);
  EXPECT_EQ(all["total"], cat.cells.size());
  EXPECT_EQ(ids(all), (std::vector<std::string>{"upper", "plain", "twin"}));  // name order
  EXPECT_EQ(all["hasMore"], true);
  // An empty category means no filter, the same as passing none.
  EXPECT_EQ(search_cells(cat, "", std::string_view(""), false, ws, 3, 0), all);

  // The total of 3 is counted before paging. Offset 1 drops "plain" and leaves two; 1 + 2 reaches
  // the total, so there is no more.
  Json design = search_cells(cat, "cache", std::string_view("design"), false, ws, 20, 1);
  EXPECT_EQ(design["total"], 3);
  EXPECT_EQ(ids(design), (std::vector<std::string>{"twin", "layer"}));
  EXPECT_EQ(design["returned"], 2);
  EXPECT_EQ(design["hasMore"], false);

  Json beyond = search_cells(cat, "cache", std::nullopt, false, ws, 20, 5);
  EXPECT_EQ(beyond["items"], Json::array());
  EXPECT_EQ(beyond["hasMore"], false);
  // A limit of 0 is taken literally: nothing is returned, yet hasMore is true because all five
  // matches are still ahead.
  Json zero = search_cells(cat, "cache", std::nullopt, false, ws, 0, 0);
  EXPECT_EQ(zero["returned"], 0);
  EXPECT_EQ(zero["hasMore"], true);
  EXPECT_EQ(search_cells(cat, "zebra", std::nullopt, false, ws, 20, 0)["total"], 0);
  EXPECT_EQ(search_cells(cat, "", std::string_view("Design"), false, ws, 20, 0)["total"], 0);
}

TEST_F(Ranking, SelectionFlagsAndActiveOnly) {
  // "plain" is a preset and muted, so inactive. "twin" is muted too but installed, which is enough
  // to make it active. "lower" is an unmuted preset. That leaves two active cells, and "nowhere"
  // adds none.
  ws.mutedPresets = {"plain", "twin"};
  ws.installed = {{"twin", 1}, {"nowhere", 2}};
  Json page = search_cells(cat, "cache", std::nullopt, true, ws, 20, 0);
  EXPECT_EQ(ids(page), (std::vector<std::string>{"twin", "lower"}));
  Json items = search_cells(cat, "", std::nullopt, false, ws, 20, 0)["items"];
  // Both stay null if their id is not on the page, and the comparisons below then fail.
  Json plain, twin;
  for (const auto& i : items) {
    if (i["id"] == "plain") plain = i;
    if (i["id"] == "twin") twin = i;
  }
  EXPECT_EQ(plain, (Json{{"active", false}, {"family", "design"}, {"id", "plain"}, {"installed", false},
                         {"muted", true}, {"name", "Cache"}, {"preset", true}, {"status", "stable"}, {"tagline", ""}}));
  EXPECT_EQ(twin["active"], true);
  EXPECT_EQ(twin["muted"], true);
  EXPECT_EQ(twin["preset"], false);
  EXPECT_EQ(search_cells(cat, "", std::nullopt, true, ws, 20, 0)["total"], 2);
}

TEST_F(Ranking, PickJsonWritesOneDecimalScores) {
  CellRanking r = rank_cells(cat, "cache");
  Json picks = pick_json({r.picks[0]}, cat, ws, "primary");
  // Compared as text because the digits matter: the float nearest to 9.6, widened to double, is
  // about 9.60000038 and would be written with that tail if it were not rounded.
  EXPECT_EQ(json::compact(picks),
            R"([{"active":true,"id":"plain","name":"Cache","reasons":["name matches \"cache\""],"score":9.6,"tier":"primary"}])");
}

// Scorers keep their buffers for the next request on the thread; two alive at once, on
// catalogues of different sizes, must each keep their own hits.
TEST_F(Ranking, ScorersAliveAtOnceKeepTheirOwnHits) {
  using catalog_detail::Hit;
  using catalog_detail::QueryScorer;
  auto all = [](std::uint32_t) { return true; };
  // "id score reasons…" per hit, in id order.
  auto lines = [](const QueryScorer& q, std::span<const Hit> hits) {
    std::vector<std::string> out;
    for (const Hit& h : hits) {
      const ScoredCell c = q.scored_cell(h);
      std::string line = c.id + " " + std::to_string(c.score);
      for (const std::string& r : c.reasons) line += "; " + r;
      out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const CellCatalogue small = testing::catalogue_of({cell("one", "Cache"), cell("two", "Cache twin")});
  ASSERT_EQ(rank_cells(small, "twin").matched, 1u);  // leaves its buffers for the next scorer
  QueryScorer big_q(cat, task_tokens("cache"));
  // A span into results that big_q holds, so it must be read while big_q lives. It is read only
  // after small_q has come and gone, which would expose buffers shared between the two.
  const std::span<const Hit> big_hits = big_q.score(all);
  std::vector<std::string> small_lines;
  {
    QueryScorer small_q(small, task_tokens("cache twin"));
    // The hits are turned into strings inside the block, before small_q and its buffers go away.
    small_lines = lines(small_q, small_q.score(all));
  }
  EXPECT_EQ(small_lines, (std::vector<std::string>{R"(one 2.400000; name matches "cache")",
                                                   R"(two 4.800000; name matches "cache"; name matches "twin")"}));
  EXPECT_EQ(lines(big_q, big_hits),
            (std::vector<std::string>{R"(layer 9.600000; name matches "cache")", R"(lower 5.300000; tag matches "cache")",
                                      R"(plain 9.600000; name matches "cache")", R"(twin 9.600000; name matches "cache")",
                                      R"(upper 5.300000; tag matches "cache")"}));
  // Both sets of buffers went back and serve the next requests, on either catalogue.
  EXPECT_EQ(rank_cells(cat, "cache").matched, 5u);
  EXPECT_EQ(rank_cells(small, "twin").matched, 1u);
}
}  // namespace
}  // namespace orv
