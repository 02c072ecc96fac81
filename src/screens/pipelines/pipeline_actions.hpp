#pragma once
// What the Pipelines screen does after it has drawn: the requests of the pipeline list, the
// draft's save, and the schedules card's requests. Each hosted request goes through the control
// plane; each failure becomes the one text of `pipeline_error`.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "control/records.hpp"
#include "screen_state/pipeline_fields.hpp"
#include "screens/pipelines/step_model.hpp"

namespace orv {

struct ControlWindowState;

// The clicks of the pipeline list in one pass.
struct PipelineListRequests {
  bool new_pipeline = false;
  bool sync_requested = false;
  std::optional<std::string> edit_request;    // pipeline id
  std::optional<std::string> run_request;     // pipeline id
  std::optional<std::string> delete_request;  // pipeline id
};

// New, edit, delete, run, then sync, each that is set.
void act_on_pipeline_list(ControlWindowState& state, PipelineFields& fields, const PipelineListRequests& requests,
                          const WallClock& clock);

// "Save pipeline" on the draft the screen took out of `pipeline_draft`. A refused name or a
// failed hosted save keeps the draft open, with the form applied and the step still selected; a
// save that went through closes it.
void save_draft(ControlWindowState& state, PipelineFields& fields, Pipeline draft, std::int64_t now_ms);

// The schedules card. "Add schedule" acts at once; toggles and removals after the card.
void add_schedule_now(ControlWindowState& state, PipelineFields& fields);
struct ScheduleRequests {
  std::optional<std::pair<std::string, bool>> toggle;  // schedule id, the new value
  std::optional<std::string> remove;                   // schedule id
};
void act_on_schedules(ControlWindowState& state, PipelineFields& fields, const ScheduleRequests& requests);

inline constexpr const char* kRunNeedsLinkText =
    "Link the workspace to run a pipeline. The run needs the hosted contract and approval record.";
inline constexpr const char* kNameNeededText = "A pipeline needs a name.";
inline constexpr const char* kSchedulesNeedLinkText = "Scheduled pipelines need the hosted workspace.";
inline constexpr const char* kChoosePipelineText = "Choose a pipeline first.";

}  // namespace orv
