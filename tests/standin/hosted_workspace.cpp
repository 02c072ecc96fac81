/*
 * Imitates an account and projects API from JSON texts held in memory. The server hands a request
 * to answer_for, which gets the reply from route and shows both to the observer before returning.
 * route tries its sources in a fixed order: token check, fixed answer, hook, then the built-in
 * endpoints. mu_ guards the texts, fixed answers and callbacks, because a test may change them
 * while the server runs; it is released while a callback runs.
 */
#include "standin/hosted_workspace.hpp"

namespace orv::standin {

namespace {

constexpr const char* kEmptySnapshot = R"({"project":{"id":"","name":""}})";

// A string shorter than the prefix compares unequal, so it needs no length check of its own.
bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

Reply HostedWorkspace::json(int status, std::string body) {
  Reply r;
  r.status = status;
  r.headers.push_back({"Content-Type", "application/json"});
  r.body = std::move(body);
  return r;
}

HostedWorkspace::HostedWorkspace(std::string token, std::chrono::seconds lifetime)
    : token_(std::move(token)),
      me_(R"({"user":{"sub":"u1","name":"Ada","email":"ada@example.test"},"plan":"team","projects":[],)"
          R"("usage":{"runsToday":0,"pendingApprovals":0}})"),
      catalog_("{}"),
      run_answer_(R"({"run":{"id":"run-1","pipelineName":"Release","status":"running"}})"),
      server_([this](const Request& r) { return answer_for(r); }, lifetime) {}

void HostedWorkspace::set_me(std::string j) {
  std::lock_guard<std::mutex> lock(mu_);
  me_ = std::move(j);
}
void HostedWorkspace::set_catalog(std::string j) {
  std::lock_guard<std::mutex> lock(mu_);
  catalog_ = std::move(j);
}
void HostedWorkspace::set_project(std::string segment, std::string snapshot_json) {
  std::lock_guard<std::mutex> lock(mu_);
  projects_[std::move(segment)] = std::move(snapshot_json);
}
void HostedWorkspace::set_run_answer(std::string j) {
  std::lock_guard<std::mutex> lock(mu_);
  run_answer_ = std::move(j);
}
void HostedWorkspace::answer(std::string method, std::string target, Reply reply) {
  std::lock_guard<std::mutex> lock(mu_);
  fixed_[{std::move(method), std::move(target)}] = std::move(reply);
}

void HostedWorkspace::forget_answer(const std::string& method, const std::string& target) {
  std::lock_guard<std::mutex> lock(mu_);
  fixed_.erase({method, target});
}

void HostedWorkspace::set_hook(Hook hook) {
  std::lock_guard<std::mutex> lock(mu_);
  hook_ = std::move(hook);
}
void HostedWorkspace::set_observer(Observer observer) {
  std::lock_guard<std::mutex> lock(mu_);
  observer_ = std::move(observer);
}

Reply HostedWorkspace::answer_for(const Request& r) {
  Reply reply = route(r);
  // Copied under the lock and called after its release: mu_ is not recursive, so an observer that
  // used a setter would otherwise block itself.
  Observer observer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    observer = observer_;
  }
  if (observer) observer(r, reply);
  return reply;
}

Reply HostedWorkspace::route(const Request& r) {
  Hook hook;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string* auth = r.header("authorization");
    if (!auth || *auth != "Bearer " + token_) return json(401, R"({"error":"invalid token"})");
    // The key holds the whole target with its query, so an answer fixed for "/api/me" does not
    // apply to "/api/me?x=1".
    if (auto it = fixed_.find({r.method, r.target}); it != fixed_.end()) return it->second;
    hook = hook_;
  }
  if (hook) {
    if (auto reply = hook(r)) return std::move(*reply);
  }

  // Locked again only after the hook has returned, so texts the hook has just set already show in
  // this answer.
  std::lock_guard<std::mutex> lock(mu_);

  const std::string& t = r.target;
  if (r.method == "GET" && t == "/api/me") return json(200, me_);
  if (r.method == "GET" && t == "/api/catalog") return json(200, catalog_);
  if (r.method == "POST" && t == "/api/projects") return json(201, kEmptySnapshot);
  if (starts_with(t, "/api/runs/") && r.method == "POST") return json(200, R"({"ok":true})");
  if (starts_with(t, "/api/approvals/") && r.method == "POST") {
    // The approval's id is not looked at: the answer is the snapshot of the first project in key
    // order.
    return json(200, projects_.empty() ? kEmptySnapshot : projects_.begin()->second);
  }
  if (starts_with(t, "/api/projects/")) {
    const std::string rest = t.substr(std::string("/api/projects/").size());
    // For "p1/run" the segment is "p1"; with no slash, the whole rest is the segment, including a
    // query if there is one.
    const std::string segment = rest.substr(0, rest.find('/'));
    auto it = projects_.find(segment);
    if (it == projects_.end()) return json(404, R"({"error":"project not found"})");
    // The method plays no part here, and an unknown project has already got its 404, even for a
    // run.
    if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, "/run") == 0) return json(200, run_answer_);
    return json(200, it->second);
  }
  return json(404, R"({"error":"no such endpoint"})");
}

}  // namespace orv::standin
