#pragma once
// The window state the Pipelines screen owns: the draft, its error line, the selected run and
// step, the step form and the schedule form. Never stored.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "control/records.hpp"

namespace orv {

// The ten texts of the step form. They belong to no particular step: loading overwrites all of
// them, applying reads those of the step's kind.
struct StepForm {
  std::string step_checks;
  std::string step_url;
  std::string step_expect_status = "200";
  std::string step_contains;
  std::string step_checklist;
  std::string step_skill;
  std::string step_target;  // shared by the approval and deliver kinds
  std::string step_action;
  std::string step_webhook;
  std::string step_risk = "high";
  friend bool operator==(const StepForm&, const StepForm&) = default;
};

// Which part of the Pipelines screen the last failed action belongs to: its error line shows there.
// Sync: the list header's "Sync".
enum class PipelineErrorAt : std::uint8_t { List, Builder, Schedules, Sync };

struct PipelineFields {
  std::optional<Pipeline> pipeline_draft;     // the pipeline open in the builder; empty id: never saved
  std::optional<std::string> pipeline_error;  // the last failure, shown beside the action that failed
  PipelineErrorAt pipeline_error_at = PipelineErrorAt::List;
  std::string pipeline_error_id;              // the pipeline whose card a List error shows on
  std::optional<std::string> selected_run;    // the run whose detail is shown
  std::optional<std::size_t> selected_step;   // whose form the builder shows
  std::string new_step_kind = "validate";     // what the next "Add step" creates
  StepForm step_form;                         // the selected step's form
  // The form as it stood when it last matched the selected step (loaded or applied): a save
  // applies the form only when it was edited since, so saving an untouched step keeps its config
  // exactly as the hosted workspace sent it.
  StepForm step_form_loaded;
  std::string schedule_pipeline_id;
  std::string schedule_cron = "0 9 * * *";
};

}  // namespace orv
