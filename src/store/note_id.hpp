#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/records.hpp"

namespace orv {

// "note_" + the last four characters of n in decimal + n modulo 97 (sign of n).
std::string make_note_id(std::int64_t n);
// make_note_id(n), or of n + 1, n + 2, … : the first id that no note in `notes` carries.
std::string free_note_id(const std::vector<Note>& notes, std::int64_t n);

}  // namespace orv
