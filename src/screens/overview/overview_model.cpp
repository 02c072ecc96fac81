/*
 * Computes the Overview's numbers and short texts from the catalogue, the workspace and the
 * control records, without changing any of them. Times are milliseconds and the caller passes in
 * the current time, so a result depends on the arguments alone. Family results share one indexing,
 * the position in catalogue.families, built through a map from family key to positions. The lists
 * of packs and runs are filtered or measured first, then sorted stably, and cut to length last.
 */
#include "screens/overview/overview_model.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "control/contract.hpp"
#include "core/time_format.hpp"
#include "mcp/selection_tools.hpp"
#include "screens/pieces/text_rules.hpp"
#include "store/selection.hpp"

namespace orv::screens {

std::size_t calls_in_last_day(const std::vector<std::int64_t>& call_times, std::int64_t now) {
  // The cutoff itself still counts: with now at 100,000,000 it is 13,600,000, and a call at
  // exactly that time is included.
  const std::int64_t cutoff = now - kDayMs;
  return static_cast<std::size_t>(
      std::count_if(call_times.begin(), call_times.end(), [&](std::int64_t t) { return t >= cutoff; }));
}

std::array<std::uint32_t, 24> pulse_buckets(const std::vector<std::int64_t>& call_times, std::int64_t now) {
  std::array<std::uint32_t, 24> buckets{};
  for (std::int64_t t : call_times) {
    // Unsigned on purpose: a time in the future wraps to a huge age and falls in no bucket.
    const std::uint64_t age = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(t);
    // Whole hours of age count back from the last bucket: a call 90 minutes old has age / hour = 1
    // and lands in bucket 22. The age test keeps the quotient at 23 or less, so the index cannot
    // run below 0.
    if (age < static_cast<std::uint64_t>(kDayMs)) ++buckets[23 - age / static_cast<std::uint64_t>(kHourMs)];
  }
  return buckets;
}

float pulse_bar_height(std::uint32_t bucket, std::uint32_t largest, float chart_height) {
  // With no calls at all the largest bucket is 0, and dividing by 1 leaves every bar at the
  // minimum height.
  const float d = largest > 0 ? static_cast<float>(largest) : 1.0f;
  // Two units of the chart stay free above the tallest bar. A bucket of 3 with a largest of 12 in
  // a chart 50 high gives 0.25 * 48 = 12.
  return std::max(static_cast<float>(bucket) / d * (chart_height - 2.0f), 1.5f);
}

std::array<Figure, 4> overview_figures(const CellCatalogue& catalogue, const Workspace& workspace, std::int64_t now) {
  const auto own = std::count_if(workspace.runs.begin(), workspace.runs.end(), is_own_run);
  return {{
      {"installed", fmt::format("{}", workspace.installed.size()), "cells selected in this workspace"},
      {"families", fmt::format("{}", catalogue.families.size()), "the catalogue's whole spread"},
      {"24h agent calls", fmt::format("{}", calls_in_last_day(workspace.mcpCallTimes, now)), "recorded MCP tool calls"},
      {"dry runs", fmt::format("{}", own), "the workbench's own rows"},
  }};
}

std::size_t pending_approvals(const Control& control) { return pending_approval_count(control.approvals); }

std::array<Figure, 4> control_plane_figures(const Control& control) {
  // The 5 is the number of contract decisions and is fixed here, so it has to change together with
  // what contract_decided_count counts. Three decided give 60%.
  const float percent = static_cast<float>(contract_decided_count(control.contract)) / 5.0f * 100.0f;
  const auto connected = std::count_if(control.integrations.begin(), control.integrations.end(),
                                       [](const Integration& i) { return i.status == "connected"; });
  const std::size_t pending = pending_approvals(control);
  const std::string& project = control.account.projectName;
  return {{
      {"contract", fmt::format("{:.0f}%", percent), "five decisions recorded"},
      {"integrations", fmt::format("{}", connected), "connected with reviewed scopes"},
      {"approvals", fmt::format("{}", pending), pending > 0 ? "production is paused" : "nothing is waiting"},
      {"last sync", format_timestamp(control.account.lastSync), project.empty() ? "no project selected" : project},
  }};
}

// The order of the tests is the rule: an empty installed list asks for a first cell even when
// calls were recorded, and the call count matters only after that.
Checklist checklist_state(const Workspace& workspace, std::size_t calls24h) {
  if (workspace.installed.empty()) return Checklist::ChooseFirstCell;
  if (calls24h == 0) return Checklist::ConnectAgent;
  return Checklist::NextMoves;
}

namespace {

// Family key -> the positions of the families holding it (a key may repeat).
TextMap<std::vector<std::size_t>> family_positions(const CellCatalogue& catalogue) {
  // Built once per count so that each cell costs one lookup instead of a scan over the families.
  TextMap<std::vector<std::size_t>> positions;
  for (std::size_t f = 0; f < catalogue.families.size(); ++f) positions[catalogue.families[f].key].push_back(f);
  return positions;
}

}  // namespace

std::vector<std::uint32_t> family_totals(const CellCatalogue& catalogue) {
  const auto positions = family_positions(catalogue);
  std::vector<std::uint32_t> total(catalogue.families.size(), 0);
  for (std::size_t i = 0; i < catalogue.cells.size(); ++i) {
    auto it = positions.find(catalogue.cells.category(i));
    // A cell whose category matches no family key is left out, so the totals may add up to less
    // than the number of cells.
    if (it == positions.end()) continue;
    // Families sharing a key each receive the full count: with one key at positions 2 and 5, a
    // matching cell raises both.
    for (std::size_t f : it->second) ++total[f];
  }
  return total;
}

std::vector<std::uint32_t> installed_per_family(const CellCatalogue& catalogue, const Workspace& workspace) {
  std::vector<std::uint32_t> installed(catalogue.families.size(), 0);
  // Still one zero per family, so callers can index the result; only the building of the map is
  // saved.
  if (workspace.installed.empty()) return installed;
  const auto positions = family_positions(catalogue);
  // Counts rows, not distinct cells: an id listed twice would count twice.
  for (const Install& i : workspace.installed) {
    const Cell* c = find_cell(catalogue, i.skillId);
    if (!c) continue;
    auto it = positions.find(c->category);
    if (it == positions.end()) continue;
    for (std::size_t f : it->second) ++installed[f];
  }
  return installed;
}

float coverage_fraction(std::uint32_t installed, std::uint32_t total) {
  const float f = total > 0 ? static_cast<float>(installed) / static_cast<float>(total) : 0.0f;
  // Keeps a sliver visible for small shares: 1 of 200 is 0.005 and is raised to 0.02, while 0 of
  // 200 stays 0.
  const float floor = installed > 0 ? 0.02f : 0.0f;
  return std::max(f, floor);
}

// Spreads the families evenly by angle on a flattened ellipse, with distance and radius growing
// with the square root of the total. Index 1 of 4 with 100 cells has s = 10, a quarter turn and d
// = 45, so dx is about 0, dy 27.9 and the radius 4.2. families must not be 0, as it divides the
// index.
Dot constellation_dot(std::size_t index, std::size_t families, std::uint32_t total) {
  const float s = std::sqrt(static_cast<float>(total));
  const float angle = static_cast<float>(index) / static_cast<float>(families) * 2.0f * std::numbers::pi_v<float>;
  const float d = 1.9f * s + 26.0f;
  return {d * std::cos(angle), 0.62f * d * std::sin(angle), 0.22f * s + 2.0f};
}

std::vector<PackNext> packs_worth_next(const CellCatalogue& catalogue, const Workspace& workspace, std::size_t keep) {
  std::vector<PackNext> packs;
  for (Pack& p : all_packs(catalogue.packs, workspace.customPacks)) {
    PackNext n;
    n.total = p.skillIds.size();
    for (const std::string& id : p.skillIds) {
      // Each entry adds at most one, so active never exceeds total and the unsigned subtraction in
      // the sort below cannot wrap.
      if (is_selected_cell(catalogue.presets, workspace, id)) ++n.active;
    }
    // The move comes last because it empties p, whose skillIds the count above still reads.
    n.pack = std::move(p);
    packs.push_back(std::move(n));
  }
  // Sorts by entries missing, not by share: 2 of 10 (8 missing) comes before 0 of 5 (5 missing).
  // Complete packs go to the end but are not removed, so they appear when keep leaves room.
  std::stable_sort(packs.begin(), packs.end(),
                   [](const PackNext& a, const PackNext& b) { return a.total - a.active > b.total - b.active; });
  if (packs.size() > keep) packs.resize(keep);
  return packs;
}

std::vector<Run> recent_own_runs(const std::vector<Run>& runs, std::size_t n) {
  std::vector<Run> own;
  for (const Run& r : runs) {
    if (is_own_run(r)) own.push_back(r);
  }
  // Sorting before the cut matters: cutting first would keep the earliest stored runs instead of
  // the newest.
  std::stable_sort(own.begin(), own.end(), [](const Run& a, const Run& b) { return a.createdAt > b.createdAt; });
  if (own.size() > n) own.resize(n);
  return own;
}

}  // namespace orv::screens
