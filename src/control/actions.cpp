/*
 * Builds the method, path and JSON body of the workspace actions and hands them to
 * control_request. Most go through snapshot_request, which also reads the answer as a Snapshot;
 * start_pipeline_run gives back raw JSON, from which run_in_answer takes the run. The request
 * functions leave local state alone and end at the first error. To keep a Snapshot, a caller
 * passes it to adopt_snapshot, which changes the window state and saves it.
 */
#include "control/actions.hpp"

#include <fmt/format.h>

#include "control/contract.hpp"
#include "control/control_file.hpp"
#include "control/sync.hpp"
#include "control/window_state.hpp"

namespace orv {

namespace {

// The id is encoded before it is joined, so "a/b" gives "/api/projects/a%2Fb" and cannot add a
// path level. An empty id is not refused here.
std::string project_path(std::string_view project_id) { return "/api/projects/" + path_segment(project_id); }

// `unreadable` is a format string checked only at run time: it takes one "{}" for the reader's
// error, and a second one would throw.
Result<Snapshot> snapshot_request(const WorkspaceLink& link, std::string_view method, const std::string& path,
                                  std::optional<json::Value> body, std::string_view unreadable) {
  auto answer = control_request(link, method, path, body);
  // An error of the request itself goes back unchanged; only an answer that arrived but does not
  // read as a Snapshot gets the `unreadable` wording.
  if (!answer) return std::move(answer).take_error();
  auto snapshot = read_snapshot(*answer);
  if (!snapshot) return fail(fmt::format(fmt::runtime(unreadable), snapshot.error()));
  return std::move(*snapshot);
}

// The value starts as an array, so an empty list is sent as [] and not as null.
json::Value strings(const std::vector<std::string>& list) {
  json::Value out = json::Value::array();
  for (const auto& s : list) out.push_back(s);
  return out;
}

}  // namespace

// The body holds no position: save_pipeline calls this once per step, and the order of the array
// is the order of the steps.
json::Value step_body(const Step& step) {
  return json::Value{{"config", step.config}, {"id", step.id}, {"kind", step.kind}, {"name", step.name}};
}

Result<Snapshot> post_approval_request(const WorkspaceLink& link, std::string_view project_id, std::string_view target,
                                       std::string_view action, std::string_view risk, std::string_view note) {
  json::Value body{{"target", target}, {"action", action}, {"risk", risk}, {"note", note}};
  return snapshot_request(link, "POST", project_path(project_id) + "/approvals", std::move(body),
                          "Could not read the approval: {}");
}

Result<json::Value> start_pipeline_run(const WorkspaceLink& link, std::string_view project_id,
                                       std::string_view pipeline_id) {
  // An empty object is passed, not an absent body, so the request still carries "{}" and its
  // Content-Type header.
  return control_request(link, "POST", project_path(project_id) + "/pipelines/" + path_segment(pipeline_id) + "/run",
                         json::Value::object());
}

Result<Snapshot> post_integration_request(const WorkspaceLink& link, std::string_view project_id,
                                          std::string_view integration_key) {
  return snapshot_request(link, "POST", project_path(project_id) + "/integrations",
                          json::Value{{"key", integration_key}}, "Could not read the integration: {}");
}

Result<Snapshot> push_contract(const WorkspaceLink& link, std::string_view project_id, const Contract& contract,
                               std::uint64_t revision) {
  // The revision travels beside the contract because contract_json does not write it.
  json::Value body{{"contract", contract_json(contract)}, {"revision", revision}};
  return snapshot_request(link, "PUT", project_path(project_id) + "/contract", std::move(body),
                          "Could not read the contract: {}");
}

Result<Snapshot> patch_integration(const WorkspaceLink& link, std::string_view project_id,
                                   std::string_view integration_key, std::string_view status,
                                   const std::vector<std::string>& scope_ids) {
  // Both keys are sent on each call, so a disconnect without scopes carries "scopes": [] and does
  // not leave the key out.
  json::Value body{{"scopes", strings(scope_ids)}, {"status", status}};
  return snapshot_request(link, "PATCH", project_path(project_id) + "/integrations/" + path_segment(integration_key),
                          std::move(body), "Could not read the integration: {}");
}

Result<Snapshot> create_project(const WorkspaceLink& link, std::string_view name) {
  return snapshot_request(link, "POST", "/api/projects", json::Value{{"description", ""}, {"name", name}},
                          "Could not read the new project: {}");
}

Result<Snapshot> save_pipeline(const WorkspaceLink& link, std::string_view project_id, const Pipeline& pipeline) {
  json::Value steps = json::Value::array();
  for (const Step& s : pipeline.steps) steps.push_back(step_body(s));
  // The pipeline's id is left out of the body; for an existing pipeline it appears in the path
  // alone.
  json::Value body{{"name", pipeline.name}, {"steps", std::move(steps)}, {"trigger", pipeline.trigger}};
  std::string path = project_path(project_id) + "/pipelines";
  // An empty id marks a pipeline the workspace has not named yet. Without this branch the PATCH
  // would go to ".../pipelines/" with nothing after the slash.
  if (pipeline.id.empty()) return snapshot_request(link, "POST", path, std::move(body), "Could not read the pipeline: {}");
  return snapshot_request(link, "PATCH", path + "/" + path_segment(pipeline.id), std::move(body),
                          "Could not read the pipeline: {}");
}

Result<Snapshot> delete_pipeline(const WorkspaceLink& link, std::string_view project_id, std::string_view pipeline_id) {
  // With no body, control_request sends no Content-Type either. The answer must still read as a
  // Snapshot, so a success status with an empty body comes back as an error.
  return snapshot_request(link, "DELETE", project_path(project_id) + "/pipelines/" + path_segment(pipeline_id),
                          std::nullopt, "Could not read the workspace: {}");
}

Result<Snapshot> add_schedule(const WorkspaceLink& link, std::string_view project_id, std::string_view pipeline_id,
                              std::string_view cron) {
  // The pipeline id is a JSON value here, so it goes out as it is, not percent-encoded as it would
  // be in a path.
  return snapshot_request(link, "POST", project_path(project_id) + "/schedules",
                          json::Value{{"cron", cron}, {"pipelineId", pipeline_id}}, "Could not read the schedule: {}");
}

Result<Snapshot> set_schedule_enabled(const WorkspaceLink& link, std::string_view project_id,
                                      std::string_view schedule_id, bool enabled) {
  // Only the switch is sent; the cron text and the pipeline id stay out of the change.
  return snapshot_request(link, "PATCH", project_path(project_id) + "/schedules/" + path_segment(schedule_id),
                          json::Value{{"enabled", enabled}}, "Could not read the schedule: {}");
}

Result<Snapshot> delete_schedule(const WorkspaceLink& link, std::string_view project_id, std::string_view schedule_id) {
  return snapshot_request(link, "DELETE", project_path(project_id) + "/schedules/" + path_segment(schedule_id),
                          std::nullopt, "Could not read the workspace: {}");
}

Status decide_approval(const WorkspaceLink& link, const Approval& approval, std::string_view decision,
                       std::string_view note) {
  json::Value body{{"decision", decision}, {"note", note}};
  // The run id alone picks the route. An approval of a run never uses its own id, and a failure
  // there is returned without trying the other route.
  if (!approval.runId.empty()) {
    auto answer = control_request(link, "POST", "/api/runs/" + path_segment(approval.runId) + "/approve", body);
    if (!answer) return std::move(answer).take_error();
    return {};
  }
  // The Snapshot is read only to prove the answer is well formed and is then dropped. A caller
  // that wants to show the decision has to get the new state another way.
  auto checked = snapshot_request(link, "POST", "/api/approvals/" + path_segment(approval.id) + "/decide",
                                  std::move(body), "Could not read the approval: {}");
  if (!checked) return std::move(checked).take_error();
  return {};
}

Result<PipelineRun> run_in_answer(const json::Value& answer) {
  // A lasting null for `run` to point at, so that an answer which is no object, or has no "run",
  // still reaches read_pipeline_run, and that reader settles the outcome.
  static const json::Value none;
  const json::Value* run = &none;
  if (answer.is_object()) {
    if (auto it = answer.find("run"); it != answer.end()) run = &*it;
  }
  return read_pipeline_run(*run);
}

// The order matters: the record must be complete, with `linked` set, before save_control compares
// it with the copy on disk and writes it. That save may replace state.control with a merged
// record, so references into it should not be kept across this call. A failed save is reported
// through the state, and the notice is still shown.
void adopt_snapshot(ControlWindowState& state, const Snapshot& snapshot, std::optional<std::string> notice) {
  apply_snapshot(state.control, snapshot);
  state.control.account.linked = true;
  save_control(state);
  if (notice) set_control_notice(state, std::move(*notice));
}

}  // namespace orv
