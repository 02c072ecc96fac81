#pragma once
// Whether a cell is active in a workspace, decided here and nowhere else, and the two orderings
// of search items that the Skill Hub sorts by.
#include <string>
#include <string_view>
#include <vector>

#include "core/json_write.hpp"
#include "store/records.hpp"

namespace orv {

// Installed, or a catalogue preset that the workspace has not muted. Exact byte comparisons.
bool is_selected_cell(const std::vector<std::string>& presets, const Workspace& workspace, std::string_view id);

// True when a's "family" (resp. "status") text sorts strictly before b's in byte order; a value
// without that member as a string counts as the empty text.
bool order_by_family(const json::Value& a, const json::Value& b);
bool order_by_status(const json::Value& a, const json::Value& b);

}  // namespace orv
