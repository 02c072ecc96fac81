/*
 * Refreshes the cached control plane from the hosted workspace. The sync asks for the account, the
 * catalogue and the chosen project in that order, and puts each answer into the cache before
 * sending the next request. The first failure ends it with a text in the error slot, so the file
 * is written only after the last step. Applying a snapshot is also how accepted sends reach the
 * cache, so it must not drop entries that still wait.
 */
#include "control/sync.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "control/client.hpp"
#include "control/control_file.hpp"
#include "control/unsent.hpp"
#include "control/window_state.hpp"
#include "platform/clock.hpp"

namespace orv {

void apply_me_to_account(Control& control, const Me& me) {
  Account& a = control.account;
  a.name = me.user.name;
  a.email = me.user.email;
  a.plan = me.plan;
  control.projects = me.projects;
  // A project that is already chosen stays chosen, even when the new list lacks it.
  if (a.projectId.empty() && !me.projects.empty()) {
    a.projectId = me.projects.front().id;
    a.projectName = me.projects.front().name;
  }
}

void apply_snapshot(Control& control, const Snapshot& s) {
  // What was recorded here and not sent yet is no part of the hosted answer, and stays.
  Contract contract = s.contract;
  std::vector<Approval> approvals = s.approvals;
  // Must run before the assignments below, because it looks for waiting entries in the old
  // contract and approvals of `control`.
  keep_unsent(control, contract, approvals);
  control.contract = std::move(contract);
  control.integrations = s.integrations;
  control.pipelines = s.pipelines;
  control.schedules = s.schedules;
  control.runs = s.runs;
  control.approvals = std::move(approvals);
  control.account.projectId = s.project.id;
  control.account.projectName = s.project.name;
  // The next contract push names this revision, so it has to come from the same answer as the
  // contract.
  control.account.revision = s.project.revision;
  control.account.lastSync = platform::now_ms();
  control.updated_at = platform::now_ms();
}

std::string token_preview(std::string_view token) {
  // At most 12 bytes, and never more than a quarter of the token, so that little of a short
  // token is ever shown or stored in the clear.
  constexpr std::size_t kKeep = 12;
  if (token.size() <= kKeep) return "\u2026";
  // A 40-byte token gives 10 bytes, a 13-byte one gives 3, and from 48 bytes on the limit of 12
  // holds.
  std::size_t cut = std::min(kKeep, token.size() / 4);
  // Back to the first byte of the character that the cut falls into.
  while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) --cut;
  return std::string(token.substr(0, cut)) + "\u2026";
}

bool sync_control(ControlWindowState& state) {
  auto failed = [&](std::string text) {
    state.link_error = std::move(text);
    return false;
  };
  Control& control = state.control;

  auto me_answer = control_request(state.link, "GET", "/api/me");
  if (!me_answer) return failed(me_answer.error());
  auto me = read_me(*me_answer);
  if (!me) return failed(fmt::format("Could not read the account: {}", me.error()));
  // Comes before the project request, since it may pick the project id used there.
  apply_me_to_account(control, *me);

  auto catalog_answer = control_request(state.link, "GET", "/api/catalog");
  if (!catalog_answer) return failed(catalog_answer.error());
  auto catalog = read_catalog(*catalog_answer);
  if (!catalog) return failed(fmt::format("Could not read the catalogue: {}", catalog.error()));
  control.catalog = std::move(*catalog);

  // An account without projects still syncs: only the project part and the token preview are left
  // as they were.
  if (!control.account.projectId.empty()) {
    auto project = control_request(state.link, "GET", "/api/projects/" + path_segment(control.account.projectId));
    if (!project) return failed(project.error());
    auto snapshot = read_snapshot(*project);
    if (!snapshot) return failed(fmt::format("Could not read the project: {}", snapshot.error()));
    apply_snapshot(control, *snapshot);
    control.account.tokenPreview = token_preview(state.link.token);
  }

  control.account.linked = true;
  control.account.base = state.link.base;
  save_control(state);
  state.link_error.reset();
  // Counted after the snapshot is in, so the notice describes the new cache.
  const std::size_t pipelines = control.pipelines.size(), runs = control.runs.size();
  set_control_notice(state, fmt::format("synced {} \u00b7 {} {} \u00b7 {} {}", control.account.projectName, pipelines,
                                        pipelines == 1 ? "pipeline" : "pipelines", runs, runs == 1 ? "run" : "runs"));
  return true;
}

}  // namespace orv
