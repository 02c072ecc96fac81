// The agent's view of the hosted workspace: the project context, the contract, integrations,
// pipelines, approvals and schedules. control.json is read again whenever it changed; requests
// are recorded here first and sent to the hosted workspace only when this machine is linked to a
// project.
// Nothing here decides an approval or connects an integration: that stays with the owner.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.hpp"
#include "core/text.hpp"
#include "control/actions.hpp"
#include "control/contract.hpp"
#include "control/control_file.hpp"
#include "control/link.hpp"
#include "control/sync.hpp"
#include "control/unsent.hpp"
#include "core/unicode.hpp"
#include "mcp/control_views.hpp"
#include "mcp/server.hpp"
#include "mcp/tool_frame.hpp"

namespace orv {

namespace {

// The guidance texts go out in an answer's guidance field for the agent to read, so changing their
// wording changes what agents are told to do.
constexpr std::string_view kContextGuidance =
    "Load this before a task. Do not ask the owner for a decision that is already recorded here.";
constexpr std::string_view kContractGuidance =
    "The contract is the shared source of truth. Fill the fields the owner has decided; never invent a decision. "
    "Record each settled question with record_decision.";
constexpr std::string_view kIntegrationGuidance =
    "The owner connects credentials themselves in the app or on the website. Never ask for, print or store a secret "
    "here.";
constexpr std::string_view kPipelinesGuidance =
    "Run a pipeline with run_pipeline. The run performs validation and review, then waits for a person to approve "
    "before delivery.";
constexpr std::string_view kRunGuidance =
    "Delivery is gated. If the run is waiting_approval, tell the owner to review it in Approvals on the app or "
    "website; you cannot approve it yourself.";
constexpr std::string_view kApprovalsGuidance =
    "Approvals belong to a person. Never approve or reject on the owner's behalf; surface the request and stop.";
constexpr std::string_view kApprovalRequestGuidance =
    "This request is now waiting for the owner in Approvals. Do not proceed until they decide.";
constexpr std::string_view kApprovalRequestNotSentGuidance =
    "This request is recorded on this machine only: the hosted workspace did not take it, so the owner has not "
    "been asked yet. It is sent again with the next request. Do not proceed until the owner decides.";
constexpr std::string_view kRunNotLinked =
    "This workspace is not linked. Link it on the Connect screen (or the website's workspace token) before running a "
    "pipeline; the run and its approval must be recorded by the hosted workspace.";
// Ends in a colon and a space because the reason is appended to it.
constexpr std::string_view kRequestNotAccepted = "Recorded here, but the hosted workspace did not accept the request: ";

const std::filesystem::path& folder(const McpServer& server) { return server.store.folder; }

// The tool call's answer says when the read set control.json aside.
const LoadedControl& current(McpServer& server) {
  // A reference, not a copy. save replaces server.control, so a tool that changes or saves the
  // record works on a copy of its own.
  return current_control(folder(server), server.control, &server.store.notices);
}
// Copies the record, so a tool can change it freely: until save is called, neither the cache nor
// the file sees the change, and a tool that returns early leaves both as they were.
Control load(McpServer& server) { return current(server).control; }

// Saves the tool's record, merged with what another writer saved since this call read the file,
// and keeps what control.json now holds; `control` becomes that record.
Status save(McpServer& server, Control& control) {
  // Read before the write, because server.control is replaced further down and its notice would be
  // gone.
  const bool load_spoke = server.control && server.control->notice;
  // The base is the record as this call last read it, which lets the merge tell the tool's changes
  // from another writer's. With nothing cached, the default record stands in.
  const Control base = server.control ? server.control->control : default_control();
  auto saved = save_control_file(folder(server), &base, control);
  if (!saved) {
    // An answer that names only the system's reason would not say what was lost.
    if (saved.error().rfind("control.json", 0) == 0) return std::move(saved).take_error();
    // Reached when the error does not already start with the file's name, so the name is added
    // just where it is lacking.
    return fail("could not save control.json: " + saved.error());
  }
  // A file the load of this call set aside was named there already.
  if (saved->notice && !load_spoke) server.store.notices.push_back(std::move(*saved->notice));
  // Copied out before the file is moved into the cache; the other way round, control would be read
  // from a moved-from record.
  control = saved->file.control;
  server.control = std::move(saved->file);
  return {};
}

ToolOutcome pretty(const json::Value& v) { return tool_ok(to_pretty_json(v)); }

// Empty text becomes JSON null, so a reader of the answer can test warning for null.
json::Value text_or_null(const std::string& s) { return s.empty() ? json::Value(nullptr) : json::Value(s); }

// The share of the five implementation fields that are decided, in single precision as the
// screens show it (three of five prints 0.6000000238418579).
double completeness(int decided) { return static_cast<double>(static_cast<float>(decided) / 5.0f); }

// A linked workspace with a chosen project: only then does a recorded request travel.
bool linked_to_project(const WorkspaceLink& link, const Control& control) {
  return link.linked() && !control.account.projectId.empty();
}

// Why a request that would travel (a project is chosen) cannot, the link being unreadable.
const std::optional<std::string>& unreadable_link(const WorkspaceLink& link, const Control& control) {
  // Static, so that the returned reference still has something to refer to after the return. In
  // the other case it refers into link, which must therefore outlive its use.
  static const std::optional<std::string> none;
  return !link.linked() && !control.account.projectId.empty() ? link.unreadable : none;
}

// The warning, with a word on what still waits to be sent when something does.
std::string with_unsent(std::string warning, const Control& control) {
  // A warning "A" with "B" waiting gives "A. B."; with no warning it gives "B."; with nothing
  // waiting the warning comes back unchanged, without a full stop.
  const std::string waits = unsent_text(control);
  if (waits.empty()) return warning;
  return warning.empty() ? waits + "." : warning + ". " + waits + ".";
}

// Sends a request that was recorded here when the workspace is linked to a project, and applies
// the hosted answer, then what was recorded here earlier and not sent; the warning for an answer
// that did not come, or none.
template <class Send>
std::string send_request(McpServer& server, Control& control, Send send) {
  const WorkspaceLink link = load_workspace_link(folder(server), &server.store.notices);
  // Tested first: an unreadable link also fails linked_to_project, and the reason would be lost in
  // the empty answer below.
  if (auto why = unreadable_link(link, control)) return "Recorded here only: " + *why;
  // A workspace that is not linked, or has no project chosen, is no fault: the empty warning lets
  // the caller keep the request as a local one.
  if (!linked_to_project(link, control)) return {};
  std::string warning;
  // The hosted answer changes control in memory only, so the caller has to save after this
  // function, not before it.
  if (auto answer = send(link, control.account.projectId); answer) {
    apply_snapshot(control, *answer);
  } else {
    warning = std::string(kRequestNotAccepted) + answer.error();
  }
  // Older unsent items go only once the new request was accepted. The result can be dropped
  // because with_unsent reads from control what still waits.
  if (warning.empty()) (void)send_unsent(link, control, /*push_decisions=*/true);
  return with_unsent(std::move(warning), control);
}

// ---- contract tools ----

std::string value_text(const json::Value& v) { return v.is_string() ? v.get<std::string>() : to_compact_json(v); }

// A single value counts as a list of one, so "a" and ["a"] give the same result. Blank entries are
// dropped at the end, so an empty string or an empty array clears the list.
std::vector<std::string> value_text_list(const json::Value& v) {
  std::vector<std::string> texts;
  if (v.is_array()) {
    for (const auto& item : v) texts.push_back(value_text(item));
  } else {
    texts.push_back(value_text(v));
  }
  std::erase_if(texts, [](const std::string& t) { return is_blank(t); });
  return texts;
}

// Applies the known keys of `updates` (walked in key byte order); true when one was present.
bool apply_contract_updates(Contract& c, const json::Value& updates) {
  bool changed = false;
  // The caller has checked that updates is an object, which it.key() needs.
  for (auto it = updates.begin(); it != updates.end(); ++it) {
    const std::string& key = it.key();
    // A pointer to the chosen text field lets one assignment serve all six; null sends the key on
    // to the list fields below.
    std::string* field = key == "summary"      ? &c.summary
                         : key == "frontend"   ? &c.frontend
                         : key == "database"   ? &c.database
                         : key == "accounts"   ? &c.accounts
                         : key == "billing"    ? &c.billing
                         : key == "deployment" ? &c.deployment
                                               : nullptr;
    if (field) {
      *field = value_text(it.value());
    } else if (key == "rules") {
      c.rules = value_text_list(it.value());
    } else if (key == "openQuestions" || key == "open_questions") {
      // Both spellings are taken. If both are present, open_questions wins: '_' sorts after 'Q',
      // so it is walked later and overwrites the other.
      c.openQuestions = value_text_list(it.value());
    } else {
      // Unknown keys are skipped without counting as a change, so a call with nothing but unknown
      // keys neither pushes nor saves.
      continue;
    }
    changed = true;
  }
  return changed;
}

ToolOutcome get_project_context(McpServer& server) {
  // Answers from the local record without a hosted request of its own. Integrations and pipelines
  // are cut down to their main fields, with the number of steps in place of the steps.
  const Control control = load(server);
  json::Value integrations = json::Value::array();
  for (const Integration& i : control.integrations) {
    integrations.push_back({{"key", i.key}, {"name", i.name}, {"status", i.status}});
  }
  json::Value pipelines = json::Value::array();
  for (const Pipeline& p : control.pipelines) {
    pipelines.push_back({{"id", p.id}, {"name", p.name}, {"steps", p.steps.size()}});
  }
  return pretty({{"project", control.account.projectName},
                 {"contract", contract_json(control.contract)},
                 {"contractComplete", completeness(contract_decided_count(control.contract))},
                 {"integrations", std::move(integrations)},
                 {"pipelines", std::move(pipelines)},
                 {"pendingApprovals", pending_approval_count(control.approvals)},
                 {"linked", control.account.linked},
                 {"guidance", kContextGuidance}});
}

// Reads and updates through one tool. Without usable updates it only answers; with them the order
// is change, push, save, so that one write holds the change, the hosted answer and the marks of
// what was sent.
ToolOutcome project_contract(McpServer& server, const json::Value& args, std::int64_t now) {
  LoadedControl loaded = current(server);
  Control& control = loaded.control;
  // A notice from the load is the warning to start with; a push or a link problem below replaces
  // it.
  std::string warning = loaded.notice.value_or("");

  const json::Value* updates = nullptr;
  if (args.is_object()) {
    // An updates value that is not an object is passed over, which turns the call into a plain
    // read.
    if (auto it = args.find("updates"); it != args.end() && it->is_object()) updates = &*it;
  }
  if (updates && apply_contract_updates(control.contract, *updates)) {
    control.contract.updatedAt = now;
    control.contract.updatedBy = "agent";
    control.updated_at = now;
    const WorkspaceLink link = load_workspace_link(folder(server), &server.store.notices);
    // An unreadable link does not stop the change: it is still saved below, and the warning says
    // why it went no further.
    if (auto why = unreadable_link(link, control)) {
      warning = "The change stayed on this machine: " + *why;
    } else if (linked_to_project(link, control)) {
      // The whole contract goes, the decisions recorded here and not sent yet with it.
      const Contract copy = control.contract;
      // The copy stays unchanged while control moves on, so mark_contract_sent is given exactly
      // what went out.
      auto pushed = push_contract(link, control.account.projectId, copy, control.account.revision);
      if (pushed) {
        // Marked before the snapshot is applied, while control still holds the contract that was
        // pushed. The decisions went with that contract, which is why the send after it passes
        // false for them.
        mark_contract_sent(control, copy);
        apply_snapshot(control, *pushed);
        warning.clear();
        (void)send_unsent(link, control, /*push_decisions=*/false);
      } else {
        // A refused push is a warning, not an error: the save below still runs and keeps the
        // change on this machine.
        warning = "Saved on this machine, but the hosted workspace refused it: " + pushed.error();
      }
      warning = with_unsent(std::move(warning), control);
    }
    if (auto saved = save(server, control); !saved) return tool_error(saved.error());
  }

  // Counted after the save, because the snapshot and the merge may both have changed the contract;
  // the answer then matches what control.json now holds.
  const int decided = contract_decided_count(control.contract);
  return tool_warned({{"contract", contract_json(control.contract)},
                      {"decided", decided},
                      {"completeness", completeness(decided)},
                      {"warning", text_or_null(warning)},
                      {"guidance", kContractGuidance}});
}

ToolOutcome record_decision(McpServer& server, const json::Value& args, std::int64_t now) {
  const auto question = string_arg(args, "question");
  if (!question) return tool_error("question is required");
  const auto answer = string_arg(args, "answer");
  if (!answer) return tool_error("answer is required");

  Control control = load(server);
  // The id is the time of the call in decimal: now = 1700000000000 gives decision-1700000000000.
  // The decision goes to the end of the list, and the marking below relies on that by taking the
  // id from back().
  control.contract.decisions.push_back(Decision{"decision-" + std::to_string(now), *question, *answer, now});
  // It reaches the hosted workspace with the next contract push or request.
  mark_unsent_decision(control, control.contract.decisions.back().id);
  control.contract.updatedAt = now;
  control.contract.updatedBy = "agent";
  control.updated_at = now;
  if (auto saved = save(server, control); !saved) return tool_error(saved.error());
  // The size is that of the merged record, since save has replaced control by now.
  return pretty({{"decisions", control.contract.decisions.size()}, {"ok", true}});
}

// ---- integrations ----

const CatalogIntegration* find_catalog_integration(const Control& control, std::string_view key) {
  // The pointer goes into control's own list, so it holds only while that list is neither changed
  // nor replaced. Null means the catalogue has no such key.
  const auto& list = control.catalog.integrations;
  auto it = std::find_if(list.begin(), list.end(), [&](const CatalogIntegration& c) { return c.key == key; });
  return it == list.end() ? nullptr : &*it;
}

// A template so that one body serves both uses: a const Control gives a pointer to const for the
// views, a mutable one gives an entry that request_integration can change.
template <typename ControlT>
auto* find_integration(ControlT& control, std::string_view key) {
  auto& list = control.integrations;
  auto it = std::find_if(list.begin(), list.end(), [&](const Integration& i) { return i.key == key; });
  return it == list.end() ? nullptr : &*it;
}

// One catalogue entry with the project's connection to it, if any. `with_connected` adds the
// tool's `connected` flag; the resource view has none.
json::Value integration_view(const Control& control, const CatalogIntegration& entry, bool with_connected) {
  // Without a connection the status is "available" and the scopes are those the catalogue names;
  // with one, both come from the connection.
  const Integration* connection = find_integration(control, entry.key);
  json::Value out = {{"key", entry.key},
                     {"name", entry.name},
                     {"category", entry.category},
                     {"blurb", entry.blurb},
                     {"risk", entry.risk},
                     {"status", connection ? connection->status : std::string("available")},
                     {"scopes", scopes_json(connection ? connection->scopes : entry.scopes)}};
  // A connection that is only "requested" shows connected as false.
  if (with_connected) out["connected"] = connection != nullptr && connection->status == "connected";
  return out;
}

// The catalogue drives the list, so a connection whose key is not in the catalogue does not show
// up.
json::Value integrations_view(const Control& control, bool with_connected) {
  json::Value list = json::Value::array();
  for (const CatalogIntegration& entry : control.catalog.integrations) {
    list.push_back(integration_view(control, entry, with_connected));
  }
  return {{"integrations", std::move(list)}};
}

ToolOutcome request_integration(McpServer& server, const json::Value& args, std::int64_t now) {
  const auto key = string_arg(args, "key");
  if (!key) return tool_error("key is required");
  const std::string note = string_arg(args, "note").value_or("");

  Control control = load(server);
  // The key has to be in the catalogue, even for an existing connection. entry points into control
  // and must be used before send_request, which may change the record it points into.
  const CatalogIntegration* entry = find_catalog_integration(control, *key);
  if (!entry) return tool_error("No integration with key " + *key + ". Call list_integrations for the keys.");
  // An existing connection is reused, so asking twice does not add a second entry. One that is
  // already connected is answered at once, with nothing changed, sent or saved.
  if (Integration* connection = find_integration(control, *key)) {
    if (connection->status == "connected") return tool_ok(connection->name + " is already connected.");
    connection->status = "requested";
    connection->updatedAt = now;
  } else {
    // Name, category and scopes are copied from the catalogue entry, so the request has them
    // before any hosted answer comes.
    control.integrations.push_back(Integration{entry->key, entry->name, entry->category, "requested", entry->scopes, now});
  }
  control.updated_at = now;

  // Runs before the save, so that what the hosted answer changed is written too. A failure comes
  // back as the warning, and the request is saved all the same.
  const std::string warning = send_request(server, control, [&](const WorkspaceLink& link, const std::string& project) {
    return post_integration_request(link, project, *key);
  });
  if (auto saved = save(server, control); !saved) return tool_error(saved.error());
  return tool_warned({{"ok", true},
                      {"key", *key},
                      {"status", "requested"},
                      {"note", note},
                      {"warning", text_or_null(warning)},
                      {"guidance", kIntegrationGuidance}});
}

// ---- pipelines and runs ----

json::Value steps_view(const Pipeline& p) {
  json::Value steps = json::Value::array();
  for (const Step& s : p.steps) push_step_json(s, steps);
  return steps;
}

ToolOutcome list_pipelines(McpServer& server) {
  const Control control = load(server);
  json::Value pipelines = json::Value::array();
  for (const Pipeline& p : control.pipelines) {
    // The first run in cached order, which is not necessarily the newest.
    auto run = std::find_if(control.runs.begin(), control.runs.end(),
                            [&](const PipelineRun& r) { return r.pipelineId && *r.pipelineId == p.id; });
    // Null when no cached run names this pipeline. A run without a pipelineId matches no pipeline.
    json::Value last = run == control.runs.end()
                           ? json::Value(nullptr)
                           : json::Value{{"createdAt", run->createdAt}, {"id", run->id}, {"status", run->status}};
    pipelines.push_back({{"id", p.id},
                         {"lastRun", std::move(last)},
                         {"name", p.name},
                         {"steps", steps_view(p)},
                         {"trigger", p.trigger}});
  }
  return pretty({{"pipelines", std::move(pipelines)}, {"guidance", kPipelinesGuidance}});
}

ToolOutcome list_pipeline_runs(McpServer& server, const json::Value& args) {
  const Control control = load(server);
  const std::size_t limit = static_cast<std::size_t>(count_arg(args, "limit", 20, 100));
  // Kept in a local because the string_view handed to runs_json points into it.
  const auto pipeline_id = string_arg(args, "pipelineId");
  return pretty({{"runs", runs_json(control.runs, pipeline_id ? std::optional<std::string_view>(*pipeline_id)
                                                              : std::nullopt,
                                    limit)}});
}

ToolOutcome run_pipeline(McpServer& server, const json::Value& args) {
  auto pipeline_id = string_arg(args, "pipelineId");
  // "id" is taken as a second name for the argument, but only when pipelineId is absent.
  if (!pipeline_id) pipeline_id = string_arg(args, "id");
  if (!pipeline_id) return tool_error("pipelineId is required");

  const Control control = load(server);
  const bool known = std::any_of(control.pipelines.begin(), control.pipelines.end(),
                                 [&](const Pipeline& p) { return p.id == *pipeline_id; });
  // An id the local record does not know is refused here, before the link is read or a hosted call
  // made.
  if (!known) return tool_error("No pipeline with id " + *pipeline_id + " in this workspace. Call list_pipelines first.");

  const WorkspaceLink link = load_workspace_link(folder(server), &server.store.notices);
  // Must come before the next test: an unreadable link also counts as not linked, and the owner
  // would be told to link the workspace instead of hearing the real cause.
  if (!link.linked() && link.unreadable) return tool_error("The run was not started: " + *link.unreadable);
  if (!link.linked()) return tool_error(std::string(kRunNotLinked));
  // Unlike an approval or an integration request, a run is not recorded here first, so a failure
  // is a tool error and leaves nothing to send later.
  auto answer = start_pipeline_run(link, control.account.projectId, *pipeline_id);
  if (!answer) return tool_error(answer.error());

  // Stays null when the hosted answer has no run member; the call still succeeds.
  json::Value run = nullptr;
  if (answer->is_object()) {
    if (auto it = answer->find("run"); it != answer->end()) run = *it;
  }
  // The cache is not touched: the run reaches it with the next hosted answer.
  return pretty({{"run", std::move(run)}, {"guidance", kRunGuidance}});
}

// ---- approvals and schedules ----

ToolOutcome list_approvals(McpServer& server) {
  const Control control = load(server);
  json::Value answer{{"approvals", approval_list_json(control.approvals)},
                     {"pending", pending_approval_count(control.approvals)},
                     {"guidance", kApprovalsGuidance}};
  // Requests recorded here that the hosted workspace has not taken: the owner has not seen them.
  if (!control.unsent.approvals.empty()) {
    // The key appears only when something waits, so its absence means that no approval is waiting
    // to be sent.
    json::Value ids = json::Value::array();
    for (const std::string& id : control.unsent.approvals) ids.push_back(id);
    answer["notSent"] = std::move(ids);
  }
  return pretty(answer);
}

ToolOutcome request_approval(McpServer& server, const json::Value& args, std::int64_t now) {
  const auto action = string_arg(args, "action");
  if (!action) return tool_error("action is required");

  Control control = load(server);
  // Built as a local and copied into control, because the answer shows it after sending and saving
  // may have changed control's own list.
  Approval request;
  request.id = "approval-" + std::to_string(now);
  request.projectId = control.account.projectId;
  // A request that names no target or risk is recorded as "production" and, below, as "high".
  request.target = string_arg(args, "target").value_or("production");
  request.action = *action;
  request.risk = string_arg(args, "risk").value_or("high");
  request.status = "pending";
  request.note = string_arg(args, "note").value_or("");
  request.createdAt = now;
  // Put at the front, so the newest approval comes first; decisions go the other way and are
  // appended.
  control.approvals.insert(control.approvals.begin(), request);
  // Marked as unsent before anything is sent. The mark puts the request in the queue that
  // send_unsent works through, and whether it is still there afterwards tells if the request was
  // taken. On a machine that is not linked it simply stays.
  mark_unsent_approval(control, request.id);
  control.updated_at = now;

  // Sent with the requests recorded here earlier and not sent yet, oldest first.
  std::string warning;
  const WorkspaceLink link = load_workspace_link(folder(server), &server.store.notices);
  const bool linked = linked_to_project(link, control);
  const auto& unreadable = unreadable_link(link, control);
  if (unreadable) {
    warning = "Recorded here only: " + *unreadable;
  } else if (linked) {
    const UnsentSent sent = send_unsent(link, control, /*push_decisions=*/true);
    // send_unsent covers older requests as well, so its error alone does not say whether this one
    // was taken; the request's own mark does.
    if (is_unsent_approval(control, request.id)) {
      warning = std::string(kRequestNotAccepted) + sent.error.value_or("");
    }
    warning = with_unsent(std::move(warning), control);
  }
  // Worked out before save replaces control. A workspace that is simply not linked does not count
  // as refused and gets the ordinary guidance; an unreadable link or a request still waiting after
  // the send gets the text that says the owner has not been asked.
  const bool refused = (linked || unreadable) && is_unsent_approval(control, request.id);
  if (auto saved = save(server, control); !saved) return tool_error(saved.error());
  return tool_warned({{"ok", true},
                      {"approval", approval_json(request)},
                      {"warning", text_or_null(warning)},
                      {"guidance", refused ? kApprovalRequestNotSentGuidance : kApprovalRequestGuidance}});
}

ToolOutcome list_schedules(McpServer& server) {
  // The temporary record lives until the whole expression is done, so schedules stays valid while
  // the JSON is built from it.
  return pretty({{"schedules", schedules_json(load(server).schedules)}});
}

// ---- resources ----

json::Value pipelines_view(const Control& control) {
  // Fuller than the list_pipelines answer: updated_at for each pipeline, then the runs and
  // approvals as lists of their own instead of a lastRun under each pipeline.
  json::Value pipelines = json::Value::array();
  for (const Pipeline& p : control.pipelines) {
    pipelines.push_back(
        {{"id", p.id}, {"name", p.name}, {"trigger", p.trigger}, {"steps", steps_view(p)}, {"updated_at", p.updated_at}});
  }
  json::Value runs = json::Value::array();
  for (const PipelineRun& r : control.runs) {
    // Optional fields go through or_null rather than being left out, so each run has the same
    // keys.
    runs.push_back({{"id", r.id},
                    {"projectId", r.projectId},
                    {"pipelineId", or_null(r.pipelineId)},
                    {"pipelineName", r.pipelineName},
                    {"status", r.status},
                    {"trigger", r.trigger},
                    {"error", r.error},
                    {"createdAt", r.createdAt},
                    {"finishedAt", or_null(r.finishedAt)},
                    {"durationMs", or_null(r.durationMs)},
                    {"steps", run_steps_json(r.steps)},
                    {"approval", or_null(r.approval, approval_json)}});
  }
  json::Value approvals = json::Value::array();
  for (const Approval& a : control.approvals) approvals.push_back(approval_json(a));
  return {{"pipelines", std::move(pipelines)}, {"runs", std::move(runs)}, {"approvals", std::move(approvals)}};
}

}  // namespace

namespace {

// A cache that cannot be read is neither shown as empty nor written over.
std::optional<ToolOutcome> unreadable_refusal(const ToolCall& c) {
  // No value means the tool may go on; otherwise the refusal is the finished answer.
  if (auto unreadable = control_unreadable(c.server)) return tool_error(*unreadable);
  return std::nullopt;
}

// Each row asks unreadable_refusal before it does anything else, the rows that only read included.
// A new row needs the same first line, or it would work on a record that does not reflect the
// file.
constexpr ToolRow kControlTools[] = {
    {"get_project_context",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return get_project_context(c.server);
     }},
    {"project_contract",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return project_contract(c.server, c.args, c.now);
     }},
    {"record_decision",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return record_decision(c.server, c.args, c.now);
     }},
    {"list_integrations",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       // The same view serves the integrations resource, which passes false and so leaves the
       // connected flag out.
       return pretty(integrations_view(load(c.server), /*with_connected=*/true));
     }},
    {"request_integration",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return request_integration(c.server, c.args, c.now);
     }},
    {"list_pipelines",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return list_pipelines(c.server);
     }},
    {"list_pipeline_runs",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return list_pipeline_runs(c.server, c.args);
     }},
    {"run_pipeline",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return run_pipeline(c.server, c.args);
     }},
    {"list_approvals",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return list_approvals(c.server);
     }},
    {"request_approval",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return request_approval(c.server, c.args, c.now);
     }},
    {"list_schedules",
     [](const ToolCall& c) -> ToolOutcome {
       if (auto refused = unreadable_refusal(c)) return std::move(*refused);
       return list_schedules(c.server);
     }},
};

}  // namespace

