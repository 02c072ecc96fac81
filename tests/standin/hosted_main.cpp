// The stand-in hosted workspace as a process of its own, for clients in other languages.
//
//   orv_standin_hosted_server --log FILE [--token TOKEN] [--lifetime SECONDS]
//
// Listens on a random port of 127.0.0.1, prints its base URL as the first line of stdout, and
// serves one seeded project ("p1", "Shop") whose contract, integrations, pipeline, schedule, runs
// and approvals change the way the hosted workspace changes them: a contract push must name the
// current revision (else 409) and raises it; integration and approval requests are recorded; a
// pipeline run stops at its approval gate. Every request is written to FILE as one JSON line
// {method, target, status, body} before it is answered.
//
// Commands on stdin, one per line, each acknowledged with one line on stdout:
//   bump   someone else edits the contract: the revision goes up by one ("ok <revision>")
//   quit   stop ("bye")
// The process also stops when stdin closes or when the lifetime (default 60 s) runs out.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_write.hpp"
#include "standin/hosted_workspace.hpp"

namespace {

using orv::json::Value;
using orv::standin::HostedWorkspace;
using orv::standin::Reply;
using orv::standin::Request;

constexpr std::string_view kProjectPath = "/api/projects/p1";

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Value scope(const char* id, const char* label, const char* risk) {
  return {{"id", id}, {"label", label}, {"risk", risk}};
}

Value seed_catalog() {
  return {{"integrations",
           Value::array({
               {{"key", "repo"}, {"name", "Code host"}, {"category", "code"}, {"blurb", "Source code and reviews."},
                {"risk", "medium"},
                {"scopes", Value::array({scope("read", "Read code", "low"), scope("write", "Push code", "high")})}},
               {{"key", "pay"}, {"name", "Payments"}, {"category", "billing"}, {"blurb", "Take payments."},
                {"risk", "high"}, {"scopes", Value::array({scope("charges", "Create charges", "high")})}},
               {{"key", "mail"}, {"name", "Mail"}, {"category", "messaging"}, {"blurb", "Send receipts."},
                {"risk", "low"}, {"scopes", Value::array({scope("send", "Send mail", "low")})}},
           })},
          {"skills", Value::array()},
          {"plans", Value::array()},
          {"stepKinds", Value::array()}};
}

Value seed_snapshot() {
  auto step = [](const char* id, const char* kind, const char* name, Value config) {
    return Value{{"id", id}, {"kind", kind}, {"name", name}, {"config", std::move(config)}};
  };
  return {
      {"project",
       {{"id", "p1"}, {"name", "Shop"}, {"slug", "shop"}, {"description", "The web shop"}, {"revision", 4},
        {"updatedAt", 1700000000000}}},
      {"contract",
       {{"summary", "An online shop"},
        {"frontend", "React"},
        {"database", "Postgres"},
        {"accounts", "Not decided yet"},
        {"billing", ""},
        {"deployment", ""},
        {"rules", Value::array({"No secrets in the repository"})},
        {"decisions", Value::array({{{"id", "d1"}, {"question", "Which region?"}, {"answer", "EU"},
                                     {"at", 1700000000000}}})},
        {"openQuestions", Value::array({"Which payment provider?"})},
        {"updatedAt", 1700000000000},
        {"updatedBy", "owner"}}},
      {"integrations",
       Value::array({{{"key", "pay"}, {"name", "Payments"}, {"category", "billing"}, {"status", "connected"},
                      {"scopes", Value::array({scope("charges", "Create charges", "high")})},
                      {"updatedAt", 1700000000000}}})},
      {"pipelines",
       Value::array({{{"id", "pl-release"},
                      {"name", "Release"},
                      {"trigger", "manual"},
                      {"steps", Value::array({step("s1", "validate", "Validate", {{"checks", {"lint", "test"}}}),
                                              step("s2", "review", "Review", Value::object()),
                                              step("s3", "approval", "Owner approval", {{"target", "production"}}),
                                              step("s4", "deliver", "Deliver", nullptr)})},
                      {"updated_at", 1700000000000}}})},
      {"schedules", Value::array({{{"id", "sc1"}, {"projectId", "p1"}, {"pipelineId", "pl-release"},
                                   {"cron", "0 3 * * *"}, {"label", "Nightly release"}, {"enabled", true},
                                   {"nextRun", 1700000900000}}})},
      {"runs", Value::array({{{"id", "run-0"}, {"projectId", "p1"}, {"pipelineId", "pl-release"},
                              {"pipelineName", "Release"}, {"status", "passed"}, {"trigger", "manual"},
                              {"error", ""}, {"createdAt", 1699999000000}, {"finishedAt", 1699999060000},
                              {"durationMs", 60000}, {"steps", Value::array()}}})},
      {"approvals", Value::array()},
  };
}

// The hosted side of the seeded project. Runs on the server's one thread, and on the main thread
// for stdin commands, hence the lock.
class Project {
 public:
  explicit Project(HostedWorkspace& hosted) : hosted_(hosted), catalog_(seed_catalog()), snapshot_(seed_snapshot()) {
    hosted_.set_catalog(orv::json::compact(catalog_));
    publish();
  }

