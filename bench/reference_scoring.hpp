#pragma once
// The straightforward scoring, ranking, search and route plan: every cell's five fields
// tokenised again on every call, every cell scored, a full stable sort. Slow on purpose; the
// fast paths in src/catalog must give exactly its answers (tests/catalog/differential_test.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "catalog/ranking.hpp"
#include "catalog/scoring.hpp"
#include "core/json_write.hpp"
#include "store/records.hpp"

namespace orv::reference {

ScoredCell score_cell(const CellCatalogue& catalogue, const Cell& cell, const std::vector<std::string>& tokens);

CellRanking rank_cells(const CellCatalogue& catalogue, std::string_view task);

json::Value search_cells(const CellCatalogue& catalogue, std::string_view query,
                         std::optional<std::string_view> category, bool active_only, const Workspace& workspace,
                         std::uint64_t limit, std::uint64_t offset);

json::Value build_route_plan(const CellCatalogue& catalogue, std::string_view task, const Workspace& workspace,
                             std::uint64_t limit, std::uint64_t adjacent_limit);
// The same from a ranking already made by `rank_cells` of the task.
json::Value route_plan_from(CellRanking ranking, const CellCatalogue& catalogue, std::string_view task,
                            const Workspace& workspace, std::uint64_t limit, std::uint64_t adjacent_limit);

}  // namespace orv::reference
