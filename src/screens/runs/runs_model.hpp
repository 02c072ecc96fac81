#pragma once
// The Runs screen's split of the local runs and its figures, and the texts of a pipeline run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control/records.hpp"
#include "store/records.hpp"

namespace orv::screens {

inline constexpr std::size_t kPipelineRunsShown = 25;

struct RunsSummary {
  std::vector<Run> own;     // newest first
  std::vector<Run> sample;  // newest first
  std::size_t succeeded = 0;
  std::size_t failed = 0;
  std::uint64_t wall_ms = 0;  // held at the largest value rather than wrapping
};

RunsSummary summarize_runs(const std::vector<Run>& runs);
// The wall-clock tile: the summed duration, or "—" when there is no own run.
std::string wall_clock_text(const RunsSummary& summary);

// "{pipeline}  ·  {status with spaces}  ·  {time}"
std::string pipeline_run_line(const PipelineRun& run);
// "{trigger} · {n} steps" ("1 step") and " · {error}" when there is an error text.
std::string pipeline_run_detail(const PipelineRun& run);

}  // namespace orv::screens
