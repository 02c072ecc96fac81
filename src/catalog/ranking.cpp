/*
 * Turns scored hits into full rankings and search pages. A query with tokens goes through the
 * scorer, and its hits are sorted only as far as the answer needs; a query without tokens skips
 * scoring and uses the index's prepared name order. The hits are a view into the scorer's own
 * buffers, so the scorer has to stay alive while they are sorted and read. Both search paths
 * finish in the same page builder.
 */
#include "catalog/ranking.hpp"

#include <algorithm>
#include <span>

#include "catalog/query_scorer.hpp"
#include "catalog/tokens.hpp"
#include "store/selection.hpp"

namespace orv {

using catalog_detail::Hit;
using catalog_detail::QueryScorer;

namespace {

// The cells active in a workspace: only installed ids and presets can be, so only those are
// put to the selection rule.
std::vector<bool> active_cells(const CellCatalogue& catalogue, const Workspace& workspace) {
  std::vector<bool> active(catalogue.cells.size(), false);
  auto consider = [&](std::string_view id) {
    if (const Cell* c = find_cell(catalogue, id)) {
      // The flag depends on the id alone, so an id that is both installed and a preset gets the
      // same answer twice.
      active[*catalogue.cells.position_of(*c)] = is_selected_cell(catalogue.presets, workspace, id);
    }
  };
  for (const Install& i : workspace.installed) consider(i.skillId);
  for (const std::string& id : catalogue.presets) consider(id);
  return active;
}

// Orders `hits` so that its first `count` entries are the best `count`, in order.
void sort_prefix(std::span<Hit> hits, std::size_t count, const QueryScorer& scorer) {
  auto before = [&](const Hit& a, const Hit& b) { return scorer.before(a, b); };
  count = std::min(count, hits.size());
  // After a partial sort the entries past `count` are in no set order, so callers may read only
  // the prefix.
  if (count == hits.size()) std::sort(hits.begin(), hits.end(), before);
  else std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(count), hits.end(), before);
}

json::Value page_json(std::uint64_t total, std::uint64_t offset, json::Value items) {
  json::Value page = json::Value::object();
  // Counted before `items` is moved into the page. With total 25, offset 20 and 5 items, 20 + 5 is
  // not below 25, so "hasMore" is false. A limit of 0 with an offset below the total gives no
  // items but "hasMore" true.
  const std::uint64_t returned = items.size();
  page["total"] = total;
  page["offset"] = offset;
  page["returned"] = returned;
  page["hasMore"] = offset + returned < total;
  page["items"] = std::move(items);
  return page;
}

}  // namespace

CellRanking rank_cells(const CellCatalogue& catalogue, std::string_view task) {
  CellRanking out;
  QueryScorer scorer(catalogue, task_tokens(task));
  // Without tokens nothing is ranked: the counts cover the whole catalogue while `picks` stays
  // empty.
  if (scorer.empty()) {
    out.matched = out.identity = catalogue.cells.size();
    return out;
  }
  const std::span<Hit> hits = scorer.score([](std::uint32_t) { return true; });
  sort_prefix(hits, hits.size(), scorer);
  out.matched = hits.size();
  out.picks.reserve(hits.size());
  for (const Hit& h : hits) {
    if (h.identity) ++out.identity;
    out.picks.push_back(scorer.scored_cell(h));
  }
  return out;
}

json::Value search_item(const CellCatalogue& catalogue, const Cell& cell, const Workspace& workspace) {
  json::Value item = json::Value::object();
  item["id"] = cell.id;
  item["name"] = cell.name;
  item["tagline"] = cell.tagline;
  item["family"] = cell.category;
  item["status"] = cell.status;
  item["active"] = is_selected_cell(catalogue.presets, workspace, cell.id);
  item["installed"] = is_installed(workspace, cell.id);
  item["preset"] = is_preset(catalogue.presets, cell.id);
  item["muted"] = is_muted(workspace, cell.id);
  return item;
}

json::Value search_cells(const CellCatalogue& catalogue, std::string_view query,
                         std::optional<std::string_view> category, bool active_only, const Workspace& workspace,
                         std::uint64_t limit, std::uint64_t offset) {
  const auto& index = *catalogue.scoring;
  const bool by_family = category && !category->empty();
  std::vector<bool> active;
  // Worked out once up front, so the filter reads a flag per cell instead of applying the
  // selection rule each time.
  if (active_only) active = active_cells(catalogue, workspace);
  auto keep = [&](std::uint32_t c) {
    if (by_family && catalogue.cells[c].category != *category) return false;
    // The order of this test matters: `active` is empty unless `active_only` is set, and must not
    // be indexed then.
    return !active_only || active[c];
  };
  json::Value items = json::Value::array();
  QueryScorer scorer(catalogue, task_tokens(query));

  if (scorer.empty()) {
    // Every cell that passes, in name order: walk the prepared order of the family or catalogue.
    std::span<const std::uint32_t> order = by_family ? index.category_order(*category) : index.name_order;
    // Declared outside the branch because `order` may point into it until the page is built.
    std::vector<std::uint32_t> chosen;
    if (active_only) {
      for (std::uint32_t c : order) {
        if (active[c]) chosen.push_back(c);
      }
      order = chosen;
    }
    const std::uint64_t total = order.size();
    if (limit > 0 && offset < total) {
      // The limit is cut to the total before the addition, so a huge limit cannot wrap the sum.
      // With total 25, offset 20 and limit 10, the end is min(25, 30) = 25 and five items follow.
      const std::uint64_t end = std::min(total, offset + std::min(limit, total));
      for (std::uint64_t k = offset; k < end; ++k) items.push_back(search_item(catalogue, catalogue.cells[order[k]], workspace));
    }
    return page_json(total, offset, std::move(items));
  }

  const std::span<Hit> hits = scorer.score(keep);
  const std::uint64_t total = hits.size();
  if (limit > 0 && offset < total) {
    const std::uint64_t end = std::min(total, offset + std::min(limit, total));
    // Sorted from the start up to the page's end, since what stands on the page depends on
    // everything ranked before it. Offset 20 and limit 10 put the best 30 in order, and the last
    // 10 of those are shown.
    sort_prefix(hits, static_cast<std::size_t>(end), scorer);
    for (std::uint64_t k = offset; k < end; ++k) items.push_back(search_item(catalogue, catalogue.cells[hits[k].cell], workspace));
  }
  return page_json(total, offset, std::move(items));
}

// Keeps the order of `picks` and gives all of them the same tier, so a caller with two tiers calls
// it once for each.
json::Value pick_json(const std::vector<ScoredCell>& picks, const CellCatalogue& catalogue,
                      const Workspace& workspace, std::string_view tier) {
  json::Value out = json::Value::array();
  for (const ScoredCell& p : picks) {
    json::Value pick = json::Value::object();
    pick["id"] = p.id;
    pick["name"] = p.name;
    pick["score"] = score_number(p.score);
    pick["active"] = is_selected_cell(catalogue.presets, workspace, p.id);
    pick["tier"] = std::string(tier);
    pick["reasons"] = p.reasons;
    out.push_back(std::move(pick));
  }
  return out;
}

}  // namespace orv
