/*
 * Carries out the clicks recorded while the builder was drawn, keeping three things in step: the
 * list, the selected index and the form. step_form_loaded is a copy of the form taken after each
 * load or apply, and apply_form_before_save compares against it to tell whether the user has
 * edited anything since.
 */
#include "screens/pipelines/builder_act.hpp"

#include <utility>

namespace orv {

void select_step_form(PipelineFields& fields, const Step& step) {
  load_step_form(fields.step_form, step);
  fields.step_form_loaded = fields.step_form;
}

void apply_selected_form(PipelineFields& fields, Step& step) {
  apply_step_form(fields.step_form, step);
  fields.step_form_loaded = fields.step_form;
}

void builder_act(PipelineFields& fields, std::vector<Step>& steps, const BuilderRequests& r,
                 const std::vector<StepKind>& hosted_kinds, std::int64_t now_ms) {
  if (r.select_step && *r.select_step < steps.size()) {
    fields.selected_step = *r.select_step;
    select_step_form(fields, steps[*r.select_step]);
  }
  if (r.remove_step && *r.remove_step < steps.size()) {
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(*r.remove_step));
    // Later steps have moved down by one, so an old index could now name a different step.
    fields.selected_step.reset();
  }
  auto move = [&](std::size_t from, std::size_t to) {
    const bool was_selected = fields.selected_step == from;
    std::swap(steps[from], steps[to]);
    fields.selected_step = to;
    // Moving the selected step keeps its form, so edits not yet applied survive: with step 1
    // selected, "↑" makes it step 0 and the fields stay. Moving another step selects that one and
    // loads its form.
    if (!was_selected) select_step_form(fields, steps[to]);
  };
  if (r.move_step_up && *r.move_step_up > 0 && *r.move_step_up < steps.size()) {
    move(*r.move_step_up, *r.move_step_up - 1);
  }
  if (r.move_step_down && *r.move_step_down + 1 < steps.size()) {
    move(*r.move_step_down, *r.move_step_down + 1);
  }
  if (r.add_step) {
    // The size passed is the one before the append, which is also the new step's index.
    steps.push_back(new_step(fields.new_step_kind, hosted_kinds, steps.size(), now_ms));
    fields.selected_step = steps.size() - 1;
    select_step_form(fields, steps.back());
  }
}

void apply_form_before_save(PipelineFields& fields, Pipeline& draft) {
  if (!fields.selected_step || *fields.selected_step >= draft.steps.size()) return;
  if (fields.step_form == fields.step_form_loaded) return;
  apply_selected_form(fields, draft.steps[*fields.selected_step]);
}

}  // namespace orv
