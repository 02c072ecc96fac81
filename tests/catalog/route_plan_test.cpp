/*
 * Checks how scored cells are split into primary and adjacent picks, first on the bare test with
 * made-up scores, then through whole route plans and recommendations. The catalogue's words are
 * rare enough that each match is a fixed multiple of 3.2, so scores, tiers and funnel counts can
 * be worked out by hand.
 */
#include "catalog/route_plan.hpp"

#include <gtest/gtest.h>

#include "catalogue_fixture.hpp"
#include "core/json_write.hpp"

namespace orv {
namespace {

using testing::catalogue_of;
using testing::cell;
using testing::filler;
using testing::Json;

ScoredCell pick(float score, bool identity) { return ScoredCell{"id", "name", {}, score, identity}; }

TEST(PrimaryPick, FloorShareAndIdentity) {
  struct Case {
    float score, top;
    bool identity, primary;
  };
  // Three conditions meet here: an identity match, at least 6.0 points and a share of the top
  // score. 18.0 of 40.0 is 0.45 and passes; 17.9 is 0.4475 and fails. At the floor, 6.0 of 13.3 is
  // 0.451 and passes, of 13.4 only 0.448.
  const std::vector<Case> cases = {
      {18.0f, 40.0f, true, true},   {17.9f, 40.0f, true, false}, {5.9f, 5.9f, true, false},
      {6.0f, 6.0f, true, true},     {40.0f, 40.0f, false, false}, {6.0f, 13.3f, true, true},
      {6.0f, 13.4f, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_primary_pick(pick(c.score, c.identity), c.top), c.primary) << c.score << " of " << c.top;
  }
}

// Cells whose names hold distinct rare words, so each scores a known multiple of 3.2.
class RoutePlan : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cells = filler(400);
    // Name and tag: 4.0 × 3.2 + 2.2 × 3.2 = 19.84 → 19.8 per shared token.
    for (int i = 0; i < 10; ++i) {
      cells.push_back(cell("strong-" + std::to_string(i), "Gizmo " + std::to_string(i), {{"tags", {"gizmo"}}}));
    }
    // Four description words at 3.2 each give 12.8, the same as one name match at 4.0 × 3.2 for
    // "Gadget" below.
    cells.push_back(cell("described", "Other", {{"description", "gizmo gadget widget sprocket"}}));
    cells.push_back(cell("weak", "Gadget"));
    cat = catalogue_of(cells, {"strong-0"});
  }
  CellCatalogue cat;
  Workspace ws;
};

TEST_F(RoutePlan, PrimaryAndAdjacentWithFunnel) {
  Json plan = build_route_plan(cat, "gizmo gadget widget sprocket", ws, 3, 32);
  EXPECT_EQ(plan["task"], "gizmo gadget widget sprocket");
  EXPECT_EQ(plan["considered"], cat.cells.size());
  ASSERT_EQ(plan["skills"].size(), 3u);
  EXPECT_EQ(plan["skills"][0]["id"], "strong-0");
  EXPECT_EQ(plan["skills"][0]["tier"], "primary");
  EXPECT_EQ(plan["skills"][0]["active"], true);
  EXPECT_EQ(plan["skills"][2]["id"], "strong-2");
  // Eleven primary candidates (the gizmos at 19.8, "Gadget" at 12.8); the description-only
  // cell ties with "Gadget" at 12.8 but has no identity match.
  Json funnel = {{"scanned", cat.cells.size()}, {"matched", 12}, {"identity", 11}, {"primary", 3}, {"adjacent", 1}};
  EXPECT_EQ(plan["funnel"], funnel);
  ASSERT_EQ(plan["adjacent"].size(), 1u);
  EXPECT_EQ(plan["adjacent"][0]["id"], "described");
  EXPECT_EQ(plan["adjacent"][0]["tier"], "adjacent");
  EXPECT_EQ(json::compact(plan["skills"][0]["score"]), "19.8");
}

TEST_F(RoutePlan, LimitsAndEmptyTasks) {
  // A primary limit of 0 is raised to 1, while an adjacent limit of 0 is kept and empties the
  // list.
  Json one = build_route_plan(cat, "gizmo", ws, 0, 0);
  EXPECT_EQ(one["skills"].size(), 1u);
  EXPECT_EQ(one["adjacent"], Json::array());
  EXPECT_EQ(one["funnel"]["adjacent"], 1);  // the description-only cell, still counted

  Json none = build_route_plan(cat, "the of", ws, 8, 32);
  EXPECT_EQ(none["skills"], Json::array());
  EXPECT_EQ(none["funnel"]["matched"], cat.cells.size());
  EXPECT_EQ(none["funnel"]["identity"], cat.cells.size());
  EXPECT_EQ(none["funnel"]["primary"], 0);
  EXPECT_EQ(none["funnel"]["adjacent"], 0);
  EXPECT_EQ(build_route_plan(cat, "zebra", ws, 8, 32)["funnel"]["matched"], 0);
}

TEST_F(RoutePlan, NonIdentityTopPickSetsTheThreshold) {
  // Only the description cell holds these words: 6.4, top pick, never primary.
  Json plan = build_route_plan(cat, "sprocket widget", ws, 8, 32);
  // 6.4 is above the 6.0 floor, so the lack of an identity match is all that keeps this cell out.
  EXPECT_EQ(plan["skills"], Json::array());
  EXPECT_EQ(plan["adjacent"][0]["id"], "described");
  EXPECT_EQ(json::compact(plan["adjacent"][0]["score"]), "6.4");
}

TEST_F(RoutePlan, RecommendationsUseTheSameTest) {
  Recommendation r = recommend_cells(cat, "gizmo", 0);
  ASSERT_EQ(r.picks.size(), 1u);
  EXPECT_EQ(r.picks[0].id, "strong-0");
  // The ten gizmos and the description-only cell match; identity leaves out the latter.
  EXPECT_EQ(r.matched, 11u);
  EXPECT_EQ(r.identity, 10u);
  EXPECT_EQ(r.considered, cat.cells.size());
  EXPECT_TRUE(recommend_cells(cat, "sprocket", 8).picks.empty());  // 3.2 < 6.0
}

}  // namespace
}  // namespace orv
