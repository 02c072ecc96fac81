/*
 * Computes the figures, texts and list changes behind collections on plain data, without drawing
 * anything. Installing, deleting and toggling change the workspace or list passed in; the other
 * functions return new values. A selection built up by toggling becomes a pack whose id is checked
 * against the packs already taken.
 */
#include "screens/collections/collections_model.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/unicode.hpp"
#include "mcp/selection_tools.hpp"
#include "screens/pieces/text_rules.hpp"
#include "store/selection.hpp"

namespace orv::screens {

int collections_columns(float width) {
  // Both limits are exclusive: exactly 1180 gives two columns and exactly 760 gives one.
  if (width > 1180.0f) return 3;
  if (width > 760.0f) return 2;
  return 1;
}

PackCounts pack_counts(const Pack& pack, const std::vector<std::string>& presets, const Workspace& workspace) {
  PackCounts c;
  c.total = pack.skillIds.size();
  for (const std::string& id : pack.skillIds) {
    // The two tests are independent, so one id can raise both counts, and a preset can be active
    // without being installed.
    if (is_installed(workspace.installed, id)) ++c.installed;
    if (is_selected_cell(presets, workspace, id)) ++c.active;
  }
  return c;
}

std::size_t install_pack_cells(Workspace& workspace, const CellCatalogue& catalogue,
                               const std::vector<std::string>& ids, const std::function<std::int64_t()>& now) {
  std::size_t added = 0;
  for (const std::string& id : ids) {
    if (!find_cell(catalogue, id) || is_preset(catalogue, id)) continue;
    // Only a call that reports a new row is counted, so the result can be lower than the number of
    // ids that pass the filter.
    if (install_cell(workspace, id, now())) ++added;
  }
  return added;
}

std::size_t delete_custom_packs(Workspace& workspace, std::string_view id) {
  return std::erase_if(workspace.customPacks, [&](const Pack& p) { return p.id == id; });
}

std::vector<CellRow> installed_cell_rows(const CellCatalogue& catalogue, const Workspace& workspace) {
  std::vector<CellRow> rows;
  for (const Install& i : workspace.installed) {
    // An install whose id the catalogue lacks gets no row.
    if (const Cell* c = find_cell(catalogue, i.skillId)) rows.push_back({c->id, c->name});
  }
  sort_cells_by_name(rows);
  return rows;
}

void toggle_pack_selection(std::vector<std::string>& selection, std::string_view id) {
  if (std::find(selection.begin(), selection.end(), id) == selection.end()) {
    selection.emplace_back(id);
  } else {
    // Toggling "a" in [a, b, a] leaves [b], so one click is enough to deselect.
    std::erase_if(selection, [&](const std::string& s) { return s == id; });
  }
}

std::string free_pack_id(std::int64_t now, const std::vector<Pack>& taken) {
  const std::string base = fmt::format("pack-{}", now);
  auto used = [&](const std::string& id) {
    return std::any_of(taken.begin(), taken.end(), [&](const Pack& p) { return p.id == id; });
  };
  std::string id = base;
  // With "pack-5" and "pack-5-2" taken, the loop stops at "pack-5-3".
  for (std::uint64_t n = 2; used(id); ++n) id = fmt::format("{}-{}", base, n);
  return id;
}

// The pack is returned, not stored: until the caller adds it to `taken`, the same `now` yields the
// same id.
std::optional<Pack> make_custom_pack(std::string_view typed_name, const std::vector<std::string>& selection,
                                     std::int64_t now, const std::vector<Pack>& taken) {
  const std::string_view name = unicode::trim(typed_name);
  if (selection.empty() || name.empty()) return std::nullopt;
  Pack p;
  p.id = free_pack_id(now, taken);
  p.name = std::string(name);
  p.description = fmt::format("{} selected in this workspace.", screens::count_text(selection.size(), "cell", "cells"));
  p.skillIds = selection;
  p.hue = 170;
  p.updatedAt = now;
  p.custom = true;
  return p;
}

std::string more_cells_text(std::size_t total) {
  // The early return also guards the unsigned subtraction, which would wrap for totals below six;
  // 6 gives empty text and 9 gives "+3".
  if (total <= kPackChipsShown) return {};
  return fmt::format("+{}", total - kPackChipsShown);
}

}  // namespace orv::screens

namespace orv::screens {

// Trims the name as make_custom_pack does, so a reason comes back exactly when that function would
// return no pack.
std::optional<std::string> create_pack_refusal(std::string_view typed_name, std::size_t selected) {
  const bool named = !unicode::trim(typed_name).empty();
  if (named && selected > 0) return std::nullopt;
  if (!named && selected == 0) return std::string("Name the pack and select at least one cell below to create it.");
  if (!named) return std::string("Name the pack to create it.");
  return std::string("Select at least one cell below to create the pack.");
}

}  // namespace orv::screens
