/*
 * Turns records into JSON rows for tool and resource answers. The list builders start from an
 * explicit array, so empty input gives [] and not null, and rows keep the order of the input.
 * Larger rows are put together from smaller builders: a run embeds its steps through
 * run_steps_json and its approval through approval_json, which in turn extends the row made by
 * approval_list_json.
 */
#include "mcp/control_views.hpp"

#include "mcp/tool_frame.hpp"

namespace orv {

json::Value scopes_json(const std::vector<Scope>& scopes) {
  json::Value out = json::Value::array();
  for (const Scope& s : scopes) out.push_back({{"id", s.id}, {"label", s.label}, {"risk", s.risk}});
  return out;
}

void push_step_json(const Step& step, json::Value& out) {
  out.push_back({{"config", step.config}, {"id", step.id}, {"kind", step.kind}, {"name", step.name}});
}

json::Value run_steps_json(const std::vector<RunStep>& steps) {
  json::Value out = json::Value::array();
  for (const RunStep& s : steps) {
    out.push_back({{"detail", s.detail},
                   {"finishedAt", or_null(s.finishedAt)},
                   {"id", s.id},
                   {"kind", s.kind},
                   {"name", s.name},
                   {"ordinal", s.ordinal},
                   {"startedAt", or_null(s.startedAt)},
                   {"status", s.status}});
  }
  return out;
}

json::Value approval_json(const Approval& a) {
  // Wraps the approval in a one-element list and takes that row, so a field added to the list form
  // shows up here too. One input gives one row, so at(0) has something to return.
  json::Value out = approval_list_json({a}).at(0);
  out["projectId"] = a.projectId;
  out["runId"] = a.runId;
  return out;
}

json::Value approval_list_json(const std::vector<Approval>& approvals) {
  json::Value out = json::Value::array();
  for (const Approval& a : approvals) {
    out.push_back({{"action", a.action},
                   {"createdAt", a.createdAt},
                   {"decidedAt", or_null(a.decidedAt)},
                   {"decidedBy", a.decidedBy},
                   {"id", a.id},
                   {"note", a.note},
                   {"risk", a.risk},
                   {"status", a.status},
                   {"target", a.target}});
  }
  return out;
}

json::Value runs_json(const std::vector<PipelineRun>& runs, std::optional<std::string_view> pipeline_id,
                      std::size_t limit) {
  json::Value out = json::Value::array();
  for (const PipelineRun& r : runs) {
    // The limit counts rows written, not runs looked at: with limit 2 and runs of pipelines A, B,
    // A, A filtered on A, the first and third are returned and the loop stops at the fourth. A
    // limit of 0 gives an empty array.
    if (out.size() >= limit) break;
    // A run without a pipeline id matches no filter, but is listed when no filter is given.
    if (pipeline_id && (!r.pipelineId || *r.pipelineId != *pipeline_id)) continue;
    out.push_back({{"approval", or_null(r.approval, approval_json)},
                   {"createdAt", r.createdAt},
                   {"error", r.error},
                   {"id", r.id},
                   {"pipeline", r.pipelineName},
                   {"status", r.status},
                   {"steps", run_steps_json(r.steps)},
                   {"trigger", r.trigger}});
  }
  return out;
}

json::Value schedules_json(const std::vector<Schedule>& schedules) {
  json::Value out = json::Value::array();
  for (const Schedule& s : schedules) {
    out.push_back({{"cron", s.cron},
                   {"enabled", s.enabled},
                   {"id", s.id},
                   {"label", s.label},
                   {"lastRun", or_null(s.lastRun)},
                   {"nextRun", s.nextRun},
                   {"pipelineId", s.pipelineId},
                   {"projectId", s.projectId}});
  }
  return out;
}

json::Value strings_to_json(const std::vector<std::string>& texts) {
  json::Value out = json::Value::array();
  for (const std::string& t : texts) out.push_back(t);
  return out;
}

}  // namespace orv
