#pragma once
// JSON views of the cached control-plane records, as the agent tools and resources show them.
// Pure functions: they read nothing from disk and change nothing. The contract view and the two
// counts live with the contract (control/contract.hpp).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/records.hpp"
#include "core/json_write.hpp"

namespace orv {

json::Value scopes_json(const std::vector<Scope>& scopes);
// Appends {config, id, kind, name} of the step to `out` (an array).
void push_step_json(const Step& step, json::Value& out);
json::Value run_steps_json(const std::vector<RunStep>& steps);
json::Value approval_json(const Approval& approval);
// The list form leaves out the project and run ids.
json::Value approval_list_json(const std::vector<Approval>& approvals);
// Runs in stored order; with a pipeline id only the runs of that pipeline; at most `limit`.
json::Value runs_json(const std::vector<PipelineRun>& runs, std::optional<std::string_view> pipeline_id,
                      std::size_t limit);
json::Value schedules_json(const std::vector<Schedule>& schedules);
json::Value strings_to_json(const std::vector<std::string>& texts);

}  // namespace orv
