#include "screens/pipelines/pipeline_actions.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "control/actions.hpp"
#include "control/control_file.hpp"
#include "control/sync.hpp"
#include "control/window_state.hpp"
#include "core/find_by_id.hpp"
#include "core/unicode.hpp"
#include "screens/pipelines/builder_act.hpp"
#include "screens/pipelines/run_status.hpp"

namespace orv {

namespace {

const std::string& project_id(const ControlWindowState& state) { return state.control.account.projectId; }

void fail_at(PipelineFields& fields, PipelineErrorAt at, std::string text, std::string pipeline_id = {}) {
  fields.pipeline_error = std::move(text);
  fields.pipeline_error_at = at;
  fields.pipeline_error_id = std::move(pipeline_id);
}

// A success clears the error of its own part only.
void clear_at(PipelineFields& fields, PipelineErrorAt at) {
  if (fields.pipeline_error_at == at) fields.pipeline_error.reset();
}

// The hosted answer to a schedule request: its failure stays on the schedules card until the
// next schedule request goes through.
void schedule_answer(ControlWindowState& state, PipelineFields& fields, const Result<Snapshot>& snapshot,
                     std::optional<std::string> notice = {}) {
  if (!snapshot) {
    fail_at(fields, PipelineErrorAt::Schedules, snapshot.error());
    return;
  }
  clear_at(fields, PipelineErrorAt::Schedules);
  adopt_snapshot(state, *snapshot, std::move(notice));
}

bool names_a_pipeline(const ControlWindowState& state, const std::string& id) {
  return find_by_id(state.control.pipelines, id) != nullptr;
}

void delete_request(ControlWindowState& state, PipelineFields& fields, const std::string& id) {
  clear_at(fields, PipelineErrorAt::List);
  if (state.link.linked()) {
    auto snapshot = delete_pipeline(state.link, project_id(state), id);
    if (snapshot) adopt_snapshot(state, *snapshot, "pipeline deleted");
    else fail_at(fields, PipelineErrorAt::List, snapshot.error(), id);
  } else {
    std::erase_if(state.control.pipelines, [&](const Pipeline& p) { return p.id == id; });
    save_control(state);
  }
  // Whatever the outcome, the builder no longer edits a pipeline the user chose to delete.
  if (fields.pipeline_draft && fields.pipeline_draft->id == id) fields.pipeline_draft.reset();
}

void run_request(ControlWindowState& state, PipelineFields& fields, const std::string& id) {
  clear_at(fields, PipelineErrorAt::List);
  if (!state.link.linked()) {
    fail_at(fields, PipelineErrorAt::List, kRunNeedsLinkText, id);
    return;
  }
  auto answer = start_pipeline_run(state.link, project_id(state), id);
  if (!answer) {
    fail_at(fields, PipelineErrorAt::List, answer.error(), id);
    return;
  }
  std::optional<std::string> notice;
  if (auto run = run_in_answer(*answer)) {
    fields.selected_run = run->id;
    notice = fmt::format("{} \u00b7 {}", run->pipelineName, run_status_text(run->status));
  }
  sync_control(state);
  // The run's own line is what the user asked about; the sync's count would hide it.
  if (notice) set_control_notice(state, std::move(*notice));
}

}  // namespace

void act_on_pipeline_list(ControlWindowState& state, PipelineFields& fields, const PipelineListRequests& r,
                          const WallClock& clock) {
  if (r.new_pipeline) {
    fields.pipeline_draft = release_template(clock);
    fields.selected_step.reset();
  }
  if (r.edit_request) {
    if (const Pipeline* chosen = find_by_id(state.control.pipelines, *r.edit_request)) {
      fields.pipeline_draft = *chosen;
      fields.selected_step.reset();
      clear_at(fields, PipelineErrorAt::Builder);
    }
  }
  if (r.delete_request) delete_request(state, fields, *r.delete_request);
  if (r.run_request) run_request(state, fields, *r.run_request);
  if (r.sync_requested && state.link.linked()) {
    // Its failure shows under the button, where a success's notice shows; Workspace has it too.
    if (sync_control(state)) clear_at(fields, PipelineErrorAt::Sync);
    else fail_at(fields, PipelineErrorAt::Sync, state.link_error.value_or(std::string()));
  }
}

void save_draft(ControlWindowState& state, PipelineFields& fields, Pipeline draft, std::int64_t now_ms) {
  apply_form_before_save(fields, draft);
  const std::string name(unicode::trim(draft.name));
  if (name.empty()) {
    fail_at(fields, PipelineErrorAt::Builder, kNameNeededText);
    fields.pipeline_draft = std::move(draft);
    return;
  }
  clear_at(fields, PipelineErrorAt::Builder);
  // The name as saved, sent and said, linked or not: without the outer spaces it was typed with.
  draft.name = name;
  if (state.link.linked()) {
    auto snapshot = save_pipeline(state.link, project_id(state), draft);
    if (!snapshot) {
      // The hosted side refused or could not be reached: nothing the user built is thrown away.
      fail_at(fields, PipelineErrorAt::Builder, snapshot.error());
      fields.pipeline_draft = std::move(draft);
      return;
    }
    adopt_snapshot(state, *snapshot, fmt::format("{} saved", draft.name));
  } else {
    if (draft.id.empty()) draft.id = fmt::format("local-{}", now_ms < 0 ? 0 : now_ms);
    if (Pipeline* stored = find_by_id(state.control.pipelines, draft.id)) *stored = draft;
    else state.control.pipelines.push_back(draft);
    save_control(state);
    set_control_notice(state, "pipeline saved locally; link the workspace to run it");
  }
  fields.pipeline_draft.reset();
  fields.selected_step.reset();
}

void add_schedule_now(ControlWindowState& state, PipelineFields& fields) {
  if (!state.link.linked()) {
    fail_at(fields, PipelineErrorAt::Schedules, kSchedulesNeedLinkText);
    return;
  }
  // A chosen pipeline that has since been deleted is no choice: nothing is sent for it.
  if (fields.schedule_pipeline_id.empty() || !names_a_pipeline(state, fields.schedule_pipeline_id)) {
    fail_at(fields, PipelineErrorAt::Schedules, kChoosePipelineText);
    return;
  }
  schedule_answer(state, fields,
                  add_schedule(state.link, project_id(state), fields.schedule_pipeline_id, fields.schedule_cron),
                  "schedule created");
}

void act_on_schedules(ControlWindowState& state, PipelineFields& fields, const ScheduleRequests& r) {
  if (!state.link.linked()) return;
  if (r.toggle) {
    schedule_answer(state, fields,
                    set_schedule_enabled(state.link, project_id(state), r.toggle->first, r.toggle->second));
  }
  if (r.remove) schedule_answer(state, fields, delete_schedule(state.link, project_id(state), *r.remove));
}

}  // namespace orv
