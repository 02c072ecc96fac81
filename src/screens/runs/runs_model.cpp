/*
 * Splits the local runs into own and sample ones and builds the texts the Runs screen shows.
 * summarize_runs walks the runs newest first, so both lists keep that order, and lets only own
 * runs into the counts and the total; wall_clock_text then reads that summary. The two pipeline
 * functions stand apart from it and format one record each.
 */
#include "screens/runs/runs_model.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/time_format.hpp"
#include "screens/pieces/text_rules.hpp"

namespace orv::screens {

RunsSummary summarize_runs(const std::vector<Run>& runs) {
  RunsSummary s;
  for (Run& run : runs_newest_first(runs)) {
    if (!is_own_run(run)) {
      s.sample.push_back(std::move(run));
      continue;
    }
    if (run.status == "success") ++s.succeeded;
    if (run.status == "failed") ++s.failed;
    // With 5 left below the maximum, a run of 9 ms adds 5 and later runs add 0.
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - s.wall_ms;
    s.wall_ms += std::min(room, run.durationMs);
    s.own.push_back(std::move(run));
  }
  return s;
}

std::string wall_clock_text(const RunsSummary& summary) {
  if (summary.own.empty()) return "\xE2\x80\x94";
  return duration_text(summary.wall_ms);
}

std::string pipeline_run_line(const PipelineRun& run) {
  std::string status = run.status;
  std::replace(status.begin(), status.end(), '_', ' ');
  return fmt::format("{}  \xC2\xB7  {}  \xC2\xB7  {}", run.pipelineName, status, format_timestamp(run.createdAt));
}

std::string pipeline_run_detail(const PipelineRun& run) {
  std::string out = fmt::format("{} \xC2\xB7 {}", run.trigger, screens::count_text(run.steps.size(), "step", "steps"));
  if (!run.error.empty()) out += " \xC2\xB7 " + run.error;
  return out;
}

}  // namespace orv::screens
