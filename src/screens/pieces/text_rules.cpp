/*
 * Turns stored values into the short texts the screens show, and orders copies of runs for them.
 * The functions keep no state and depend only on their arguments, apart from whatever
 * format_timestamp reads. sort_cells_by_name is the one that changes its argument; the run walks
 * return new vectors and leave storage order alone. The sorts are stable, so the order before
 * sorting decides between equal keys.
 */
#include "screens/pieces/text_rules.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/time_format.hpp"
#include "core/unicode.hpp"

namespace orv::screens {

std::string count_text(std::size_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

std::string truncate_chars(std::string_view text, std::size_t max) {
  // Where the characters that decide the cut are ASCII, each is one byte.
  const std::size_t decides = std::min(text.size(), max + 1);
  // Looking at max + 1 bytes is enough: if they are all ASCII, either the whole text has been seen
  // or it is certain to be cut, whatever follows. For "hello world" and a maximum of 7, six
  // characters are kept, the trailing space goes, and the result is "hello…".
  if (std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(decides),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    if (text.size() <= max) return std::string(text);
    std::size_t keep = max > 0 ? max - 1 : 0;
    while (keep > 0 && unicode::is_white_space(static_cast<unsigned char>(text[keep - 1]))) --keep;
    std::string out(text.substr(0, keep));
    out += "\xE2\x80\xA6";
    return out;
  }
  // Byte offset where each character starts, up to the one that would be cut.
  std::vector<std::size_t> starts;
  starts.reserve(std::min<std::size_t>(text.size(), max) + 1);
  std::size_t i = 0;
  // Collects at most max + 1 starts. Reaching the extra one proves the text is too long without
  // decoding the rest of it.
  while (i < text.size() && starts.size() <= max) {
    starts.push_back(i);
    unicode::next_code_point(text, i);
  }
  if (i >= text.size() && starts.size() <= max) return std::string(text);

  // Keep max − 1 characters, then drop white space from their end.
  std::size_t keep = max > 0 ? max - 1 : 0;
  while (keep > 0) {
    std::size_t at = starts[keep - 1];
    if (!unicode::is_white_space(unicode::next_code_point(text, at))) break;
    --keep;
  }
  // starts[keep] is the first byte of the first dropped character, so the cut never splits a
  // multi-byte character.
  const std::size_t end = keep < starts.size() ? starts[keep] : text.size();
  std::string out(text.substr(0, end));
  out += "\xE2\x80\xA6";
  return out;
}

bool is_own_run(const Run& run) { return run.source != "sample" && run.source != "seed"; }

std::string duration_text(std::uint64_t ms) {
  if (ms < 1000) return fmt::format("{}ms", ms);
  // 999 still reads "999ms", while 1500 reads "1.50s".
  return fmt::format("{:.2f}s", static_cast<double>(ms) / 1000.0);
}

std::vector<Run> own_runs_newest_first(const std::vector<Run>& runs, std::size_t n) {
  std::vector<const Run*> own;
  // Walking backwards puts later appended runs first, and the stable sort keeps that order among
  // equal times. Pointers are sorted so that only the runs returned are copied.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (is_own_run(*it)) own.push_back(&*it);
  }
  std::stable_sort(own.begin(), own.end(), [](const Run* a, const Run* b) { return a->createdAt > b->createdAt; });
  std::vector<Run> out;
  out.reserve(std::min(n, own.size()));
  for (std::size_t k = 0; k < own.size() && k < n; ++k) out.push_back(*own[k]);
  return out;
}

std::vector<Run> runs_newest_first(const std::vector<Run>& runs) {
  std::vector<Run> out = runs;
  std::stable_sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.createdAt > b.createdAt; });
  return out;
}

void sort_cells_by_name(std::vector<CellRow>& rows) {
  // std::string compares through char_traits<char>, which orders bytes as unsigned values.
  std::stable_sort(rows.begin(), rows.end(), [](const CellRow& a, const CellRow& b) { return a.name < b.name; });
}

std::string run_when_text(std::int64_t created_at, float row_width) {
  std::string text = format_timestamp(created_at);
  if (row_width < 900.0f) {
    const auto cut = text.find(" (");
    if (cut != std::string::npos) text.resize(cut);
  }
  return text;
}

std::size_t run_prompt_chars(float row_width) {
  // A row 1000 wide gives 340 / 6 = 56.67, so 56 characters; narrow rows never go below 12.
  const float n = row_width * 0.34f / 6.0f;
  if (!(n > 12.0f)) return 12;  // NaN too
  // Converting a float too large for size_t is undefined, so huge widths are capped before the
  // cast.
  return n >= 1e9f ? std::size_t{1'000'000'000} : static_cast<std::size_t>(n);
}

}  // namespace orv::screens
