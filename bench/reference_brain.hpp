#pragma once
// The brain's link functions as first written: every call re-reads every body, and repeats are
// found by linear search. Kept as the reference that the indexed versions must match.
#include <string>
#include <string_view>
#include <vector>

#include "core/json_write.hpp"
#include "store/records.hpp"

namespace orv::reference {

std::vector<std::string> note_links(std::string_view body);
std::vector<std::string> backlinks(const std::vector<Note>& notes, std::string_view title);
json::Value brain_json(const std::vector<Note>& notes);

}  // namespace orv::reference
