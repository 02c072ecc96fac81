#pragma once
// The catalogue ranked against a task, and the search pages over it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "catalog/scoring.hpp"
#include "core/json_write.hpp"
#include "store/records.hpp"

namespace orv {

struct CellRanking {
  std::uint64_t matched = 0;   // picks; every cell when the task has no tokens
  std::uint64_t identity = 0;  // picks with the identity flag; every cell without tokens
  std::vector<ScoredCell> picks;  // best first
  friend bool operator==(const CellRanking&, const CellRanking&) = default;
};

// Every cell scoring above 0, best first: higher score, then name bytes, then catalogue order.
CellRanking rank_cells(const CellCatalogue& catalogue, std::string_view task);

// One page of the cells that pass the filters (family, then active in the workspace) and the
// query: {"hasMore", "items", "offset", "returned", "total"}. An absent or empty category
// filters nothing; without query tokens every cell that passes is kept, in name order.
json::Value search_cells(const CellCatalogue& catalogue, std::string_view query,
                         std::optional<std::string_view> category, bool active_only, const Workspace& workspace,
                         std::uint64_t limit, std::uint64_t offset);

// One search item: id, name, tagline, family, status and the four selection flags.
json::Value search_item(const CellCatalogue& catalogue, const Cell& cell, const Workspace& workspace);

// Ranked cells as JSON pick objects {"active", "id", "name", "reasons", "score", "tier"}.
json::Value pick_json(const std::vector<ScoredCell>& picks, const CellCatalogue& catalogue,
                      const Workspace& workspace, std::string_view tier);

}  // namespace orv
