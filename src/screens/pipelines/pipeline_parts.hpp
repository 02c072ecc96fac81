#pragma once
// The pieces the Pipelines screen draws: the list header, a pipeline card, the run detail, the
// builder card and the schedules card. Each only draws and records what was clicked, except
// where a button acts at once ("Apply step", "Add schedule").
#include <string>
#include <vector>

#include "control/records.hpp"
#include "core/color.hpp"
#include "screens/pipelines/builder_act.hpp"
#include "screens/pipelines/pipeline_actions.hpp"
#include "screens/pipelines/run_status.hpp"

namespace orv {

struct AppState;
struct ThemeState;
struct WorkspaceLink;
class Ui;

Rgba status_color(StatusTone tone, const ThemeState& theme);

void pipeline_list_header(Ui& ui, const ThemeState& theme, const WorkspaceLink& link, bool& new_pipeline,
                          bool& sync_requested);
// The last failure, drawn in the part whose action failed (a list action on its pipeline's card).
void pipeline_error_line(Ui& ui, const PipelineFields& fields, PipelineErrorAt at, std::string_view pipeline_id = {});
void pipeline_card(Ui& ui, AppState& state, const Pipeline& pipeline, PipelineListRequests& requests);
void run_detail(Ui& ui, AppState& state, const PipelineRun& run, bool& close_run, bool& open_approvals);

// The builder card's body, over the draft the screen holds for the pass.
void pipeline_builder(AppState& state, Ui& ui, std::string& name, std::string& trigger, std::vector<Step>& steps,
                      BuilderRequests& requests);

// The "scheduled pipelines" card with its rows and add row; performs its own requests.
void schedules_card(AppState& state, Ui& ui);

}  // namespace orv
