/*
 * Scores the task over the whole catalogue, then divides the hits into primary and adjacent by a
 * threshold taken from the best score. The route plan and the recommendation share this split and
 * differ in how much of it they keep. Counts are taken from the hits before the lists are cut,
 * except the funnel's primary figure, which is the length of the list returned.
 */
#include "catalog/route_plan.hpp"

#include <algorithm>
#include <span>

#include "catalog/query_scorer.hpp"
#include "catalog/ranking.hpp"
#include "catalog/tokens.hpp"

namespace orv {

using catalog_detail::Hit;
using catalog_detail::QueryScorer;

namespace {

float threshold_for(float top) { return kPrimaryShare * top; }

// The higher of the two bounds decides. A top score of 20 asks for 9, while a top score of 10
// would ask for 4.5, so the floor of 6 applies.
bool primary(float score, bool identity, float threshold) {
  return identity && score >= kPrimaryFloor && score >= threshold;
}

// The ranking split into primary and adjacent picks, each in ranking order, cut to the first
// `primary_limit` and `adjacent_limit`; only the entries kept are fully sorted and built.
struct Split {
  std::vector<ScoredCell> primary, adjacent;
  std::uint64_t matched = 0, identity = 0, adjacent_count = 0;
};

Split split_ranking(const CellCatalogue& catalogue, std::string_view task, std::uint64_t primary_limit,
                    std::uint64_t adjacent_limit) {
  Split out;
  QueryScorer scorer(catalogue, task_tokens(task));
  if (scorer.empty()) {
    out.matched = out.identity = catalogue.cells.size();
    return out;
  }
  const std::span<Hit> hits = scorer.score([](std::uint32_t) { return true; });
  out.matched = hits.size();
  float top = 0.0f;
  // The top score is taken over all hits, so one without an identity match can still raise the
  // threshold for the others.
  for (const Hit& h : hits) {
    if (h.identity) ++out.identity;
    top = std::max(top, h.score);
  }
  const float threshold = hits.empty() ? 0.0f : threshold_for(top);
  // Partitioning does not keep any order within the two groups, which is why `take` sorts each one
  // afterwards.
  auto mid = std::partition(hits.begin(), hits.end(), [&](const Hit& h) { return primary(h.score, h.identity, threshold); });
  const std::span<Hit> prim(hits.begin(), mid), adj(mid, hits.end());
  out.adjacent_count = adj.size();
  auto before = [&](const Hit& a, const Hit& b) { return scorer.before(a, b); };
  auto take = [&](std::span<Hit> list, std::uint64_t n, std::vector<ScoredCell>& into) {
    // The limit is cut to the list's length before the signed cast, so a very large limit cannot
    // turn negative.
    const auto k = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, list.size()));
    std::partial_sort(list.begin(), list.begin() + k, list.end(), before);
    for (std::ptrdiff_t i = 0; i < k; ++i) into.push_back(scorer.scored_cell(list[static_cast<std::size_t>(i)]));
  };
  take(prim, primary_limit, out.primary);
  take(adj, adjacent_limit, out.adjacent);
  return out;
}

}  // namespace

bool is_primary_pick(const ScoredCell& pick, float top_score) {
  return primary(pick.score, pick.identity, threshold_for(top_score));
}

json::Value build_route_plan(const CellCatalogue& catalogue, std::string_view task, const Workspace& workspace,
                             std::uint64_t limit, std::uint64_t adjacent_limit) {
  Split split = split_ranking(catalogue, task, std::max<std::uint64_t>(limit, 1), adjacent_limit);
  json::Value plan = json::Value::object();
  plan["task"] = std::string(task);
  plan["considered"] = static_cast<std::uint64_t>(catalogue.cells.size());
  plan["skills"] = pick_json(split.primary, catalogue, workspace, "primary");
  plan["adjacent"] = pick_json(split.adjacent, catalogue, workspace, "adjacent");
  json::Value funnel = json::Value::object();
  funnel["scanned"] = static_cast<std::uint64_t>(catalogue.cells.size());
  // With 8 primary and 12 adjacent hits and limits of 5 and 3, the funnel shows 20 matched, 5
  // primary and 12 adjacent.
  funnel["matched"] = split.matched;
  funnel["identity"] = split.identity;
  funnel["primary"] = static_cast<std::uint64_t>(split.primary.size());
  funnel["adjacent"] = split.adjacent_count;
  plan["funnel"] = std::move(funnel);
  return plan;
}

Recommendation recommend_cells(const CellCatalogue& catalogue, std::string_view task, std::uint64_t limit) {
  // An adjacent limit of 0 means no adjacent pick is sorted or built.
  Split split = split_ranking(catalogue, task, std::max<std::uint64_t>(limit, 1), 0);
  return Recommendation{std::move(split.primary), split.matched, split.identity,
                        static_cast<std::uint64_t>(catalogue.cells.size())};
}

}  // namespace orv
