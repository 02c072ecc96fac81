#pragma once
// Routing a task: the strong identity-backed picks (primary), the weaker pool (adjacent), and
// the counts of how the catalogue narrowed down.
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "catalog/scoring.hpp"
#include "core/json_write.hpp"
#include "store/records.hpp"

namespace orv {

inline constexpr float kPrimaryFloor = 6.0f;
inline constexpr float kPrimaryShare = 0.45f;

// A pick is primary when it matched an identity field and its score reaches both 6.0 and
// 0.45 times the top score (single precision).
bool is_primary_pick(const ScoredCell& pick, float top_score);

// {"adjacent", "considered", "funnel", "skills", "task"} for the ranking of `task`. The
// workspace is read for the picks' "active" flags only; a limit of 0 counts as 1, an
// adjacent limit of 0 lists no adjacent pick (the funnel still counts them).
json::Value build_route_plan(const CellCatalogue& catalogue, std::string_view task, const Workspace& workspace,
                             std::uint64_t limit, std::uint64_t adjacent_limit);

struct Recommendation {
  std::vector<ScoredCell> picks;  // the primary picks, best first, at most max(limit, 1)
  std::uint64_t matched = 0;
  std::uint64_t identity = 0;
  std::uint64_t considered = 0;
  friend bool operator==(const Recommendation&, const Recommendation&) = default;
};

// The primary picks of the ranking alone, with the ranking's counts.
Recommendation recommend_cells(const CellCatalogue& catalogue, std::string_view task, std::uint64_t limit);

}  // namespace orv
