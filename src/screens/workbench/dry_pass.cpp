/*
 * Carries out a dry pass: it builds a cell's plan text, times that work and adds a finished run to
 * the workspace. perform_dry_pass finds the cell, reads the monotonic clock on either side of
 * dry_pass_lines and then the wall clock, which supplies both the creation time and the base of
 * the run's id. The caller passes the clocks in; DryPassClock::system gives the platform's.
 */
#include "screens/workbench/dry_pass.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "core/unicode.hpp"
#include "platform/clock.hpp"

namespace orv::screens {

namespace {

// The doctrine every cell is applied under has seven rules.
constexpr int kDoctrineRules = 7;

}  // namespace

DryPassClock DryPassClock::system() { return {platform::now_ms, platform::monotonic_ns}; }

std::vector<std::string> dry_pass_lines(const Cell& cell) {
  std::vector<std::string> lines;
  lines.reserve(2 + dry_run_passes.size() + 1);
  lines.push_back(fmt::format("{} · {}", cell.name, cell.tagline));
  lines.push_back(fmt::format("Plan: {} capabilities, {} doctrine rules applied.", cell.capabilities.size(),
                              kDoctrineRules));
  for (const auto& pass : dry_run_passes)
    lines.push_back(fmt::format("{:02} {} — {}", pass.number, pass.name, pass.text));
  lines.emplace_back("No model ran. No tokens were spent.");
  return lines;
}

std::string free_run_id(const std::vector<Run>& runs, std::int64_t created_at) {
  const std::string base = fmt::format("run_{}", created_at);
  // Holds views into the runs' own ids, so runs must stay unchanged while the set is in use. With
  // "run_5" and "run_5-2" taken, the result is "run_5-3".
  std::unordered_set<std::string_view> taken;
  for (const auto& run : runs) taken.insert(run.id);
  if (!taken.contains(base)) return base;
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = fmt::format("{}-{}", base, n);
    if (!taken.contains(candidate)) return candidate;
  }
}

std::uint64_t dry_pass_duration_ms(std::int64_t start_ns, std::int64_t end_ns) {
  // Fractions are dropped, so 2,900,000 ns gives 2. An end that is not after the start gives 0,
  // which is then raised to 1.
  const std::int64_t elapsed = end_ns > start_ns ? (end_ns - start_ns) / 1'000'000 : 0;
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(elapsed));
}

std::optional<std::vector<std::string>> perform_dry_pass(Workspace& workspace, const CellCatalogue& catalogue,
                                                         std::string_view cell_id, std::string_view prompt,
                                                         const DryPassClock& clock) {
  const Cell* found = find_cell(catalogue, cell_id);
  // An unknown cell returns before any clock is read and leaves the workspace as it was.
  if (!found) return std::nullopt;
  const Cell cell = *found;

  const std::int64_t start = clock.monotonic_ns();
  auto lines = dry_pass_lines(cell);
  const std::int64_t end = clock.monotonic_ns();

  const std::int64_t created_at = clock.wall_ms();
  Run run;
  run.id = free_run_id(workspace.runs, created_at);
  run.skillId = cell.id;
  run.skillName = cell.name;
  run.prompt = std::string(unicode::trim(prompt));
  run.status = "success";
  run.durationMs = dry_pass_duration_ms(start, end);
  run.completion = 100;
  run.createdAt = created_at;
  run.source = "workspace";
  workspace.runs.push_back(std::move(run));
  return lines;
}

}  // namespace orv::screens
