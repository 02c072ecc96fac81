#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "store/records.hpp"
#include "store/selection.hpp"

namespace orv {

// install_cell, uninstall_cell, is_installed, is_muted and is_preset live with the selection
// rule in the store; this is the catalogue's shorthand.
inline bool is_preset(const CellCatalogue& catalogue, std::string_view id) { return is_preset(catalogue.presets, id); }

// The catalogue's packs, then the workspace's own, neither merged nor de-duplicated.
std::vector<Pack> all_packs(const std::vector<Pack>& catalogue_packs, const std::vector<Pack>& custom);

// The markdown that run_skill hands an agent: the cell's working instructions.
std::string run_skill_text(const std::vector<std::string>& presets, const Cell& cell, std::string_view prompt);

}  // namespace orv
