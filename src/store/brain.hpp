#pragma once
// Links between brain notes: a note's title between "[[" and "]]" in another note's body.
#include <string>
#include <string_view>
#include <vector>

#include "core/json_write.hpp"
#include "core/text.hpp"
#include "store/records.hpp"

namespace orv {

// The links of a body, trimmed, each once (exact bytes), in order of first occurrence.
std::vector<std::string> note_links(std::string_view body);
// Titles of the non-stub notes (other than `title`'s own) whose bodies link to `title`.
std::vector<std::string> backlinks(const std::vector<Note>& notes, std::string_view title);
// Whether a link names a note of this title.
inline bool title_matches(std::string_view title, std::string_view link) {
  return title.size() == link.size() && eq_ignore_ascii_case(title, link);
}
// {"edges": [{"source", "target"}…], "nodes": [{"backlinks", "id", "outgoing", "stub", "tags", "title"}…]}
json::Value brain_json(const std::vector<Note>& notes);

}  // namespace orv
