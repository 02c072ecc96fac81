#pragma once
// The hosted workspace's endpoints as the program uses them. Every identifier goes into the path
// as one percent-encoded segment; every body is a JSON object (members in byte order of keys).
// Nothing here changes the link or the cache.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/client.hpp"
#include "control/records.hpp"

namespace orv {

struct ControlWindowState;

// ---- the actions shared by the screens and the agent tools ----

Result<Snapshot> post_approval_request(const WorkspaceLink& link, std::string_view project_id, std::string_view target,
                                       std::string_view action, std::string_view risk, std::string_view note);
// The answer as it came, whatever its shape.
Result<json::Value> start_pipeline_run(const WorkspaceLink& link, std::string_view project_id,
                                       std::string_view pipeline_id);
Result<Snapshot> post_integration_request(const WorkspaceLink& link, std::string_view project_id,
                                          std::string_view integration_key);
Result<Snapshot> push_contract(const WorkspaceLink& link, std::string_view project_id, const Contract& contract,
                               std::uint64_t revision);
// `status` "connected" with the ticked scope ids, or "disconnected" with none.
Result<Snapshot> patch_integration(const WorkspaceLink& link, std::string_view project_id,
                                   std::string_view integration_key, std::string_view status,
                                   const std::vector<std::string>& scope_ids);

// ---- the screens' own requests ----

// `name` as it should be sent (the screen trims it and sends nothing when it is empty).
Result<Snapshot> create_project(const WorkspaceLink& link, std::string_view name);
// POST for a pipeline without an id, PATCH for one with an id.
Result<Snapshot> save_pipeline(const WorkspaceLink& link, std::string_view project_id, const Pipeline& pipeline);
Result<Snapshot> delete_pipeline(const WorkspaceLink& link, std::string_view project_id, std::string_view pipeline_id);
Result<Snapshot> add_schedule(const WorkspaceLink& link, std::string_view project_id, std::string_view pipeline_id,
                              std::string_view cron);
Result<Snapshot> set_schedule_enabled(const WorkspaceLink& link, std::string_view project_id,
                                      std::string_view schedule_id, bool enabled);
Result<Snapshot> delete_schedule(const WorkspaceLink& link, std::string_view project_id, std::string_view schedule_id);
// "approve" or "reject". A standalone approval is decided by its id and its answer must read as a
// project; one of a run is decided through the run and its answer is not read.
Status decide_approval(const WorkspaceLink& link, const Approval& approval, std::string_view decision,
                       std::string_view note);

// The body form of one pipeline step: config, id, kind, name.
json::Value step_body(const Step& step);
// The run that a run-start answer names under "run" (null when there is none).
Result<PipelineRun> run_in_answer(const json::Value& answer);

// What the screens do with a hosted answer: apply it, mark the account linked, save, and show
// `notice` when there is one.
void adopt_snapshot(ControlWindowState& state, const Snapshot& snapshot, std::optional<std::string> notice = {});

}  // namespace orv