  std::optional<Reply> handle(const Request& r) {
    const std::string_view target = r.target;
    if (target.substr(0, kProjectPath.size()) != kProjectPath) return std::nullopt;
    const std::string_view rest = target.substr(kProjectPath.size());
    std::lock_guard<std::mutex> lock(mu_);
    const Value body = Value::parse(r.body, nullptr, /*allow_exceptions=*/false);
    if (r.method == "PUT" && rest == "/contract") return push_contract(body);
    if (r.method == "POST" && rest == "/integrations") return request_integration(body);
    if (r.method == "POST" && rest == "/approvals") return request_approval(body);
    if (r.method == "POST" && rest.substr(0, 11) == "/pipelines/" && rest.size() > 15 &&
        rest.substr(rest.size() - 4) == "/run") {
      return start_run(std::string(rest.substr(11, rest.size() - 15)));
    }
    return std::nullopt;
  }

  std::uint64_t bump() {
    std::lock_guard<std::mutex> lock(mu_);
    snapshot_["contract"]["updatedBy"] = "owner";
    set_revision(revision() + 1);
    return revision();
  }

 private:
  std::uint64_t revision() const { return snapshot_["project"]["revision"].get<std::uint64_t>(); }
  void set_revision(std::uint64_t r) {
    snapshot_["project"]["revision"] = r;
    publish();
  }
  void publish() { hosted_.set_project("p1", orv::json::compact(snapshot_)); }
  Reply answer_snapshot() { return HostedWorkspace::json(200, orv::json::compact(snapshot_)); }
  static Reply refuse(int status, const std::string& error) {
    return HostedWorkspace::json(status, orv::json::compact(Value{{"error", error}}));
  }

  Reply push_contract(const Value& body) {
    if (!body.is_object() || !body.contains("contract") || !body["contract"].is_object() ||
        !body.contains("revision") || !body["revision"].is_number_unsigned()) {
      return refuse(400, "contract and revision are required");
    }
    if (body["revision"].get<std::uint64_t>() != revision()) {
      return refuse(409, "revision conflict: the contract is at revision " + std::to_string(revision()));
    }
    snapshot_["contract"] = body["contract"];
    set_revision(revision() + 1);
    return answer_snapshot();
  }

  Reply request_integration(const Value& body) {
    const std::string key = body.is_object() && body.contains("key") && body["key"].is_string()
                                ? body["key"].get<std::string>()
                                : std::string();
    const Value* entry = nullptr;
    for (const Value& c : catalog_["integrations"]) {
      if (c["key"] == key) entry = &c;
    }
    if (!entry) return refuse(404, "no such integration");
    Value& list = snapshot_["integrations"];
    Value* existing = nullptr;
    for (Value& i : list) {
      if (i["key"] == key) existing = &i;
    }
    if (existing) {
      (*existing)["status"] = "requested";
      (*existing)["updatedAt"] = now_ms();
    } else {
      list.push_back({{"key", key}, {"name", (*entry)["name"]}, {"category", (*entry)["category"]},
                      {"status", "requested"}, {"scopes", (*entry)["scopes"]}, {"updatedAt", now_ms()}});
    }
    publish();
    return answer_snapshot();
  }

  Reply request_approval(const Value& body) {
    if (!body.is_object()) return refuse(400, "a JSON object is required");
    auto text = [&](const char* k) {
      return body.contains(k) && body[k].is_string() ? body[k].get<std::string>() : std::string();
    };
    Value approval = {{"id", "approval-host-" + std::to_string(++counter_)}, {"projectId", "p1"}, {"runId", ""},
                      {"target", text("target")}, {"action", text("action")}, {"risk", text("risk")},
                      {"status", "pending"}, {"note", text("note")}, {"createdAt", now_ms()}, {"decidedAt", nullptr},
                      {"decidedBy", ""}};
    Value& list = snapshot_["approvals"];
    list.insert(list.begin(), std::move(approval));
    publish();
    return answer_snapshot();
  }

