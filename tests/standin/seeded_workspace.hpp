#pragma once
// A hosted workspace with state: one seeded project ("p1", "Shop") whose contract, integrations,
// pipelines, schedules, runs and approvals change the way the hosted workspace changes them, and
// room for more projects. Shared by the in-process tests and the stand-in process.
//
// What it answers (ids in paths are percent-decoded before they are looked up):
//   GET    /api/me, /api/catalog, /api/projects/{p}
//   POST   /api/projects                          {description, name}: a new empty project
//   PUT    /api/projects/{p}/contract             must name the current revision (else 409)
//   POST   /api/projects/{p}/integrations         {key}: status "requested"
//   PATCH  /api/projects/{p}/integrations/{key}   {scopes, status}: the catalogue's scopes of those ids
//   POST   /api/projects/{p}/approvals            a standalone pending approval
//   POST   /api/projects/{p}/pipelines            {name, steps, trigger}: id "pl-{n}"
//   PATCH  /api/projects/{p}/pipelines/{id}       the same body; replaces name, trigger and steps
//   DELETE /api/projects/{p}/pipelines/{id}
//   POST   /api/projects/{p}/pipelines/{id}/run   runs up to the first approval step and waits there
//   POST   /api/projects/{p}/schedules            {cron, pipelineId}: five cron fields, else 400
//   PATCH  /api/projects/{p}/schedules/{id}       {enabled}
//   DELETE /api/projects/{p}/schedules/{id}
//   POST   /api/runs/{id}/approve                 {decision, note}: finishes or stops the waiting run
//   POST   /api/approvals/{id}/decide             {decision, note}: decides a standalone approval
// Every change answers with the project's snapshot (a run start with {"run": …}, a run decision
// with {"ok": true, "run": …}); refusals are {"error": text} with 400, 404 or 409. A fixed answer
// set with answer() wins over all of this.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_write.hpp"
#include "standin/hosted_workspace.hpp"

namespace orv::standin {

struct LoggedRequest {
  std::string method;
  std::string target;  // as sent, percent-encoding included
  std::string body;    // the bytes as received
  int status = 0;      // of the answer given
};

class SeededWorkspace {
 public:
  static constexpr const char* kSeedProject = "p1";

  explicit SeededWorkspace(std::string token = "tok-0123456789abcdef",
                           std::chrono::seconds lifetime = std::chrono::seconds(120));
  SeededWorkspace(const SeededWorkspace&) = delete;
  SeededWorkspace& operator=(const SeededWorkspace&) = delete;

  bool running() const { return hosted_.running(); }
  std::string base_url() const { return hosted_.base_url(); }
  const std::string& token() const { return hosted_.token(); }
  // A fixed answer for "METHOD target" (target as sent), e.g. a refusal.
  void answer(std::string method, std::string target, Reply reply) {
    hosted_.answer(std::move(method), std::move(target), std::move(reply));
  }
  void forget_answer(const std::string& method, const std::string& target) { hosted_.forget_answer(method, target); }

  // Someone else edits the contract of `project`: its revision goes up by one; the new revision.
  std::uint64_t bump(std::string_view project = kSeedProject);
  // An empty project with this id (as stored, not encoded) and name, listed by /api/me.
  void add_project(std::string id, std::string name);
  // Direct edits of the hosted state, as the website would make them.
  void edit_project(std::string_view project, const std::function<void(json::Value& snapshot)>& edit);
  void edit_catalog(const std::function<void(json::Value& catalog)>& edit);
  json::Value project(std::string_view project = kSeedProject) const;

  // Every request in the order answered, with the status it got.
  std::vector<LoggedRequest> log() const;
  void clear_log();
  // Told of every request with its answer, before the answer is sent (e.g. a file log).
  void set_observer(HostedWorkspace::Observer observer);

  static json::Value seed_catalog();
  static json::Value seed_snapshot();

 private:
  std::optional<Reply> handle(const Request& r);
  Reply project_route(json::Value& p, const std::string& method, const std::vector<std::string>& rest,
                      const json::Value& body);
  Reply decide_run(const std::string& run_id, const json::Value& body);
  Reply decide_standalone(const std::string& approval_id, const json::Value& body);
  json::Value* find_project(std::string_view id);
  json::Value me() const;

  mutable std::mutex mu_;
  json::Value catalog_;
  std::vector<json::Value> projects_;  // snapshots, in creation order
  std::uint64_t counter_ = 0;
  std::vector<LoggedRequest> log_;
  HostedWorkspace::Observer observer_;
  HostedWorkspace hosted_;  // last: its server calls back into the members above until it stops
};

}  // namespace orv::standin
