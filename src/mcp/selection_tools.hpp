#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "store/records.hpp"

namespace orv {

// Adds an install row unless the cell has one; true when a row was added.
bool install_cell(Workspace& workspace, std::string_view id, std::int64_t now);
// Removes every row of the cell; true when any was removed.
bool uninstall_cell(Workspace& workspace, std::string_view id);
bool is_installed(const std::vector<Install>& installed, std::string_view id);
bool is_preset(const CellCatalogue& catalogue, std::string_view id);

// The catalogue's packs, then the workspace's own, neither merged nor de-duplicated.
std::vector<Pack> all_packs(const std::vector<Pack>& catalogue_packs, const std::vector<Pack>& custom);

// The markdown that run_skill hands an agent: the cell's working instructions.
std::string run_skill_text(const std::vector<std::string>& presets, const Cell& cell, std::string_view prompt);

}  // namespace orv
