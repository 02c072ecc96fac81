/*
 * Gives the note list its texts and sizes; the right-hand text comes first, since its length
 * decides how much room the title gets.
 */
#include "screens/brain/note_rows.hpp"

#include <algorithm>
#include <cmath>

#include "core/time_format.hpp"
#include "core/unicode.hpp"

namespace orv {

std::string note_row_right_text(const Note& note, float row_width) {
  if (note.stub) return "stub";
  std::string text = format_timestamp(note.updatedAt);
  if (row_width < 520.0f && text.rfind("20", 0) == 0) {
    const std::size_t space = text.find(' ');
    if (space != std::string::npos) text.resize(space);
  }
  return text;
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0, i = 0;
  while (i < text.size()) {
    unicode::next_code_point(text, i);
    ++n;
  }
  return n;
}

TitleBudget note_title_budget(float row_width, std::string_view right_text) {
  const auto c = static_cast<float>(count_chars(right_text));
  // A 400 px row with 16 characters on the right leaves 400 - 94.4 - 12 = 293.6 px, hence 45
  // characters.
  const float b = std::max(row_width - std::min(5.4f * c + 8.0f, 150.0f) - 12.0f, 40.0f);
  const auto chars = static_cast<std::size_t>(std::max(std::floor(b / 6.4f), 6.0f));
  return {b, chars};
}

// Six notes give 156 px; seven would give 178, so the cap holds from there.
float note_list_max_height(std::size_t notes) {
  return std::min(22.0f * static_cast<float>(notes) + 24.0f, 168.0f);
}

}  // namespace orv