std::span<const ToolRow> control_tools() { return kControlTools; }

std::optional<std::string> control_unreadable(McpServer& server) {
  // current reads the file again once it has changed, so the refusal can end with the next call
  // after the file is mended, without a restart.
  const LoadedControl& loaded = current(server);
  if (!loaded.unreadable) return std::nullopt;
  // The ending holds because the tool rows ask this before they run, and so before any save.
  return *loaded.unreadable + "; nothing was written";
}

std::string control_resource_text(McpServer& server, std::string_view uri) {
  // Does not ask control_unreadable itself; a caller that must tell an unreadable file from an
  // empty one has to ask it first.
  const Control control = load(server);
  if (uri == "orvelant://contract") {
    std::string text = write_contract_json(control.contract);
    // The size is known only after writing, so the pretty text is made first and kept if it fits
    // kPrettyAnswerMax. A longer contract is written a second time in compact form, with the same
    // content and less white space.
    if (text.size() <= kPrettyAnswerMax) return text;
    json::RecordWriter compact(text.size());
    compact.set_compact(true);
    write_record(compact, control.contract);
    return compact.take();
  }
  if (uri == "orvelant://integrations") return to_pretty_json(integrations_view(control, /*with_connected=*/false));
  if (uri == "orvelant://pipelines") return to_pretty_json(pipelines_view(control));
  // An unknown address gives empty text, not an error, so the caller has to know which ones exist.
  return "";
}

}  // namespace orv
