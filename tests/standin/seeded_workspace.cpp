/*
 * Answers the workspace API from JSON snapshots held in memory, so a change made by one request is
 * seen by the next. The constructor installs handle() as the hook of hosted_; handle() splits the
 * path, parses the body, takes mu_ and passes the work to project_route(), decide_run() or
 * decide_standalone(), which edit a snapshot in projects_ in place and build the reply. Those
 * three, find_project() and me() expect mu_ to be held already, while the public methods that
 * touch the state lock it themselves. Requests are checked before the snapshot is written, so a
 * refusal leaves it as it was. counter_ feeds the ids of new projects, pipelines, approvals, runs
 * and schedules alike.
 */
#include "standin/seeded_workspace.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>

namespace orv::standin {

namespace {

using json::Value;

// Used for the signed-in user and for decidedBy. The step details and run error in decide_run()
// spell the name out as literals, so a change here has to be made there too.
constexpr std::string_view kUserName = "Ada";

// Wall-clock milliseconds since the epoch, the unit of the createdAt, updatedAt and nextRun
// members.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Reply reply_json(int status, const Value& v) { return HostedWorkspace::json(status, json::compact(v)); }
Reply refuse(int status, const std::string& error) { return reply_json(status, Value{{"error", error}}); }

Value scope(const char* id, const char* label, const char* risk) {
  return {{"id", id}, {"label", label}, {"risk", risk}};
}

// A text member of an object body, or empty.
std::string text_of(const Value& body, const char* key) {
  // A missing member, a member of another type and a body that is not an object all give "", so
  // callers can read optional text without checking the body first.
  if (!body.is_object()) return {};
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Tells a member sent as "" from one that is missing or not text, which text_of() cannot do.
bool has_text(const Value& body, const char* key) {
  if (!body.is_object()) return false;
  auto it = body.find(key);
  return it != body.end() && it->is_string();
}

// Strips spaces, tabs and line breaks at both ends; text made only of these gives "", which the
// name checks rely on.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The path's segments after the leading "/", each percent-decoded; false for a broken escape.
bool split_path(std::string_view target, std::vector<std::string>& out) {
  // The query is cut off first, so a "/" or "%" after the "?" plays no part in the split.
  target = target.substr(0, target.find('?'));
  if (target.empty() || target.front() != '/') return false;
  target.remove_prefix(1);
  std::string seg;
  // Runs one step past the last character so that the final segment is stored too. Splitting
  // happens on the raw text before decoding, so "/api/projects/a%2Fb" gives "api", "projects" and
  // "a/b": an encoded slash stays inside its segment. A trailing "/" adds an empty segment.
  for (std::size_t i = 0; i <= target.size(); ++i) {
    if (i == target.size() || target[i] == '/') {
      out.push_back(std::move(seg));
      seg.clear();
      continue;
    }
    if (target[i] == '%') {
      // Both hex digits must lie inside the target: for "%41" at the very end, i + 2 is the last
      // index and passes, while "%4" is refused.
      if (i + 2 >= target.size()) return false;
      const int hi = hex(target[i + 1]);
      const int lo = hex(target[i + 2]);
      if (hi < 0 || lo < 0) return false;
      seg.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
      continue;
    }
    seg.push_back(target[i]);
  }
  return true;
}

// Five fields of digits, "*", "/", "," and "-": what the hosted scheduler accepts.
bool cron_ok(std::string_view cron) {
  // Stream extraction skips runs of blanks, so extra spaces between or around the fields do not
  // matter. "0 3 * * *" counts five and passes; "0 3 * *" counts four and fails. Characters and
  // field count are what is checked, not the range of the numbers.
  std::istringstream in{std::string(cron)};
  std::string field;
  int n = 0;
  while (in >> field) {
    if (field.find_first_not_of("0123456789*/,-") != std::string::npos) return false;
    ++n;
  }
  return n == 5;
}

std::string slug_of(std::string_view name) {
  std::string out;
  // The unsigned type matters: std::isalnum is undefined for negative values other than EOF, which
  // bytes of UTF-8 text could give as plain char. Such bytes count as separators, a run of
  // separators becomes one "-", and none is left at either end: " My  Shop!" gives "my-shop". A
  // name without ASCII letters or digits gives "".
  for (unsigned char c : name) {
    if (std::isalnum(c) && c < 0x80) out.push_back(static_cast<char>(std::tolower(c)));
    else if (!out.empty() && out.back() != '-') out.push_back('-');
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// The starting state of a project made by add_project() or by POST. The revision starts at 1, so
// the first contract update has to name revision 1.
Value empty_snapshot(const std::string& id, const std::string& name, const std::string& description) {
  return {{"project",
           {{"id", id}, {"name", name}, {"slug", slug_of(name)}, {"description", description}, {"revision", 1},
            {"updatedAt", now_ms()}}},
          {"contract", Value::object()},
          {"integrations", Value::array()},
          {"pipelines", Value::array()},
          {"schedules", Value::array()},
          {"runs", Value::array()},
          {"approvals", Value::array()}};
}

// The first object of `list` whose `key` member equals `id`, or null; const follows the list.
template <class J>
J* find_by_id(J& list, std::string_view id, const char* key = "id") {
  // The pointer leads into the list itself, so callers edit through it; it stops being valid once
  // the list grows or loses an element. Entries that are not objects or lack the key are skipped.
  for (J& v : list) {
    if (v.is_object() && v.contains(key) && v[key] == id) return &v;
  }
  return nullptr;
}

// Changes the time alone; the revision counts contract edits and is raised separately.
void touch(Value& p) { p["project"]["updatedAt"] = now_ms(); }

// The four members of a step, as sent; false when the list is not one of step objects.
bool read_steps(const Value& body, Value& steps) {
  // The caller has made sure that body is an object. Without a "steps" member the result is an
  // empty list and still true, so a pipeline PATCH that leaves steps out clears them. Members
  // other than the four are dropped, and a missing config becomes null.
  steps = Value::array();
  if (!body.contains("steps")) return true;
  const Value& list = body["steps"];
  if (!list.is_array()) return false;
  for (const Value& s : list) {
    if (!s.is_object() || !has_text(s, "kind")) return false;
    steps.push_back({{"id", text_of(s, "id")},
                     {"kind", text_of(s, "kind")},
                     {"name", text_of(s, "name")},
                     {"config", s.contains("config") ? s["config"] : Value(nullptr)}});
  }
  return true;
}

}  // namespace

// The integrations a project may request, with the scopes they offer. project_route() looks up
// keys and scope ids here and copies what it finds into the project. Value::array is spelled out
// because a bare brace list of pairs would be read as an object.
Value SeededWorkspace::seed_catalog() {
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

// Times and ids are fixed, so two calls give equal values. The contract is at revision 4, and the
// "pl-release" pipeline has an approval as its third step, so running it stops there with one step
// still to come.
Value SeededWorkspace::seed_snapshot() {
  auto step = [](const char* id, const char* kind, const char* name, Value config) {
    return Value{{"id", id}, {"kind", kind}, {"name", name}, {"config", std::move(config)}};
  };
  return {
      {"project",
       {{"id", kSeedProject}, {"name", "Shop"}, {"slug", "shop"}, {"description", "The web shop"}, {"revision", 4},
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
      {"schedules", Value::array({{{"id", "sc1"}, {"projectId", kSeedProject}, {"pipelineId", "pl-release"},
                                   {"cron", "0 3 * * *"}, {"label", "Nightly release"}, {"enabled", true},
                                   {"nextRun", 1700000900000}}})},
      {"runs", Value::array({{{"id", "run-0"}, {"projectId", kSeedProject}, {"pipelineId", "pl-release"},
                              {"pipelineName", "Release"}, {"status", "passed"}, {"trigger", "manual"},
                              {"error", ""}, {"createdAt", 1699999000000}, {"finishedAt", 1699999060000},
                              {"durationMs", 60000}, {"steps", Value::array()}}})},
      {"approvals", Value::array()},
  };
}

SeededWorkspace::SeededWorkspace(std::string token, std::chrono::seconds lifetime)
    : catalog_(seed_catalog()), projects_{seed_snapshot()}, hosted_(std::move(token), lifetime) {
  // Both callbacks capture this, which is why the class cannot be copied. handle() has released
  // mu_ by the time it returns, so the observer can lock it again.
  hosted_.set_hook([this](const Request& r) { return handle(r); });
  hosted_.set_observer([this](const Request& r, const Reply& reply) {
    HostedWorkspace::Observer extra;
    {
      std::lock_guard<std::mutex> lock(mu_);
      log_.push_back({r.method, r.target, r.body, reply.status});
      // The observer is copied under the lock and called after it is released. std::mutex is not
      // recursive, so an observer that called log() or project() with mu_ still held would
      // deadlock. The entry is already in the log when it runs.
      extra = observer_;
    }
    if (extra) extra(r, reply);
  });
}

// Stands for an edit by someone else: with the seed at revision 4 this returns 5, and a client
// that then sends its contract with revision 4 gets a 409. An unknown project gives 0. The
// contract's content stays the same apart from updatedBy.
std::uint64_t SeededWorkspace::bump(std::string_view project) {
  std::lock_guard<std::mutex> lock(mu_);
  Value* p = find_project(project);
  if (!p) return 0;
  (*p)["contract"]["updatedBy"] = "owner";
  const std::uint64_t next = (*p)["project"]["revision"].get<std::uint64_t>() + 1;
  (*p)["project"]["revision"] = next;
  return next;
}

// The id has to be new, since lookups stop at the first project that matches.
void SeededWorkspace::add_project(std::string id, std::string name) {
  std::lock_guard<std::mutex> lock(mu_);
  projects_.push_back(empty_snapshot(id, name, ""));
}

// The callback runs with mu_ held, so it must not call back into this object's locking methods. An
// unknown project means the callback is not run. Neither the revision nor updatedAt is changed
// here; the callback does that if it wants it.
void SeededWorkspace::edit_project(std::string_view project, const std::function<void(Value&)>& edit) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Value* p = find_project(project)) edit(*p);
}

void SeededWorkspace::edit_catalog(const std::function<void(Value&)>& edit) {
  std::lock_guard<std::mutex> lock(mu_);
  edit(catalog_);
}

// Returns a copy, which later requests do not alter, or a null value for an unknown id.
Value SeededWorkspace::project(std::string_view project) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (const Value& p : projects_) {
    if (p["project"]["id"] == project) return p;
  }
  return nullptr;
}

std::vector<LoggedRequest> SeededWorkspace::log() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

void SeededWorkspace::clear_log() {
  std::lock_guard<std::mutex> lock(mu_);
  log_.clear();
}

void SeededWorkspace::set_observer(HostedWorkspace::Observer observer) {
  std::lock_guard<std::mutex> lock(mu_);
  observer_ = std::move(observer);
}

// Needs mu_ held. The pointer is good until projects_ grows, because push_back may move the
// snapshots.
Value* SeededWorkspace::find_project(std::string_view id) {
  for (Value& p : projects_) {
    if (p["project"]["id"] == id) return &p;
  }
  return nullptr;
}

// Needs mu_ held. The counts are worked out from the snapshots on each call, so a decided approval
// drops out of "waiting" and "pendingApprovals" without further bookkeeping. For a project,
// "pipelines" is a number here, not the list.
Value SeededWorkspace::me() const {
  Value projects = Value::array();
  std::uint32_t pending_all = 0;
  for (const Value& p : projects_) {
    std::uint32_t waiting = 0;
    for (const Value& a : p["approvals"]) {
      if (a.value("status", "") == "pending") ++waiting;
    }
    pending_all += waiting;
    const Value& meta = p["project"];
    projects.push_back({{"id", meta["id"]},
                        {"name", meta["name"]},
                        {"slug", meta["slug"]},
                        {"description", meta["description"]},
                        {"revision", meta["revision"]},
                        {"pipelines", p["pipelines"].size()},
                        {"waiting", waiting}});
  }
  return {{"user", {{"sub", "u1"}, {"name", kUserName}, {"email", "ada@example.test"}}},
          {"plan", "team"},
          {"projects", std::move(projects)},
          {"usage", {{"runsToday", 0}, {"pendingApprovals", pending_all}}}};
}

std::optional<Reply> SeededWorkspace::handle(const Request& r) {
  std::vector<std::string> seg;
  if (!split_path(r.target, seg)) return refuse(400, "malformed path");
  // An empty optional means that there is no answer from this class. The first check refuses a
  // broken path before that, whatever it was meant to reach.
  if (seg.size() < 2 || seg[0] != "api") return std::nullopt;

  // With exceptions off, malformed JSON gives a discarded value that is not an object. The routes
  // then see a body without members and refuse it in the usual way where they need one. Parsing
  // needs no shared state, so it is done before the lock.
  const Value body = r.body.empty() ? Value(nullptr) : Value::parse(r.body, nullptr, /*allow_exceptions=*/false);
  // Held until the reply is built, so a request sees and changes the state as one step. The
  // replies hold serialised text, so nothing refers to the snapshots afterwards.
  std::lock_guard<std::mutex> lock(mu_);
  const std::string& m = r.method;

  if (seg.size() == 2 && seg[1] == "me" && m == "GET") return reply_json(200, me());
  if (seg.size() == 2 && seg[1] == "catalog" && m == "GET") return reply_json(200, catalog_);
  if (seg.size() == 2 && seg[1] == "projects" && m == "POST") {
    const std::string name = trim(text_of(body, "name"));
    if (name.empty()) return refuse(400, "a project needs a name");
    std::string id;
    do {
      // With the seed alone and counter_ at 0 the first id is "p2". If add_project() has already
      // taken the id, the loop tries again with a higher counter: with two projects and "p3" in
      // use, it gives "p4". Other routes advance the counter too, so the numbers may have gaps.
      id = "p" + std::to_string(projects_.size() + 1 + counter_++);
    } while (find_project(id));
    projects_.push_back(empty_snapshot(id, name, text_of(body, "description")));
    return reply_json(201, projects_.back());
  }
  if (seg.size() >= 3 && seg[1] == "projects") {
    Value* p = find_project(seg[2]);
    if (!p) return refuse(404, "project not found");
    // The rest holds what follows the project id: "/api/projects/p1/pipelines/pl-release/run"
    // passes "pipelines", "pl-release" and "run".
    return project_route(*p, m, std::vector<std::string>(seg.begin() + 3, seg.end()), body);
  }
  if (seg.size() == 4 && seg[1] == "runs" && seg[3] == "approve" && m == "POST") return decide_run(seg[2], body);
  if (seg.size() == 4 && seg[1] == "approvals" && seg[3] == "decide" && m == "POST") {
    return decide_standalone(seg[2], body);
  }
  return std::nullopt;
}

Reply SeededWorkspace::project_route(Value& p, const std::string& m, const std::vector<std::string>& rest,
                                     const Value& body) {
  const std::string project_id = p["project"]["id"].get<std::string>();
  auto snapshot = [&] { return reply_json(200, p); };
  // The usual ending of a change: stamp the time, then answer with the snapshot as it now is. It
  // must come after the edits, because the reply is serialised at that moment.
  auto changed = [&] {
    touch(p);
    return snapshot();
  };
  const std::string what = rest.empty() ? std::string() : rest[0];

  if (rest.empty() && m == "GET") return snapshot();

  if (what == "contract" && rest.size() == 1 && m == "PUT") {
    // The revision has to be a JSON integer of zero or more; -1, 4.0 and "4" are refused with 400
    // before any comparison.
    if (!body.is_object() || !body.contains("contract") || !body["contract"].is_object() ||
        !body.contains("revision") || !body["revision"].is_number_unsigned()) {
      return refuse(400, "contract and revision are required");
    }
    const std::uint64_t revision = p["project"]["revision"].get<std::uint64_t>();
    // Optimistic locking: two clients that both read revision 4 may both send it, but the first
    // one raises it to 5 and the second gets the 409 with the current number.
    if (body["revision"].get<std::uint64_t>() != revision) {
      return refuse(409, "revision conflict: the contract is at revision " + std::to_string(revision));
    }
    // The sent contract replaces the stored one whole, so members left out of the body are gone
    // afterwards.
    p["contract"] = body["contract"];
    p["project"]["revision"] = revision + 1;
    return changed();
  }

  if (what == "integrations" && rest.size() == 1 && m == "POST") {
    const std::string key = text_of(body, "key");
    const Value* entry = find_by_id(catalog_["integrations"], key, "key");
    if (!entry) return refuse(404, "no such integration");
    Value& list = p["integrations"];
    // A repeated request reuses the entry, so a key is not listed twice. It goes back to
    // "requested" even when it was connected, and keeps the scopes it had; a new entry starts with
    // the catalogue's full list.
    if (Value* existing = find_by_id(list, key, "key")) {
      (*existing)["status"] = "requested";
      (*existing)["updatedAt"] = now_ms();
    } else {
      list.push_back({{"key", key}, {"name", (*entry)["name"]}, {"category", (*entry)["category"]},
                      {"status", "requested"}, {"scopes", (*entry)["scopes"]}, {"updatedAt", now_ms()}});
    }
    return changed();
  }

  if (what == "integrations" && rest.size() == 2 && m == "PATCH") {
    Value* integration = find_by_id(p["integrations"], rest[1], "key");
    if (!integration) return refuse(404, "integration not found");
    if (!has_text(body, "status") || !body.contains("scopes") || !body["scopes"].is_array()) {
      return refuse(400, "status and scopes are required");
    }
    const Value* entry = find_by_id(catalog_["integrations"], rest[1], "key");
    // Collected in a local list first, so an unknown id in the middle refuses the request before
    // the integration is touched. The body sends ids alone; label and risk come from the
    // catalogue. An empty list is accepted and takes the scopes away.
    Value scopes = Value::array();
    for (const Value& id : body["scopes"]) {
      if (!id.is_string()) return refuse(400, "scopes must be scope ids");
      const Value* known = entry ? find_by_id((*entry)["scopes"], id.get<std::string>()) : nullptr;
      if (!known) return refuse(400, "unknown scope " + id.get<std::string>());
      scopes.push_back(*known);
    }
    (*integration)["status"] = body["status"];
    (*integration)["scopes"] = std::move(scopes);
    (*integration)["updatedAt"] = now_ms();
    return changed();
  }

  if (what == "approvals" && rest.size() == 1 && m == "POST") {
    if (!body.is_object()) return refuse(400, "a JSON object is required");
    // The empty runId marks the approval as standalone, and decide_standalone() accepts just
    // those.
    Value approval = {{"id", "approval-host-" + std::to_string(++counter_)},
                      {"projectId", project_id},
                      {"runId", ""},
                      {"target", text_of(body, "target")},
                      {"action", text_of(body, "action")},
                      {"risk", text_of(body, "risk")},
                      {"status", "pending"},
                      {"note", text_of(body, "note")},
                      {"createdAt", now_ms()},
                      {"decidedAt", nullptr},
                      {"decidedBy", ""}};
    Value& list = p["approvals"];
    // Newest first, the same order as approvals and runs that come from a pipeline run.
    list.insert(list.begin(), std::move(approval));
    return changed();
  }

  // The last comparison pairs method and path length: POST goes with "pipelines" alone, PATCH with
  // "pipelines/{id}". A POST with an id or a PATCH without one falls through to the 404 at the
  // end.
  if (what == "pipelines" && rest.size() <= 2 && (m == "POST" || m == "PATCH") && (m == "POST") == (rest.size() == 1)) {
    if (!body.is_object()) return refuse(400, "a JSON object is required");
    // The trimmed name serves the emptiness check and nothing more; the name is stored as sent.
    const std::string name = trim(text_of(body, "name"));
    if (name.empty()) return refuse(400, "a pipeline needs a name");
    Value steps;
    if (!read_steps(body, steps)) return refuse(400, "steps must be a list of steps with a kind");
    Value* target = nullptr;
    if (m == "PATCH") {
      target = find_by_id(p["pipelines"], rest[1]);
      if (!target) return refuse(404, "pipeline not found");
    } else {
      // Name and steps have passed their checks by now, so no half-filled pipeline can be left
      // behind. The pointer is taken after the push, which may move the list's elements.
      p["pipelines"].push_back({{"id", "pl-" + std::to_string(++counter_)}});
      target = &p["pipelines"].back();
    }
    (*target)["name"] = text_of(body, "name");
    (*target)["trigger"] = has_text(body, "trigger") ? text_of(body, "trigger") : std::string("manual");
    (*target)["steps"] = std::move(steps);
    (*target)["updated_at"] = now_ms();
    return changed();
  }

  if (what == "pipelines" && rest.size() == 2 && m == "DELETE") {
    Value& list = p["pipelines"];
    Value* found = find_by_id(list, rest[1]);
    if (!found) return refuse(404, "pipeline not found");
    // JSON arrays are stored contiguously, so the distance from the first element is the index:
    // the third pipeline gives 2. The list cannot be empty here, since the search found something
    // in it.
    list.erase(list.begin() + (found - &list[0]));
    return changed();
  }

  if (what == "pipelines" && rest.size() == 3 && rest[2] == "run" && m == "POST") {
    const Value* pipeline = find_by_id(p["pipelines"], rest[1]);
    if (!pipeline) return refuse(404, "pipeline not found");
    const std::int64_t at = now_ms();
    const std::string run_id = "run-" + std::to_string(++counter_);
    Value steps = Value::array();
    std::uint32_t ordinal = 0;
    // Nothing is executed; the outcome follows from the step kinds. Steps before the first
    // "approval" succeed at once, that one waits, and those after it are pending, even a second
    // approval. The seeded release gives success, success, waiting_approval, pending, with
    // ordinals 0 to 3. Without an approval step the run has succeeded when the reply is sent.
    bool gated = false;
    for (const Value& s : (*pipeline)["steps"]) {
      const std::string kind = s.value("kind", "");
      Value step = {{"id", run_id + "-" + s.value("id", "")}, {"ordinal", ordinal++}, {"name", s["name"]},
                    {"kind", kind}, {"status", "success"}, {"detail", "ok"}, {"startedAt", at},
                    {"finishedAt", at}};
      if (gated) {
        step["status"] = "pending";
        step["detail"] = "";
        step["startedAt"] = nullptr;
        step["finishedAt"] = nullptr;
      } else if (kind == "approval") {
        gated = true;
        step["status"] = "waiting_approval";
        step["detail"] = "waiting for the owner";
        step["finishedAt"] = nullptr;
      }
      steps.push_back(std::move(step));
    }
    Value run = {{"id", run_id}, {"projectId", project_id}, {"pipelineId", (*pipeline)["id"]},
                 {"pipelineName", (*pipeline)["name"]}, {"status", gated ? "waiting_approval" : "succeeded"},
                 {"trigger", "manual"}, {"error", ""}, {"createdAt", at},
                 {"finishedAt", gated ? Value(nullptr) : Value(at)}, {"durationMs", gated ? Value(nullptr) : Value(0)},
                 {"steps", std::move(steps)}, {"approval", nullptr}};
    // The approval is kept twice, inside the run and in the project's list, as separate copies.
    // decide_run() therefore has to update both.
    if (gated) {
      const Value approval = {{"id", "approval-" + run_id}, {"projectId", project_id}, {"runId", run_id},
                              {"target", "production"},
                              {"action", "Deliver " + (*pipeline).value("name", std::string())},
                              {"risk", "high"}, {"status", "pending"}, {"note", ""}, {"createdAt", at},
                              {"decidedAt", nullptr}, {"decidedBy", ""}};
      run["approval"] = approval;
      p["approvals"].insert(p["approvals"].begin(), approval);
    }
    p["runs"].insert(p["runs"].begin(), run);
    // touch() rather than changed(), because a run start answers with the run and not with the
    // snapshot. The run was copied into the list above, so it can be moved into the reply.
    touch(p);
    return reply_json(200, Value{{"run", std::move(run)}});
  }

  if (what == "schedules" && rest.size() == 1 && m == "POST") {
    if (!has_text(body, "pipelineId") || !has_text(body, "cron")) return refuse(400, "cron and pipelineId are required");
    const std::string pipeline_id = text_of(body, "pipelineId");
    // Checked before the cron text, so a request wrong in both ways gets the 404.
    if (!find_by_id(p["pipelines"], pipeline_id)) return refuse(404, "pipeline not found");
    const std::string cron = text_of(body, "cron");
    if (!cron_ok(cron)) return refuse(400, "invalid cron expression");
    // nextRun is one hour ahead (3600000 ms) whatever the cron text says. The cron text is stored
    // as sent; the label uses it trimmed.
    p["schedules"].push_back({{"id", "sc-" + std::to_string(++counter_)},
                              {"projectId", project_id},
                              {"pipelineId", pipeline_id},
                              {"cron", cron},
                              {"label", "cron " + trim(cron)},
                              {"enabled", true},
                              {"nextRun", now_ms() + 3600000},
                              {"lastRun", nullptr}});
    return changed();
  }

  if (what == "schedules" && rest.size() == 2 && (m == "PATCH" || m == "DELETE")) {
    Value& list = p["schedules"];
    Value* schedule = find_by_id(list, rest[1]);
    if (!schedule) return refuse(404, "schedule not found");
    // Handled before the body is looked at, so a DELETE needs none. For PATCH, "enabled" is the
    // one member that is taken over.
    if (m == "DELETE") {
      list.erase(list.begin() + (schedule - &list[0]));
      return changed();
    }
    if (!body.is_object() || !body.contains("enabled") || !body["enabled"].is_boolean()) {
      return refuse(400, "enabled must be true or false");
    }
    (*schedule)["enabled"] = body["enabled"];
    return changed();
  }

  // Inside a known project an unmatched path or method is refused here, whereas handle() returns
  // an empty optional for unmatched paths elsewhere.
  return refuse(404, "no such endpoint");
}

namespace {

// "approve" or "reject" into the approval's status; false for anything else.
bool decision_status(const Value& body, std::string& status) {
  // The match is exact, so "Approve" is refused; a missing decision reads as "" and is refused
  // too.
  const std::string d = text_of(body, "decision");
  if (d == "approve") status = "approved";
  else if (d == "reject") status = "rejected";
  else return false;
  return true;
}

// The caller passes the time, so a run and both copies of its approval carry the same one. The
// note is overwritten even when the body has none, which replaces an earlier note with "".
void decide(Value& approval, const std::string& status, const Value& body, std::int64_t at) {
  approval["status"] = status;
  approval["decidedAt"] = at;
  approval["decidedBy"] = kUserName;
  approval["note"] = text_of(body, "note");
}

}  // namespace

Reply SeededWorkspace::decide_run(const std::string& run_id, const Value& body) {
  for (Value& p : projects_) {
    Value* run = find_by_id(p["runs"], run_id);
    if (!run) continue;
    // Tested before the decision is read: a finished run gives 409 whatever the body says, which
    // also stops a second decision on the same run.
    if ((*run)["status"] != "waiting_approval") return refuse(409, "the run is not waiting for an approval");
    std::string status;
    if (!decision_status(body, status)) return refuse(400, "decision must be approve or reject");
    const std::int64_t at = now_ms();
    const bool approved = status == "approved";
    // Steps before the gate keep their results. For the seeded release, approval turns the third
    // and fourth steps to success, while rejection makes them rejected and cancelled, the
    // cancelled one keeping its null times. One decision settles the whole rest of the run, later
    // approval steps included.
    bool past_gate = false;
    for (Value& s : (*run)["steps"]) {
      if (!past_gate && s["status"] == "waiting_approval") {
        past_gate = true;
        s["status"] = approved ? "success" : "rejected";
        s["detail"] = approved ? "approved by Ada" : "rejected by Ada";
        s["finishedAt"] = at;
      } else if (past_gate) {
        s["status"] = approved ? "success" : "cancelled";
        s["detail"] = approved ? "ok" : "";
        if (approved) {
          s["startedAt"] = at;
          s["finishedAt"] = at;
        }
      }
    }
    (*run)["status"] = approved ? "succeeded" : "rejected";
    if (!approved) (*run)["error"] = "rejected by Ada";
    (*run)["finishedAt"] = at;
    (*run)["durationMs"] = at - (*run).value("createdAt", at);
    // A run without an approval record reads as null here and is skipped; writing into it would
    // make up a record with no id.
    if ((*run)["approval"].is_object()) decide((*run)["approval"], status, body, at);
    // The copy in the project's list is matched by run id. The pending test leaves approvals that
    // were decided earlier as they are.
    for (Value& a : p["approvals"]) {
      if (a.value("runId", "") == run_id && a.value("status", "") == "pending") decide(a, status, body, at);
    }
    touch(p);
    return reply_json(200, Value{{"ok", true}, {"run", *run}});
  }
  return refuse(404, "run not found");
}

Reply SeededWorkspace::decide_standalone(const std::string& approval_id, const Value& body) {
  for (Value& p : projects_) {
    Value* approval = find_by_id(p["approvals"], approval_id);
    if (!approval) continue;
    // Deciding a run's approval here would leave its steps and status waiting, so it is refused
    // and has to go through decide_run(). This comes before the pending test, so a decided run
    // approval gets this message too.
    if (!(*approval).value("runId", "").empty()) {
      return refuse(409, "this approval belongs to a run; decide it through the run");
    }
    if ((*approval)["status"] != "pending") return refuse(409, "the approval is already decided");
    std::string status;
    if (!decision_status(body, status)) return refuse(400, "decision must be approve or reject");
    decide(*approval, status, body, now_ms());
    touch(p);
    return reply_json(200, p);
  }
  return refuse(404, "approval not found");
}

}  // namespace orv::standin
