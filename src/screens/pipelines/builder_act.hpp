#pragma once
// The builder's act step: what the clicks of one pass do to the draft's steps, the selection and
// the step form. Pure, so that it is tested without drawing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "control/records.hpp"
#include "screen_state/pipeline_fields.hpp"
#include "screens/pipelines/step_model.hpp"

namespace orv {

// Filled while the builder card is drawn; empty at the start of every pass.
struct BuilderRequests {
  std::optional<std::size_t> select_step;
  std::optional<std::size_t> remove_step;
  std::optional<std::size_t> move_step_down;
  std::optional<std::size_t> move_step_up;
  bool add_step = false;
  bool save_pipeline = false;
  bool cancel_draft = false;
};

// Loads the form from `step` and remembers it as the unedited form.
void select_step_form(PipelineFields& fields, const Step& step);
// "Apply step": the form onto the step, which the form then matches.
void apply_selected_form(PipelineFields& fields, Step& step);

// Select, remove, move up, move down and add, in that order; requests whose index does not fit
// the list (an "↑" on the first row, a "↓" on the last) do nothing.
void builder_act(PipelineFields& fields, std::vector<Step>& steps, const BuilderRequests& requests,
                 const std::vector<StepKind>& hosted_kinds, std::int64_t now_ms);

// Before a save: the selected step's form goes into the draft when it was edited since it was
// loaded, so a save never loses what the form shows and never rewrites an untouched step.
void apply_form_before_save(PipelineFields& fields, Pipeline& draft);

}  // namespace orv
