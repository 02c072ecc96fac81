#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_write.hpp"
#include "store/records.hpp"

namespace orv {

// Writes or updates a note (found by id, else by title) and opens a stub for every link whose
// title has no note yet. Returns a copy of the note written.
Note write_note(Workspace& workspace, const std::optional<std::string>& id, std::string_view title,
                const std::string& body, std::vector<std::string> tags, std::int64_t now);
std::vector<std::string> tags_from_json(const json::Value& tags);
json::Value tag_counts_json(const std::vector<Note>& notes);

}  // namespace orv
