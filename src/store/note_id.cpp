#include "store/note_id.hpp"

#include <algorithm>
#include <limits>

namespace orv {

std::string make_note_id(std::int64_t n) {
  const std::string digits = std::to_string(n);
  const std::string tail = digits.size() > 4 ? digits.substr(digits.size() - 4) : digits;
  return "note_" + tail + std::to_string(n % 97);
}

std::string free_note_id(const std::vector<Note>& notes, std::int64_t n) {
  auto taken = [&](const std::string& id) {
    return std::any_of(notes.begin(), notes.end(), [&](const Note& note) { return note.id == id; });
  };
  // 97 × 10000 consecutive numbers cover every id of the form, so the search always ends.
  for (;; n = n == std::numeric_limits<std::int64_t>::max() ? 0 : n + 1) {
    std::string id = make_note_id(n);
    if (!taken(id)) return id;
  }
}

}  // namespace orv
