#pragma once
// The Workbench's dry pass: the fixed five-pass plan written out for one cell, timed, and
// recorded as a run of the local workspace. No model runs.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "store/records.hpp"

namespace orv::screens {

struct DryRunPass {
  int number;
  std::string_view name;
  std::string_view text;
};

inline constexpr std::array<DryRunPass, 5> dry_run_passes = {{
    {1, "orient", "Read the task and restate every clause of it"},
    {2, "select", "Name the active cells that materially help, and why the rest stay unused"},
    {3, "plan", "Write the steps, the checks and the failure paths before touching anything"},
    {4, "check", "Apply the doctrine: no guess, route around blockers, verify each claim"},
    {5, "close", "State what is done, what is open and what is blocked, with evidence"},
}};

// The clocks a dry pass reads; tests step them by hand.
struct DryPassClock {
  std::function<std::int64_t()> wall_ms;       // Unix milliseconds, 0 before 1970
  std::function<std::int64_t()> monotonic_ns;  // for the elapsed time only
  static DryPassClock system();
};

// The eight lines: the cell, its plan size, the five passes and the closing statement.
std::vector<std::string> dry_pass_lines(const Cell& cell);

// "run_{created_at}", or with "-2", "-3", … appended until no run of `runs` has that id, so two
// passes in one millisecond (or a clock stuck before 1970) never collapse into one run.
std::string free_run_id(const std::vector<Run>& runs, std::int64_t created_at);

// Whole milliseconds between two monotonic readings, never below 1.
std::uint64_t dry_pass_duration_ms(std::int64_t start_ns, std::int64_t end_ns);

// Times the lines for `cell_id`, appends the run to the workspace and returns the lines; returns
// nothing and changes nothing when the catalogue lacks the cell. Saving is the caller's.
std::optional<std::vector<std::string>> perform_dry_pass(Workspace& workspace, const CellCatalogue& catalogue,
                                                         std::string_view cell_id, std::string_view prompt,
                                                         const DryPassClock& clock);

}  // namespace orv::screens
