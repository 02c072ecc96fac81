/*
 * Scores cells against a task's tokens by building word sets for each cell afresh, then ranks them
 * for search pages and route plans. score_cell does the matching for both paths; rank_cells sorts
 * the cells that scored, and route_plan_from splits that ranking into primary and adjacent picks.
 * search_cells filters before it scores, so cells outside the category or selection cost no
 * matching. Nothing is cached between calls.
 */
#include "reference_scoring.hpp"

#include <algorithm>
#include <unordered_set>

#include "catalog/tokens.hpp"
#include "core/unicode.hpp"
#include "store/selection.hpp"

namespace orv::reference {

namespace {

using TokenSet = std::unordered_set<std::string>;

void add_tokens(TokenSet& set, std::string_view text) {
  for (std::string& t : text_tokens(unicode::to_lower(text))) set.insert(std::move(t));
}

struct Ranked {
  std::size_t position;
  ScoredCell scored;
};

// Higher scores come first and equal scores go by name. Cells equal in both keep their catalogue
// order, because the callers use a stable sort.
bool best_first(const Ranked& a, const Ranked& b) {
  if (a.scored.score != b.scored.score) return a.scored.score > b.scored.score;
  return a.scored.name < b.scored.name;
}

}  // namespace

ScoredCell score_cell(const CellCatalogue& catalogue, const Cell& cell, const std::vector<std::string>& tokens) {
  ScoredCell out{cell.id, cell.name, {}, 0.0f, false};
  if (tokens.empty()) return out;
  // Indexed like kScoredFields: name, tags, capabilities, tagline, description. The order here
  // must follow that table, or a field would get another's weight and label.
  TokenSet sets[5];
  add_tokens(sets[0], cell.name);
  for (const auto& t : cell.tags) add_tokens(sets[1], t);
  for (const auto& t : cell.capabilities) add_tokens(sets[2], t);
  add_tokens(sets[3], cell.tagline);
  add_tokens(sets[4], cell.description);
  float score = 0.0f;
  for (const std::string& t : tokens) {
    for (std::size_t f = 0; f < 5; ++f) {
      // A word counts once per field however often the field repeats it, but a word in both name
      // and tags earns both weights.
      if (!sets[f].count(t)) continue;
      score += kScoredFields[f].weight * salience(catalogue, t);
      out.reasons.push_back(match_reason(kScoredFields[f].label, t));
      if (kScoredFields[f].identity) out.identity = true;
    }
    // Latent terms add a reduced share to the score but give no reason and never set identity, so
    // a cell found through them alone can be matched yet never primary.
    for (std::string_view u : latent_terms(t)) {
      for (std::size_t f = 0; f < 5; ++f) {
        if (sets[f].count(std::string(u))) score += kScoredFields[f].weight * salience(catalogue, u) * kLatentShare;
      }
    }
  }
  out.score = round_score(score);
  return out;
}

CellRanking rank_cells(const CellCatalogue& catalogue, std::string_view task) {
  CellRanking out;
  const auto tokens = task_tokens(task);
  if (tokens.empty()) {
    // Without tokens both counts are the whole catalogue while picks stays empty, so a plan
    // reports everything as matched and lists nothing.
    out.matched = out.identity = catalogue.cells.size();
    return out;
  }
  std::vector<Ranked> kept;
  for (std::size_t p = 0; p < catalogue.cells.size(); ++p) {
    ScoredCell s = reference::score_cell(catalogue, catalogue.cells[p], tokens);
    if (s.identity) ++out.identity;
    if (s.score > 0.0f) kept.push_back({p, std::move(s)});
  }
  out.matched = kept.size();
  std::stable_sort(kept.begin(), kept.end(), best_first);
  for (Ranked& r : kept) out.picks.push_back(std::move(r.scored));
  return out;
}

json::Value search_cells(const CellCatalogue& catalogue, std::string_view query,
                         std::optional<std::string_view> category, bool active_only, const Workspace& workspace,
                         std::uint64_t limit, std::uint64_t offset) {
  const auto tokens = task_tokens(query);
  std::vector<Ranked> kept;
  for (std::size_t p = 0; p < catalogue.cells.size(); ++p) {
    const Cell& cell = catalogue.cells[p];
    // An empty category means no filter, the same as nullopt.
    if (category && !category->empty() && cell.category != *category) continue;
    if (active_only && !is_selected_cell(catalogue.presets, workspace, cell.id)) continue;
    if (tokens.empty()) {
      kept.push_back({p, ScoredCell{cell.id, cell.name, {}, 0.0f, false}});
      continue;
    }
    ScoredCell s = reference::score_cell(catalogue, cell, tokens);
    if (s.score > 0.0f) kept.push_back({p, std::move(s)});
  }
  std::stable_sort(kept.begin(), kept.end(), best_first);
  json::Value items = json::Value::array();
  const std::uint64_t total = kept.size();
  if (limit > 0) {
    // With 45 kept, offset 40 and limit 20, this adds 5 items, and hasMore is false because 40 + 5
    // is not below 45.
    for (std::uint64_t k = offset; k < total && k < offset + limit; ++k) {
      items.push_back(search_item(catalogue, catalogue.cells[kept[k].position], workspace));
    }
  }
  json::Value page = json::Value::object();
  page["total"] = total;
  page["offset"] = offset;
  page["returned"] = static_cast<std::uint64_t>(items.size());
  page["hasMore"] = offset + items.size() < total;
  page["items"] = std::move(items);
  return page;
}

json::Value build_route_plan(const CellCatalogue& catalogue, std::string_view task, const Workspace& workspace,
                             std::uint64_t limit, std::uint64_t adjacent_limit) {
  return route_plan_from(reference::rank_cells(catalogue, task), catalogue, task, workspace, limit, adjacent_limit);
}

json::Value route_plan_from(CellRanking ranking, const CellCatalogue& catalogue, std::string_view task,
                            const Workspace& workspace, std::uint64_t limit, std::uint64_t adjacent_limit) {
  // Relies on picks being sorted best first. A best score of 20 sets the bar at 9; a best of 10
  // gives 4.5, and the fixed minimum of 6 below decides instead.
  const float threshold = ranking.picks.empty() ? 0.0f : 0.45f * ranking.picks.front().score;
  std::vector<ScoredCell> primary, adjacent;
  for (ScoredCell& p : ranking.picks) {
    if (p.identity && p.score >= 6.0f && p.score >= threshold) primary.push_back(std::move(p));
    else adjacent.push_back(std::move(p));
  }
  // A limit of 0 still keeps one primary pick. Those cut here are dropped, not moved to adjacent.
  primary.resize(std::min<std::size_t>(primary.size(), std::max<std::uint64_t>(limit, 1)));
  // Counted before the cut, so the funnel shows all adjacent cells, while its primary figure is
  // the number left after the cut.
  const std::uint64_t adjacent_count = adjacent.size();
  adjacent.resize(std::min<std::size_t>(adjacent.size(), adjacent_limit));
  json::Value plan = json::Value::object();
  plan["task"] = std::string(task);
  plan["considered"] = static_cast<std::uint64_t>(catalogue.cells.size());
  plan["skills"] = pick_json(primary, catalogue, workspace, "primary");
  plan["adjacent"] = pick_json(adjacent, catalogue, workspace, "adjacent");
  plan["funnel"] = {{"scanned", static_cast<std::uint64_t>(catalogue.cells.size())},
                    {"matched", ranking.matched},
                    {"identity", ranking.identity},
                    {"primary", static_cast<std::uint64_t>(primary.size())},
                    {"adjacent", adjacent_count}};
  return plan;
}

}  // namespace orv::reference
