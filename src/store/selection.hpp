#pragma once
// Whether a cell is active in a workspace, decided here and nowhere else, and the two orderings
// of search items that the Skill Hub sorts by.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_write.hpp"
#include "store/records.hpp"

namespace orv {

// Membership, by exact bytes, in the lists the selection rule is made of. The tools, search,
// the manifest and the screens all ask these.
bool is_installed(const std::vector<Install>& installed, std::string_view id);
bool is_installed(const Workspace& workspace, std::string_view id);
bool is_muted(const Workspace& workspace, std::string_view id);
bool is_preset(const std::vector<std::string>& presets, std::string_view id);

// Adds an install row unless the cell has one; true when a row was added.
bool install_cell(Workspace& workspace, std::string_view id, std::int64_t now);
// Removes every row of the cell; true when any was removed.
bool uninstall_cell(Workspace& workspace, std::string_view id);

// Installed, or a catalogue preset that the workspace has not muted. Exact byte comparisons.
bool is_selected_cell(const std::vector<std::string>& presets, const Workspace& workspace, std::string_view id);

// True when a's "family" (resp. "status") text sorts strictly before b's in byte order; a value
// without that member as a string counts as the empty text.
bool order_by_family(const json::Value& a, const json::Value& b);
bool order_by_status(const json::Value& a, const json::Value& b);

}  // namespace orv