  Reply start_run(const std::string& pipeline_segment) {
    const Value* pipeline = nullptr;
    for (const Value& p : snapshot_["pipelines"]) {
      if (p["id"] == pipeline_segment) pipeline = &p;
    }
    if (!pipeline) return refuse(404, "pipeline not found");
    const std::int64_t at = now_ms();
    const std::string run_id = "run-" + std::to_string(++counter_);
    Value steps = Value::array();
    std::uint32_t ordinal = 0;
    for (const Value& s : (*pipeline)["steps"]) {
      const std::string kind = s["kind"].get<std::string>();
      const bool done = kind == "validate" || kind == "review";
      Value step = {{"id", run_id + "-" + s["id"].get<std::string>()}, {"ordinal", ordinal++}, {"name", s["name"]},
                    {"kind", kind}, {"status", done ? "passed" : kind == "approval" ? "waiting_approval" : "pending"},
                    {"detail", done ? "ok" : ""}, {"startedAt", nullptr}, {"finishedAt", nullptr}};
      if (done || kind == "approval") step["startedAt"] = at;
      if (done) step["finishedAt"] = at;
      steps.push_back(std::move(step));
    }
    const Value approval = {{"id", "approval-" + run_id}, {"projectId", "p1"}, {"runId", run_id},
                            {"target", "production"}, {"action", "Deliver " + (*pipeline)["name"].get<std::string>()},
                            {"risk", "high"}, {"status", "pending"}, {"note", ""}, {"createdAt", at},
                            {"decidedAt", nullptr}, {"decidedBy", ""}};
    Value run = {{"id", run_id}, {"projectId", "p1"}, {"pipelineId", (*pipeline)["id"]},
                 {"pipelineName", (*pipeline)["name"]}, {"status", "waiting_approval"}, {"trigger", "agent"},
                 {"error", ""}, {"createdAt", at}, {"finishedAt", nullptr}, {"durationMs", nullptr},
                 {"steps", std::move(steps)}, {"approval", approval}};
    snapshot_["runs"].insert(snapshot_["runs"].begin(), run);
    snapshot_["approvals"].insert(snapshot_["approvals"].begin(), approval);
    publish();
    return HostedWorkspace::json(200, orv::json::compact(Value{{"run", std::move(run)}}));
  }

  HostedWorkspace& hosted_;
  std::mutex mu_;
  Value catalog_;
  Value snapshot_;
  std::uint64_t counter_ = 0;
};

void say(const std::string& line) {
  std::cout << line << '\n' << std::flush;
}

// Ends the process without unwinding: the server thread may still be inside the hook, which uses
// objects of main. Every log line and every stdout line is already flushed.
[[noreturn]] void finish(int code) { std::_Exit(code); }

}  // namespace

int main(int argc, char** argv) {
  std::string log_path;
  std::string token = "tok-0123456789abcdef";
  long lifetime_s = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--log") log_path = argv[i + 1];
    else if (flag == "--token") token = argv[i + 1];
    else if (flag == "--lifetime") lifetime_s = std::strtol(argv[i + 1], nullptr, 10);
  }
  if (log_path.empty() || lifetime_s <= 0) {
    std::cerr << "usage: orv_standin_hosted_server --log FILE [--token TOKEN] [--lifetime SECONDS]\n";
    return 2;
  }
  std::ofstream log(log_path, std::ios::trunc);
  if (!log) {
    std::cerr << "cannot write " << log_path << "\n";
    return 2;
  }

  HostedWorkspace hosted(token);
  if (!hosted.running()) {
    std::cerr << "no loopback socket\n";
    return 1;
  }
  hosted.set_me(orv::json::compact(Value{
      {"user", {{"sub", "u1"}, {"name", "Ada"}, {"email", "ada@example.test"}}},
      {"plan", "team"},
      {"projects", Value::array({{{"id", "p1"}, {"name", "Shop"}, {"slug", "shop"}, {"revision", 4},
                                  {"pipelines", 1}, {"waiting", 0}}})},
      {"usage", {{"runsToday", 0}, {"pendingApprovals", 0}}}}));
  Project project(hosted);
  hosted.set_hook([&project](const Request& r) { return project.handle(r); });
  std::mutex log_mu;
  hosted.set_observer([&](const Request& r, const Reply& reply) {
    Value body = r.body.empty() ? Value(nullptr) : Value::parse(r.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded()) body = r.body;
    std::lock_guard<std::mutex> lock(log_mu);
    log << orv::json::compact(Value{{"method", r.method}, {"target", r.target}, {"status", reply.status},
                                    {"body", std::move(body)}})
        << '\n'
        << std::flush;
  });
  say(hosted.base_url());

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime_s);
  std::string pending;
  while (std::chrono::steady_clock::now() < end) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;  // stdin closed
    pending.append(buf, static_cast<std::size_t>(n));
    for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
      const std::string command = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (command == "bump") {
        say("ok " + std::to_string(project.bump()));
      } else if (command == "quit") {
        say("bye");
        finish(0);
      } else {
        say("unknown command: " + command);
      }
    }
  }
  finish(0);
}
