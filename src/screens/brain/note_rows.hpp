#pragma once
// The texts of the Brain screen's note list that depend on nothing but the note and the width
// of its row. The editor's tags field reads and writes through split_tags and join_tags.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/brain.hpp"
#include "store/records.hpp"

namespace orv {

// "stub", or the note's update time; on a row narrower than 520 px only the date of it.
std::string note_row_right_text(const Note& note, float row_width);

struct TitleBudget {
  float clip_width = 0;       // the title is clipped this far from the row's left edge
  std::size_t max_chars = 0;  // and cut to this many characters before that
};
TitleBudget note_title_budget(float row_width, std::string_view right_text);

// The note list's scroll area is at most this high for n notes.
float note_list_max_height(std::size_t notes);

std::size_t count_chars(std::string_view text);

}  // namespace orv
