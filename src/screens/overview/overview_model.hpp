#pragma once
// The Overview's figures, measured from the workspace, the catalogue and the cached control
// plane, without drawing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalogue.hpp"
#include "control/records.hpp"
#include "store/records.hpp"

namespace orv::screens {

inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr std::int64_t kHourMs = 3'600'000;

// Calls at or after now − 24 h; times in the future count.
std::size_t calls_in_last_day(const std::vector<std::int64_t>& call_times, std::int64_t now);

// Calls per hour over the last day, bucket 23 the last hour. A time in the future falls in none.
std::array<std::uint32_t, 24> pulse_buckets(const std::vector<std::int64_t>& call_times, std::int64_t now);
// A bar's height in a chart `chart_height` high, scaled to the largest bucket; never below 1.5.
float pulse_bar_height(std::uint32_t bucket, std::uint32_t largest, float chart_height);

// One tile or control-plane row: two fixed texts and the figure measured in the pass.
struct Figure {
  std::string kicker;
  std::string figure;
  std::string caption;
  friend bool operator==(const Figure&, const Figure&) = default;
};

std::array<Figure, 4> overview_figures(const CellCatalogue& catalogue, const Workspace& workspace, std::int64_t now);
std::array<Figure, 4> control_plane_figures(const Control& control);
std::size_t pending_approvals(const Control& control);

enum class Checklist : std::uint8_t { ChooseFirstCell, ConnectAgent, NextMoves };
// Presets active by default do not count as installed.
Checklist checklist_state(const Workspace& workspace, std::size_t calls24h);

// Cells per family (by family position), counted once after the catalogue is built and kept:
// the catalogue never changes, and the count walks every cell.
std::vector<std::uint32_t> family_totals(const CellCatalogue& catalogue);
// Installed rows per family in one sweep over the installed list; an id the catalogue does not
// hold counts for no family.
std::vector<std::uint32_t> installed_per_family(const CellCatalogue& catalogue, const Workspace& workspace);

// A family's coverage fill as a fraction of its track: at least 2 % once one cell is installed.
float coverage_fraction(std::uint32_t installed, std::uint32_t total);

// A constellation dot relative to the chart's centre.
struct Dot {
  float dx = 0;
  float dy = 0;
  float radius = 0;
};
Dot constellation_dot(std::size_t index, std::size_t families, std::uint32_t total);

struct PackNext {
  Pack pack;
  std::size_t active = 0;
  std::size_t total = 0;
};
// The packs with the most entries not selected, first `keep`; equal counts keep their order.
std::vector<PackNext> packs_worth_next(const CellCatalogue& catalogue, const Workspace& workspace, std::size_t keep);

// The own runs newest first by creation time (equal times in stored order), at most `n`.
std::vector<Run> recent_own_runs(const std::vector<Run>& runs, std::size_t n);

}  // namespace orv::screens
