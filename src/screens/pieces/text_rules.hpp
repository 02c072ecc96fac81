#pragma once
// The text rules several screens share, and the run walks behind them: cut texts, counts,
// durations, the run table's columns, own runs in order, cells by name. None of them draws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.hpp"

namespace orv::screens {

// At most `max` characters (Unicode scalar values, never bytes): a longer text keeps its first
// max − 1 characters without trailing white space and ends in "…". Maximum 0 or 1 gives "…" for
// any non-empty text.
std::string truncate_chars(std::string_view text, std::size_t max);

// "{n} {one}" for 1, "{n} {many}" otherwise: "1 scope", "0 scopes", "2 scopes".
std::string count_text(std::size_t n, std::string_view one, std::string_view many);

// A run the user made, as opposed to the sample rows a fresh workspace is seeded with. Sample
// rows are listed apart and never counted in a figure.
bool is_own_run(const Run& run);

// "{}ms" below a second, else seconds with two decimals ("1.50s").
std::string duration_text(std::uint64_t ms);

// Up to `n` copies of the own runs, newest first by creation time; runs made at the same moment
// come most recently appended first. Stored order alone is not enough: a merging save sorts the
// runs newest first, so storage order is not append order once another writer took part.
std::vector<Run> own_runs_newest_first(const std::vector<Run>& runs, std::size_t n);

// A copy of the runs, newest first by creation time; equal times keep their stored order.
std::vector<Run> runs_newest_first(const std::vector<Run>& runs);

// One installed cell as the pickers show it.
struct CellRow {
  std::string id;
  std::string name;
  friend bool operator==(const CellRow&, const CellRow&) = default;
};

// Stable, by the name's bytes (upper case before lower case; a prefix first).
void sort_cells_by_name(std::vector<CellRow>& rows);

// The run table's "when" column: the full time, or on a row narrower than 900 points only the
// part before " (" so the date and clock time still fit.
std::string run_when_text(std::int64_t created_at, float row_width);
// How many characters of the prompt a run row of this width shows.
std::size_t run_prompt_chars(float row_width);

}  // namespace orv::screens
