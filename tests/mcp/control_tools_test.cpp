// The hosted-workspace tools and resources over the cached control.json: unlinked, with a cached
// project, with a file that does not parse, and linked to an address where nothing answers. The
// exchanges with a real hosted workspace run end to end in tests/interop.
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "support/file_size_limit.hpp"  // a full disk, made by a resource limit, which Windows lacks
#endif
#include "control/contract.hpp"
#include "control/control_file.hpp"
#include "mcp/control_views.hpp"
#include "mcp/resources.hpp"
#include "mcp_fixture.hpp"
#include "platform/env.hpp"

namespace orv {
namespace {

// Drives the control tools, resources and view functions through the shared fixture and checks the
// answer, the warning or notice that goes with it, and what control.json holds afterwards. A test
// puts a starting state in its folder, calls tools, then reads the file back from disk. The record
// below is that state for many of the tests. Its order, near-miss spellings and blank fields give
// the filters, joins and counts something to pass over, so an edit here shifts expected values
// further down.
constexpr const char* kCached = R"({
  "schemaVersion": 1,
  "account": {"linked": true, "name": "Ada", "email": "ada@example.test", "plan": "team", "projectId": "p1",
              "projectName": "Shop", "revision": 4, "tokenPreview": "tok-0123…", "base": "http://127.0.0.1:9"},
  "contract": {"summary": "A shop", "frontend": "React", "database": "Postgres", "accounts": "   ",
               "billing": "Not decided yet", "deployment": "Containers", "rules": ["no secrets in code"],
               "decisions": [{"id": "d0", "question": "Which region?", "answer": "EU"}],
               "openQuestions": ["Taxes?"], "updatedAt": 5, "updatedBy": "owner"},
  "integrations": [
    {"key": "repo", "name": "Code host", "category": "code", "status": "requested",
     "scopes": [{"id": "read", "label": "Read code", "risk": "low"}], "updatedAt": 1},
    {"key": "mail", "name": "Mail", "category": "messaging", "status": "disconnected", "scopes": [], "updatedAt": 2},
    {"key": "pay", "name": "Payments", "category": "billing", "status": "connected",
     "scopes": [{"id": "charges", "label": "Charges", "risk": "high"}], "updatedAt": 3},
    {"key": "orphan", "name": "Orphan", "category": "misc", "status": "connected", "scopes": [], "updatedAt": 4}
  ],
  "pipelines": [
    {"id": "pl1", "name": "Release", "trigger": "manual", "updated_at": 10,
     "steps": [{"id": "s1", "kind": "validate", "name": "Validate", "config": {"checks": ["lint"]}},
               {"id": "s2", "kind": "deliver", "name": "Deliver", "config": null}]},
    {"id": "pl2", "name": "Nightly", "trigger": "schedule", "steps": [], "updated_at": 11},
    {"id": "pl3", "name": "Never run", "trigger": "manual", "steps": []}
  ],
  "schedules": [
    {"id": "sc1", "projectId": "p1", "pipelineId": "pl2", "cron": "0 3 * * *", "label": "Nightly",
     "enabled": true, "nextRun": 900, "lastRun": 800},
    {"id": "sc2", "projectId": "p1", "pipelineId": "pl1", "cron": "0 0 * * 1", "label": "Weekly",
     "enabled": false, "nextRun": 950}
  ],
  "runs": [
    {"id": "r-old", "projectId": "p1", "pipelineId": "pl1", "pipelineName": "Release", "status": "waiting_approval",
     "trigger": "manual", "error": "", "createdAt": 100,
     "steps": [{"id": "rs1", "ordinal": 0, "name": "Validate", "kind": "validate", "status": "passed", "detail": "ok",
                "startedAt": 101, "finishedAt": 102},
               {"id": "rs2", "ordinal": 1, "name": "Deliver", "kind": "deliver", "status": "waiting", "detail": ""}],
     "approval": {"id": "a-run", "projectId": "p1", "runId": "r-old", "target": "production", "action": "Deliver",
                  "risk": "high", "status": "pending", "note": "", "createdAt": 103, "decidedBy": ""}},
    {"id": "r-adhoc", "projectId": "p1", "pipelineId": null, "pipelineName": "Ad hoc", "status": "failed",
     "trigger": "agent", "error": "boom", "createdAt": 300, "finishedAt": 301, "durationMs": 1},
    {"id": "r-new", "projectId": "p1", "pipelineId": "pl1", "pipelineName": "Release", "status": "passed",
     "trigger": "manual", "error": "", "createdAt": 500, "finishedAt": 560, "durationMs": 60},
    {"id": "r-night", "projectId": "p1", "pipelineId": "pl2", "pipelineName": "Nightly", "status": "passed",
     "trigger": "schedule", "error": "", "createdAt": 200}
  ],
  "approvals": [
    {"id": "a-run", "projectId": "p1", "runId": "r-old", "target": "production", "action": "Deliver", "risk": "high",
     "status": "pending", "note": "", "createdAt": 103, "decidedBy": ""},
    {"id": "a2", "projectId": "p1", "runId": "", "target": "staging", "action": "Migrate", "risk": "medium",
     "status": "Pending", "note": "n", "createdAt": 104, "decidedBy": ""},
    {"id": "a3", "projectId": "p1", "runId": "", "target": "production", "action": "Rotate", "risk": "low",
     "status": "approved", "note": "", "createdAt": 105, "decidedAt": 400, "decidedBy": "Ada"},
    {"id": "a4", "projectId": "p1", "runId": "", "target": "production", "action": "Wipe", "risk": "high",
     "status": "pending ", "note": "", "createdAt": 106, "decidedBy": ""}
  ],
  "catalog": {"integrations": [
    {"key": "repo", "name": "Code host", "category": "code", "blurb": "Source code.", "risk": "medium",
     "scopes": [{"id": "read", "label": "Read code", "risk": "low"}, {"id": "write", "label": "Push", "risk": "high"}]},
    {"key": "mail", "name": "Mail", "category": "messaging", "blurb": "Send mail.", "risk": "low", "scopes": []},
    {"key": "pay", "name": "Payments", "category": "billing", "blurb": "Take money.", "risk": "high",
     "scopes": [{"id": "charges", "label": "Charges", "risk": "high"}, {"id": "refunds", "label": "Refunds", "risk": "high"}]},
    {"key": "dns", "name": "DNS", "category": "infra", "blurb": "Names.", "risk": "medium",
     "scopes": [{"id": "zones", "label": "Zones", "risk": "medium"}]}
  ]},
  "updated_at": 7
})";

// Adds to the base fixture the ways to set up and inspect the data folder. Tests choose their
// state by calling cache() or link_to_nowhere(); without either they start with no cached project
// and no link.
class ControlToolsTest : public testing::McpTest {
 protected:
  // The environment belongs to the whole process, so the variable is given no value before a test
  // starts. Otherwise a setting in the shell that launched the tests could reach the code under
  // test.
  void SetUp() override {
    McpTest::SetUp();
    platform::set_env("ORVELANT_CLOUD", std::nullopt);
  }
  // Writes the text as it stands, without going through the control writer. That lets tests
  // compare the file with kCached byte for byte to prove that a call saved nothing: a rewrite,
  // even of equal data, would be likely to change the layout.
  void cache(const std::string& text = kCached) { dir.write("control.json", text); }
  // Linked, with the token in the legacy plain form, to a loopback port where nothing listens.
  void link_to_nowhere() { dir.write("credentials.json", R"({"token": "tok-plain", "base": "http://127.0.0.1:9"})"); }
  // Loads from disk at each call, so a check on the result is about what was saved and not about
  // what a tool reported.
  Control cached() const { return load_control(dir.path()).control; }
  bool has_control_file() const { return std::filesystem::exists(dir.path() / "control.json"); }
  std::string resource(std::string_view uri) { return control_resource_text(server, uri); }
  // Uses EXPECT and not ASSERT because gtest's fatal assertions need a function that returns void.
  // The caller therefore gets the outcome even when the tool unexpectedly succeeded, and its own
  // text check then fails as well.
  ToolOutcome error_of(const std::string& name, const json::Value& args = json::Value::object()) {
    const ToolOutcome o = call(name, args);
    EXPECT_TRUE(o.isError) << name << ": " << o.text;
    return o;
  }
};

// ---- a fresh data folder: nothing cached, nothing linked ----

TEST_F(ControlToolsTest, AFreshFolderAnswersAnEmptyProject) {
  // Compared as text, not as parsed JSON, so the indentation, the alphabetical key order and the
  // way zero prints (0.0) are fixed too.
  EXPECT_EQ(call("get_project_context").text, R"({
  "contract": {
    "accounts": "",
    "billing": "",
    "database": "",
    "decisions": [],
    "deployment": "",
    "frontend": "",
    "openQuestions": [],
    "rules": [],
    "summary": "",
    "updatedAt": 0,
    "updatedBy": ""
  },
  "contractComplete": 0.0,
  "guidance": "Load this before a task. Do not ask the owner for a decision that is already recorded here.",
  "integrations": [],
  "linked": false,
  "pendingApprovals": 0,
  "pipelines": [],
  "project": ""
})");
  EXPECT_EQ(call_json("list_integrations"), json::Value::parse(R"({"integrations": []})"));
  // Looks at one member because this answer also carries a guidance text; the two lists around it
  // are compared whole.
  EXPECT_EQ(call_json("list_pipelines")["pipelines"], json::Value::array());
  EXPECT_EQ(call_json("list_pipeline_runs"), json::Value::parse(R"({"runs": []})"));
  EXPECT_EQ(call_json("list_schedules"), json::Value::parse(R"({"schedules": []})"));
  const json::Value approvals = call_json("list_approvals");
  EXPECT_EQ(approvals["approvals"], json::Value::array());
  EXPECT_EQ(approvals["pending"], 0);
  EXPECT_EQ(approvals["guidance"],
            "Approvals belong to a person. Never approve or reject on the owner's behalf; surface the request and stop.");

  // With no hosted catalogue every integration request is refused, and nothing is written.
  EXPECT_EQ(error_of("request_integration", {{"key", "repo"}}).text,
            "No integration with key repo. Call list_integrations for the keys.");
  EXPECT_EQ(error_of("run_pipeline", {{"pipelineId", "pl1"}}).text,
            "No pipeline with id pl1 in this workspace. Call list_pipelines first.");
  const json::Value contract = call_json("project_contract");
  // A missing control.json is a normal start, not a broken file, so no warning is raised for it.
  EXPECT_EQ(contract["warning"], nullptr);
  EXPECT_EQ(contract["decided"], 0);
  EXPECT_FALSE(has_control_file());

  EXPECT_EQ(json::Value::parse(resource("orvelant://integrations")), json::Value::parse(R"({"integrations": []})"));
  EXPECT_EQ(json::Value::parse(resource("orvelant://pipelines")),
            json::Value::parse(R"({"approvals": [], "pipelines": [], "runs": []})"));
  EXPECT_EQ(resource("orvelant://contract"), write_contract_json(Contract{}));
  // Seventeen characters cover the brace, the line break, two spaces, the quoted key, the colon, a
  // space and the empty string. They show that this text starts with the summary, whereas the
  // sorted object in get_project_context starts with accounts.
  EXPECT_EQ(resource("orvelant://contract").substr(0, 17), "{\n  \"summary\": \"\"");
}

TEST_F(ControlToolsTest, MissingRequiredArgumentsAreRefusedBeforeAnythingIsWritten) {
  // A value of the wrong type counts as missing, and so does null. With nothing given,
  // record_decision names the question first, so the order of its checks is fixed here. The last
  // row passes an array where an object is expected, which must end in the same refusal and not in
  // an exception.
  const struct {
    const char* tool;
    const char* args;
    const char* text;
  } cases[] = {
      {"record_decision", R"({})", "question is required"},
      {"record_decision", R"({"question": 1, "answer": "a"})", "question is required"},
      {"record_decision", R"({"question": "q"})", "answer is required"},
      {"record_decision", R"({"question": "q", "answer": null})", "answer is required"},
      {"request_integration", R"({"key": ["repo"]})", "key is required"},
      {"run_pipeline", R"({"pipelineId": 1, "id": true})", "pipelineId is required"},
      {"request_approval", R"({"action": 5, "target": "production"})", "action is required"},
      {"request_approval", R"([1, 2])", "action is required"},
  };
  cache();
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.tool, json::Value::parse(c.args)).text, c.text) << c.tool << " " << c.args;
  }
  // One comparison after the loop is enough: a write by any of the refused calls would still show
  // here.
  EXPECT_EQ(dir.read("control.json"), kCached);
}

// ---- a cached project ----

TEST_F(ControlToolsTest, ProjectContextSummarisesTheCache) {
  cache();
  const ToolOutcome o = call("get_project_context");
  ASSERT_FALSE(o.isError);
  // Three of five decided, in single precision: React, Postgres and Containers (not the blank
  // accounts field nor the "Not decided yet" billing field).
  EXPECT_NE(o.text.find("\"contractComplete\": 0.6000000238418579,"), std::string::npos) << o.text;
  const json::Value v = json::Value::parse(o.text);
  // The project's name comes from account.projectName in the cached record.
  EXPECT_EQ(v["project"], "Shop");
  EXPECT_EQ(v["linked"], true);
  EXPECT_EQ(v["pendingApprovals"], 1);  // "Pending" and "pending " do not count
  // A Decision also has a time, `at`, which this summary leaves out.
  EXPECT_EQ(v["contract"]["decisions"], json::Value::parse(R"([{"answer": "EU", "id": "d0", "question": "Which region?"}])"));
  EXPECT_EQ(v["integrations"].size(), 4u);  // the project's connections, the one outside the catalogue too
  EXPECT_EQ(v["integrations"][3], json::Value::parse(R"({"key": "orphan", "name": "Orphan", "status": "connected"})"));
  // Here steps is a number: Release has two steps, so it shows 2. The list_pipelines tool gives
  // the steps themselves.
  EXPECT_EQ(v["pipelines"], json::Value::parse(R"([{"id": "pl1", "name": "Release", "steps": 2},
      {"id": "pl2", "name": "Nightly", "steps": 0}, {"id": "pl3", "name": "Never run", "steps": 0}])"));
  const std::string serialised = o.text;
  // The needles match the cached token preview, email, base address and plan. The answer goes to
  // an agent, so none of these account details may appear in it.
  for (const char* secret : {"tok-", "ada@example.test", "127.0.0.1", "team"}) {
    EXPECT_EQ(serialised.find(secret), std::string::npos) << secret;
  }
}

TEST_F(ControlToolsTest, CompletenessPrintsInSinglePrecision) {
  // These are the fifths as 32-bit floats, printed after widening to double: 3/5 becomes
  // 0.6000000238418579. Doing the division in double would print 0.6 and break the match.
  const char* expected[] = {"0.0", "0.20000000298023224", "0.4000000059604645", "0.6000000238418579",
                            "0.800000011920929", "1.0"};
  const char* fields[] = {"frontend", "database", "accounts", "billing", "deployment"};
  // Six rounds, from none decided to five decided. Round 2, for example, sets frontend and
  // database to "chosen" and the other three to "not decided", and expects 0.4000000059604645.
  for (int decided = 0; decided <= 5; ++decided) {
    json::Value updates = json::Value::object();
    // Sets the whole group in each round, so nothing depends on what the previous round saved. The
    // lower-case "not decided" must count as open, just as "Not decided yet" does in kCached.
    for (int i = 0; i < 5; ++i) updates[fields[i]] = i < decided ? "chosen" : "not decided";
    const ToolOutcome o = call("project_contract", {{"updates", updates}});
    // The comma in the needle makes the number end there, so a longer number that merely starts
    // with the same digits does not pass.
    EXPECT_NE(o.text.find(std::string("\"completeness\": ") + expected[decided] + ","), std::string::npos) << o.text;
    EXPECT_NE(call("get_project_context").text.find(std::string("\"contractComplete\": ") + expected[decided] + ","),
              std::string::npos);
  }
}

TEST_F(ControlToolsTest, ContractUpdatesConvertTheirValues) {
  // Text fields take a string untouched, padding included, and turn other values into compact JSON
  // text, so null becomes the word "null". List fields accept a single value as a list of one,
  // drop blank items and leave the padding of the rest: ["a", "  ", 3, "", " b "] gives "a", "3"
  // and " b ". When both spellings of the open questions are sent, open_questions wins.
  const struct {
    const char* updates;
    const char* field;  // the contract member to look at
    const char* expected;
  } cases[] = {
      {R"({"summary": 42})", "summary", R"("42")"},
      {R"({"summary": null})", "summary", R"("null")"},
      {R"({"frontend": true})", "frontend", R"("true")"},
      {R"({"database": {"b": 1, "a": [2]}})", "database", R"("{\"a\":[2],\"b\":1}")"},
      {R"({"billing": "  padded  "})", "billing", R"("  padded  ")"},
      {R"({"rules": "one rule"})", "rules", R"(["one rule"])"},
      {R"({"rules": ["a", "  ", 3, "", " b "]})", "rules", R"(["a", "3", " b "])"},
      {R"({"rules": []})", "rules", "[]"},
      {R"({"rules": ""})", "rules", "[]"},
      {R"({"openQuestions": ["x"], "open_questions": ["y"]})", "openQuestions", R"(["y"])"},
      {R"({"open_questions": 7})", "openQuestions", R"(["7"])"},
  };
  for (const auto& c : cases) {
    // Puts the original record back for each row, so a row cannot pass on the strength of an
    // earlier row's update, and the times below are compared with a known start.
    cache();
    const json::Value v = call_json("project_contract", {{"updates", json::Value::parse(c.updates)}});
    EXPECT_EQ(v["contract"][c.field], json::Value::parse(c.expected)) << c.updates;
    EXPECT_EQ(v["warning"], nullptr) << c.updates;
    // Saved, and marked as the agent's change of this call.
    const Control saved = cached();
    EXPECT_EQ(saved.contract.updatedBy, "agent");
    // The cached contract has updatedAt 5, so a larger value shows that this call stamped it.
    EXPECT_GT(saved.contract.updatedAt, 5);
    // The record and its contract must carry the same time, so one clock reading has to serve for
    // both.
    EXPECT_EQ(saved.updated_at, saved.contract.updatedAt);
    EXPECT_EQ(contract_json(saved.contract), v["contract"]);
  }
}

TEST_F(ControlToolsTest, ContractWithoutKnownUpdatesChangesNothing) {
  cache();
  // Four ways to send nothing usable: no updates, an empty object, a string in place of an object,
  // and unknown names. Names are case-sensitive, so "Summary" is unknown, and neither the
  // decisions nor updatedBy can be set by this route.
  for (const char* args : {R"({})", R"({"updates": {}})", R"({"updates": "summary"})",
                           R"({"updates": {"Summary": "x", "decisions": [], "updatedBy": "me"}})"}) {
    const json::Value v = call_json("project_contract", json::Value::parse(args));
    EXPECT_EQ(v["contract"]["updatedBy"], "owner") << args;
    // React, Postgres and Containers count; the blank accounts field and the undecided billing
    // field do not.
    EXPECT_EQ(v["decided"], 3);
    EXPECT_EQ(v["guidance"],
              "The contract is the shared source of truth. Fill the fields the owner has decided; never invent a "
              "decision. Record each settled question with record_decision.");
  }
  EXPECT_EQ(dir.read("control.json"), kCached);
  // The same value as before still counts as a change.
  call_json("project_contract", {{"updates", {{"summary", "A shop"}}}});
  EXPECT_EQ(cached().contract.updatedBy, "agent");
}

TEST_F(ControlToolsTest, DecisionsAreAppendedLocally) {
  cache();
  // The count includes the decision d0 that was already in the cache, so the first addition makes
  // two.
  EXPECT_EQ(call_json("record_decision", {{"question", "Auth?"}, {"answer", "Sessions"}}),
            json::Value::parse(R"({"decisions": 2, "ok": true})"));
  // Empty strings are accepted: the required-argument check refuses a missing or non-string value,
  // not an empty one.
  EXPECT_EQ(call_json("record_decision", {{"question", ""}, {"answer", ""}})["decisions"], 3);
  const Control saved = cached();
  ASSERT_EQ(saved.contract.decisions.size(), 3u);
  // Index 0 is still the cached d0, since new decisions go to the end.
  const Decision& first = saved.contract.decisions[1];
  EXPECT_EQ(first.question, "Auth?");
  EXPECT_EQ(first.answer, "Sessions");
  // The id is made from the decision's own time, so the test derives it from the saved value
  // instead of guessing the clock.
  EXPECT_EQ(first.id, "decision-" + std::to_string(first.at));
  EXPECT_EQ(saved.contract.decisions[2].question, "");
  EXPECT_EQ(saved.contract.updatedBy, "agent");
  // The contract takes the time of its latest decision, not of the first one added here.
  EXPECT_EQ(saved.contract.updatedAt, saved.contract.decisions[2].at);
  // The rest of the cache is kept as it was.
  EXPECT_EQ(saved.integrations, load_control(dir.path()).control.integrations);
  EXPECT_EQ(saved.runs.size(), 4u);
}

TEST_F(ControlToolsTest, IntegrationsJoinTheCatalogueWithTheConnections) {
  cache();
  const json::Value list = call_json("list_integrations")["integrations"];
  ASSERT_EQ(list.size(), 4u);  // the orphan connection is not in the catalogue
  // A request is not a connection, so the status is "requested" while connected is false. Texts
  // such as the blurb come from the catalogue, but the scopes are those of the connection: "read"
  // alone, without the catalogue's "write".
  EXPECT_EQ(list[0], json::Value::parse(R"({"blurb": "Source code.", "category": "code", "connected": false,
      "key": "repo", "name": "Code host", "risk": "medium", "status": "requested",
      "scopes": [{"id": "read", "label": "Read code", "risk": "low"}]})"));
  EXPECT_EQ(list[1]["status"], "disconnected");
  EXPECT_EQ(list[2]["connected"], true);
  EXPECT_EQ(list[2]["scopes"].size(), 1u);  // the connection's scopes, not the catalogue's two
  // The cache holds no connection for dns, so the join falls back to the status "available" and to
  // the catalogue's own scopes.
  EXPECT_EQ(list[3]["status"], "available");
  EXPECT_EQ(list[3]["connected"], false);
  EXPECT_EQ(list[3]["scopes"], json::Value::parse(R"([{"id": "zones", "label": "Zones", "risk": "medium"}])"));

  // The resource is the same join without the flag.
  json::Value expected = list;
  // Taking the flag off the tool's answer gives the expected resource, so the two views are held
  // to the same join without a second copy of the data.
  for (auto& item : expected) item.erase("connected");
  EXPECT_EQ(json::Value::parse(resource("orvelant://integrations")), json::Value({{"integrations", expected}}));
}

TEST_F(ControlToolsTest, IntegrationRequestsAreRecordedHere) {
  cache();
  const ToolOutcome connected = call("request_integration", {{"key", "pay"}});
  EXPECT_FALSE(connected.isError);
  // Asking again for something connected is no error; the reply is a plain sentence, not JSON, and
  // the file stays as it was.
  EXPECT_EQ(connected.text, "Payments is already connected.");
  EXPECT_EQ(dir.read("control.json"), kCached);
  // Keys are matched exactly, so a capital letter makes the key unknown.
  EXPECT_EQ(error_of("request_integration", {{"key", "Pay"}}).text,
            "No integration with key Pay. Call list_integrations for the keys.");
  // The orphan is connected in the cache, yet it is refused because the key is looked up in the
  // catalogue.
  EXPECT_EQ(error_of("request_integration", {{"key", "orphan"}}).text,
            "No integration with key orphan. Call list_integrations for the keys.");

  EXPECT_EQ(call_json("request_integration", {{"key", "mail"}, {"note", "for receipts"}}),
            json::Value::parse(R"({"guidance": "The owner connects credentials themselves in the app or on the website. Never ask for, print or store a secret here.",
                "key": "mail", "note": "for receipts", "ok": true, "status": "requested", "warning": null})"));
  // A note that is not a string is treated as empty and does not fail the request, since the note
  // is optional.
  EXPECT_EQ(call_json("request_integration", {{"key", "dns"}, {"note", 3}})["note"], "");

  const Control saved = cached();
  // Four cached connections plus dns make five; the request for mail changed its existing entry
  // and added none.
  ASSERT_EQ(saved.integrations.size(), 5u);
  EXPECT_EQ(saved.integrations[1].key, "mail");  // keeps its place
  EXPECT_EQ(saved.integrations[1].status, "requested");
  // The cached entry had updatedAt 2, so the request must have renewed it.
  EXPECT_GT(saved.integrations[1].updatedAt, 2);
  const Integration& added = saved.integrations[4];
  EXPECT_EQ(added.key, "dns");
  EXPECT_EQ(added.name, "DNS");
  EXPECT_EQ(added.category, "infra");
  EXPECT_EQ(added.status, "requested");
  // A new entry takes its scopes from the catalogue, as it does its name and category.
  EXPECT_EQ(added.scopes, (std::vector<Scope>{{"zones", "Zones", "medium"}}));
  EXPECT_EQ(saved.updated_at, added.updatedAt);
  EXPECT_EQ(dir.read("control.json").find("receipts"), std::string::npos);  // the note is not stored
}

TEST_F(ControlToolsTest, PipelinesShowTheFirstCachedRunAsTheLast) {
  cache();
  const json::Value v = call_json("list_pipelines");
  EXPECT_EQ(v["guidance"],
            "Run a pipeline with run_pipeline. The run performs validation and review, then waits for a person to "
            "approve before delivery.");
  ASSERT_EQ(v["pipelines"].size(), 3u);
  // r-old comes first in the cache although r-new is newer.
  EXPECT_EQ(v["pipelines"][0], json::Value::parse(R"({"id": "pl1", "name": "Release", "trigger": "manual",
      "lastRun": {"createdAt": 100, "id": "r-old", "status": "waiting_approval"},
      "steps": [{"config": {"checks": ["lint"]}, "id": "s1", "kind": "validate", "name": "Validate"},
                {"config": null, "id": "s2", "kind": "deliver", "name": "Deliver"}]})"));
  // The search is by pipeline id: r-night is the fourth cached run and the first one for pl2.
  EXPECT_EQ(v["pipelines"][1]["lastRun"]["id"], "r-night");
  // The pipeline pl3 has no cached run, and the member is still present, as null.
  EXPECT_EQ(v["pipelines"][2]["lastRun"], nullptr);
}

TEST_F(ControlToolsTest, RunListsFilterAndLimit) {
  Control many = *read_control_text(kCached);
  // A copy, so the loop can take its pattern from here while many.runs grows and may move its
  // elements.
  const auto base_runs = many.runs;
  // Together with the four cached runs this makes 124, enough to go past the cap of 100. The
  // pattern is r-new, so the copies all belong to pl1.
  for (int i = 0; i < 120; ++i) {
    PipelineRun r = base_runs[2];
    r.id = "bulk-" + std::to_string(i);
    many.runs.push_back(r);
  }
  ASSERT_TRUE(write_control_file(dir.path(), many));
  // The limit defaults to 20 and is capped at 100, so 500 gives 100. A negative number, a fraction
  // or a string is not an error but falls back to 20, while 0 is a real limit and gives an empty
  // list.
  const struct {
    const char* args;
    std::size_t count;
  } cases[] = {
      {R"({})", 20},          {R"({"limit": 0})", 0},   {R"({"limit": 500})", 100}, {R"({"limit": -1})", 20},
      {R"({"limit": 2.5})", 20}, {R"({"limit": "5"})", 20}, {R"({"limit": 3})", 3},
      {R"({"pipelineId": "pl2", "limit": 50})", 1},
      {R"({"pipelineId": "none"})", 0},
      {R"({"pipelineId": 7, "limit": 100})", 100},  // not a string: no filter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_json("list_pipeline_runs", json::Value::parse(c.args))["runs"].size(), c.count) << c.args;
  }
  // The filter skips the run without a pipeline id; without a filter it is listed, in cached order.
  const json::Value pl1 = call_json("list_pipeline_runs", {{"pipelineId", "pl1"}, {"limit", 2}})["runs"];
  EXPECT_EQ(pl1[0]["id"], "r-old");
  // The run r-adhoc lies between these two in the cache. Getting both with a limit of 2 shows that
  // the limit counts matches after the filter; cutting to two runs first would leave r-old alone.
  EXPECT_EQ(pl1[1]["id"], "r-new");
  const json::Value all = call_json("list_pipeline_runs", {{"limit", 4}})["runs"];
  // The short form names the pipeline under "pipeline" and leaves out its id, the project, the
  // finish time and the duration. A run cached without steps or approval gets an empty list and
  // null, so a client finds the same members in either case.
  EXPECT_EQ(all[1], json::Value::parse(R"({"approval": null, "createdAt": 300, "error": "boom", "id": "r-adhoc",
      "pipeline": "Ad hoc", "status": "failed", "steps": [], "trigger": "agent"})"));
  EXPECT_EQ(all[0]["steps"][1], json::Value::parse(R"({"detail": "", "finishedAt": null, "id": "rs2",
      "kind": "deliver", "name": "Deliver", "ordinal": 1, "startedAt": null, "status": "waiting"})"));
  // An approval inside a run keeps its runId, although list_approvals leaves that member out.
  EXPECT_EQ(all[0]["approval"]["runId"], "r-old");
}

TEST_F(ControlToolsTest, RunsNeedAKnownPipelineAndALink) {
  cache();
  // The cached account says it is linked, yet this answer is expected: without credentials.json
  // there is nothing to send with, and the flag in the cache does not change that.
  const char* not_linked =
      "This workspace is not linked. Link it on the Connect screen (or the website's workspace token) before "
      "running a pipeline; the run and its approval must be recorded by the hosted workspace.";
  EXPECT_EQ(error_of("run_pipeline", {{"pipelineId", "pl1"}}).text, not_linked);
  // The pipelineId of 3 is not a string, so the call falls back to "id" and finds pl2. Had it not,
  // the error would ask for pipelineId.
  EXPECT_EQ(error_of("run_pipeline", {{"pipelineId", 3}, {"id", "pl2"}}).text, not_linked);
  // The pipeline is checked before the link, so an unknown id is reported as such even in an
  // unlinked workspace.
  EXPECT_EQ(error_of("run_pipeline", {{"id", "PL1"}}).text,
            "No pipeline with id PL1 in this workspace. Call list_pipelines first.");
  link_to_nowhere();
  // A position of 0 from rfind means the text starts with the needle. The rest is left open
  // because the reason for a failed connection differs between systems.
  EXPECT_EQ(error_of("run_pipeline", {{"pipelineId", "pl1"}}).text.rfind("Could not reach http://127.0.0.1:9: ", 0), 0u);
  // A run that could not be started must leave no trace in the cache.
  EXPECT_EQ(dir.read("control.json"), kCached);
}

TEST_F(ControlToolsTest, ApprovalsListAndRequest) {
  cache();
  const json::Value list = call_json("list_approvals");
  EXPECT_EQ(list["pending"], 1);
  ASSERT_EQ(list["approvals"].size(), 4u);
  // The list form has neither projectId nor runId, but does show decidedAt and decidedBy.
  EXPECT_EQ(list["approvals"][2], json::Value::parse(R"({"action": "Rotate", "createdAt": 105, "decidedAt": 400,
      "decidedBy": "Ada", "id": "a3", "note": "", "risk": "low", "status": "approved", "target": "production"})"));

  // A risk that is not a string falls back to "high", the cautious choice, and a missing target
  // becomes "production".
  const json::Value v = call_json("request_approval", {{"action", "Deploy v2"}, {"risk", 3}});
  EXPECT_EQ(v["ok"], true);
  EXPECT_EQ(v["warning"], nullptr);
  EXPECT_EQ(v["guidance"], "This request is now waiting for the owner in Approvals. Do not proceed until they decide.");
  const json::Value& a = v["approval"];
  // The time comes from the clock during the call, so it is read out of the answer and then used
  // to build the expected id and createdAt.
  const std::int64_t at = a["createdAt"].get<std::int64_t>();
  EXPECT_EQ(a, json::Value({{"action", "Deploy v2"}, {"createdAt", at}, {"decidedAt", nullptr}, {"decidedBy", ""},
                            {"id", "approval-" + std::to_string(at)}, {"note", ""}, {"projectId", "p1"},
                            {"risk", "high"}, {"runId", ""}, {"status", "pending"}, {"target", "production"}}));
  const Control saved = cached();
  ASSERT_EQ(saved.approvals.size(), 5u);
  // New approvals go to the front of the list, unlike decisions and integrations, which go to the
  // end.
  EXPECT_EQ(saved.approvals.front().id, a["id"]);
  EXPECT_EQ(saved.updated_at, at);
  // The one cached request that counts as pending, plus the new one.
  EXPECT_EQ(call_json("list_approvals")["pending"], 2);

  // An empty action is allowed, in the same way as an empty question, and the given target, risk
  // and note replace the defaults.
  const json::Value given =
      call_json("request_approval", {{"action", ""}, {"target", "db"}, {"risk", "low"}, {"note", "why"}})["approval"];
  EXPECT_EQ(given["target"], "db");
  EXPECT_EQ(given["risk"], "low");
  EXPECT_EQ(given["note"], "why");
}

TEST_F(ControlToolsTest, SchedulesAndThePipelinesResource) {
  cache();
  // The second schedule has no lastRun in the cache; the answer shows it as null and does not
  // leave it out.
  EXPECT_EQ(call_json("list_schedules")["schedules"], json::Value::parse(R"([
      {"cron": "0 3 * * *", "enabled": true, "id": "sc1", "label": "Nightly", "lastRun": 800, "nextRun": 900,
       "pipelineId": "pl2", "projectId": "p1"},
      {"cron": "0 0 * * 1", "enabled": false, "id": "sc2", "label": "Weekly", "lastRun": null, "nextRun": 950,
       "pipelineId": "pl1", "projectId": "p1"}])"));

  const json::Value v = json::Value::parse(resource("orvelant://pipelines"));
  // The resource gives the pipeline as it is stored, with updated_at and without the lastRun that
  // list_pipelines adds.
  EXPECT_EQ(v["pipelines"][1], json::Value::parse(R"({"id": "pl2", "name": "Nightly", "steps": [],
      "trigger": "schedule", "updated_at": 11})"));
  ASSERT_EQ(v["runs"].size(), 4u);
  // The stored form of the run, with the ids and times that list_pipeline_runs leaves out. A null
  // pipelineId stays null.
  EXPECT_EQ(v["runs"][1], json::Value::parse(R"({"approval": null, "createdAt": 300, "durationMs": 1, "error": "boom",
      "finishedAt": 301, "id": "r-adhoc", "pipelineId": null, "pipelineName": "Ad hoc", "projectId": "p1",
      "status": "failed", "steps": [], "trigger": "agent"})"));
  // This run is still waiting for approval, so it has no finish time or duration; both members
  // must be there as null.
  EXPECT_EQ(v["runs"][0]["finishedAt"], nullptr);
  EXPECT_EQ(v["runs"][0]["durationMs"], nullptr);
  EXPECT_EQ(v["runs"][0]["approval"]["projectId"], "p1");
  ASSERT_EQ(v["approvals"].size(), 4u);
  EXPECT_EQ(v["approvals"][1]["runId"], "");  // the full form, unlike list_approvals
  EXPECT_EQ(v["approvals"][1]["projectId"], "p1");

  // Read afresh at every read.
  call_json("request_approval", {{"action", "Ship"}});
  // Index 0 again because a new approval is placed first. Finding it without a restart shows that
  // the resource holds no older copy of the file.
  EXPECT_EQ(json::Value::parse(resource("orvelant://pipelines"))["approvals"][0]["action"], "Ship");
  EXPECT_EQ(json::Value::parse(resource("orvelant://contract"))["summary"], "A shop");
}

// ---- control.json that does not parse ----

// The call that found the file broken says so beside its answer, once; the contract keeps it as
// its warning.
TEST_F(ControlToolsTest, AnUnparsableCacheIsToldOnceAndWarnsInTheContract) {
  // Ends in the middle of an object, as a file cut short would.
  const std::string broken = "{\"schemaVersion\": 1, \"account\": ";
  cache(broken);
  // Calls a tool that should succeed and give exactly one notice, then returns that notice with
  // the parsed answer. The prefix is checked here, so callers compare only what is special to
  // them.
  const auto told = [&](const std::string& tool, const json::Value& args) {
    const ToolOutcome o = call(tool, args);
    EXPECT_FALSE(o.isError) << o.text;
    EXPECT_EQ(o.notices.size(), 1u) << o.text;
    // A failed EXPECT does not stop the function, so an empty list has to be handled before taking
    // its first element.
    const std::string line = o.notices.empty() ? "" : o.notices[0];
    EXPECT_EQ(line.rfind("control.json did not parse (", 0), 0u) << line;
    return std::make_pair(line, json::Value::parse(o.text));
  };
  const auto [line, read] = told("project_contract", json::Value::object());
  // Fatal, because get<std::string>() throws on a value of another type and would hide the reason
  // for the failure.
  ASSERT_TRUE(read["warning"].is_string());
  EXPECT_EQ(line, read["warning"].get<std::string>());
  const std::string notice = read["warning"].get<std::string>();
  EXPECT_EQ(notice.rfind("control.json did not parse (", 0), 0u) << notice;
  // The name after "control.corrupt-" varies, so the notice is matched in two pieces, up to the
  // varying part and from ".json" onwards.
  EXPECT_NE(notice.find("); kept it at " + (dir.path() / "control.corrupt-").string()), std::string::npos) << notice;
  EXPECT_NE(notice.find(".json; the hosted workspace will reload on the next sync"), std::string::npos) << notice;
  // Reading alone puts a copy aside and leaves the broken file in place; a later change is what
  // replaces it.
  EXPECT_EQ(dir.read("control.json"), broken);

  // Every other tool quietly works on the default record.
  const json::Value context = call_json("get_project_context");
  EXPECT_EQ(context["project"], "");
  EXPECT_EQ(context.dump().find("did not parse"), std::string::npos);
  EXPECT_EQ(call_json("list_approvals")["pending"], 0);
  // The default record has no catalogue, so even a key known to kCached is refused, as in a fresh
  // folder.
  EXPECT_EQ(error_of("request_integration", {{"key", "repo"}}).text,
            "No integration with key repo. Call list_integrations for the keys.");
  EXPECT_EQ(json::Value::parse(resource("orvelant://pipelines"))["runs"], json::Value::array());

  // An unlinked change keeps the notice as its warning and replaces the file.
  const json::Value changed = call_json("project_contract", {{"updates", {{"summary", "fresh"}}}});
  // The whole notice is equal, with the name of the kept copy in it, so the later call points the
  // owner to the same file as the first one did.
  EXPECT_EQ(changed["warning"], notice);
  EXPECT_EQ(cached().contract.summary, "fresh");
  // The change above replaced the broken file with one that parses, so the warning is gone.
  EXPECT_EQ(call_json("project_contract")["warning"], nullptr);

  cache(broken);
  // Breaking the file a second time brings a new notice, here from a tool that writes. The
  // decision is still recorded and the answer is a normal one.
  EXPECT_EQ(told("record_decision", {{"question", "q"}, {"answer", "a"}}).second["decisions"], 1);
  EXPECT_EQ(cached().contract.decisions.size(), 1u);
}

// ---- linked to an address where nothing answers ----

TEST_F(ControlToolsTest, HostedFailuresLeaveTheLocalRecord) {
  cache();
  link_to_nowhere();
  const std::string unreachable = "Could not reach http://127.0.0.1:9: ";
  // Gives an empty string for a null warning, so the prefix checks below fail with the answer
  // printed instead of throwing.
  const auto warning = [](const json::Value& v) { return v["warning"].is_string() ? v["warning"].get<std::string>() : ""; };

  // The local save comes first and the sending second, so a hosted failure turns into a warning on
  // a successful answer and not into an error.
  const json::Value contract = call_json("project_contract", {{"updates", {{"billing", "Invoices"}}}});
  EXPECT_EQ(warning(contract).rfind("Saved on this machine, but the hosted workspace refused it: " + unreachable, 0), 0u)
      << contract.dump();
  // The three fields already decided in the cache plus billing, which this call fills in.
  EXPECT_EQ(contract["decided"], 4);
  EXPECT_EQ(cached().contract.billing, "Invoices");

  const std::string not_accepted = "Recorded here, but the hosted workspace did not accept the request: " + unreachable;
  const json::Value integration = call_json("request_integration", {{"key", "dns"}});
  EXPECT_EQ(warning(integration).rfind(not_accepted, 0), 0u) << integration.dump();
  // The entry for dns is at the end because new connections are appended.
  EXPECT_EQ(cached().integrations.back().key, "dns");
  const json::Value approval = call_json("request_approval", {{"action", "Deploy"}});
  EXPECT_EQ(warning(approval).rfind(not_accepted, 0), 0u) << approval.dump();
  EXPECT_EQ(cached().approvals.front().action, "Deploy");

  // Linked without a chosen project: nothing is sent, so there is nothing to warn about.
  Control no_project = cached();
  // The credentials stay in the folder; just the project is taken away, which separates this case
  // from an unlinked workspace.
  no_project.account.projectId.clear();
  ASSERT_TRUE(write_control_file(dir.path(), no_project));
  EXPECT_EQ(call_json("project_contract", {{"updates", {{"billing", "Cards"}}}})["warning"], nullptr);
  EXPECT_EQ(call_json("request_integration", {{"key", "repo"}})["warning"], nullptr);
  const json::Value local = call_json("request_approval", {{"action", "Deploy"}});
  EXPECT_EQ(local["warning"], nullptr);
  // The approval copies the project id of the account, which is now empty, and is recorded all the
  // same.
  EXPECT_EQ(local["approval"]["projectId"], "");
}

// A credentials.json this machine cannot read is not taken for no link: each tool that would
// reach the hosted workspace says why and what to do, and the file stays.
TEST_F(ControlToolsTest, AnUnreadableLinkIsSaidByTheToolsThatWouldSend) {
  cache();
  const std::string file = R"({"token": "tok", "base": "http://127.0.0.1:9")";  // cut short
  dir.write("credentials.json", file);
  const std::string said =
      "credentials.json does not read as a workspace link (EOF while parsing an object at line 1 column 45): nothing is "
      "sent to the hosted workspace until you link the workspace again on this machine";
  // The change is kept locally, so the problem is a warning on a normal answer. The opening words
  // differ by tool, while the reason after them is shared.
  EXPECT_EQ(call_json("project_contract", {{"updates", {{"billing", "Invoices"}}}})["warning"],
            "The change stayed on this machine: " + said);
  EXPECT_EQ(cached().contract.billing, "Invoices");
  EXPECT_EQ(call_json("request_integration", {{"key", "dns"}})["warning"], "Recorded here only: " + said);
  EXPECT_EQ(call_json("request_approval", {{"action", "Deploy"}})["warning"], "Recorded here only: " + said);
  // For run_pipeline this is an error and not a warning, since a run has to be recorded by the
  // hosted workspace and has no local form to fall back on.
  EXPECT_EQ(error_of("run_pipeline", {{"pipelineId", "pl1"}}).text, "The run was not started: " + said);
  // The unreadable file is left byte for byte, so whatever can still be recovered from it is not
  // lost.
  EXPECT_EQ(dir.read("credentials.json"), file);
  // What reads only the cache says nothing of it.
  EXPECT_EQ(call("get_project_context").text.find("credentials.json"), std::string::npos);
}

#ifndef _WIN32
TEST_F(ControlToolsTest, AFailedSaveIsTheAnswer) {
  // Has to come before the limit, which would stop the test from writing its own starting file as
  // well.
  cache();
  // At 64 bytes a save of the much longer control record must fail part of the way. The limit is
  // tied to this object and so covers the rest of the test.
  orv::testing::FileSizeLimit full_disk(64);  // no file can be written whole
  // One row for each of the tools that change the record, with arguments valid enough to get as
  // far as the save.
  const struct {
    const char* tool;
    const char* args;
  } writers[] = {
      {"project_contract", R"({"updates": {"summary": "x"}})"},
      {"record_decision", R"({"question": "q", "answer": "a"})"},
      {"request_integration", R"({"key": "dns"})"},
      {"request_approval", R"({"action": "Deploy"})"},
  };
  for (const auto& w : writers) {
    const ToolOutcome o = error_of(w.tool, json::Value::parse(w.args));
    EXPECT_FALSE(o.text.empty());
    // An opening brace would mean that the normal JSON answer had been sent along with the error,
    // which could make a client believe the change was kept.
    EXPECT_EQ(o.text.find('{'), std::string::npos) << w.tool << ": " << o.text;  // the error alone
  }
  // The old record survives whole, so a save must not cut or overwrite the live file before the
  // new text is complete.
  EXPECT_EQ(dir.read("control.json"), kCached);
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    // A failed save must also remove its half-written temporary file; otherwise leftovers would
    // pile up in the folder.
    EXPECT_EQ(e.path().filename().string().find("control.json.tmp"), std::string::npos) << e.path();
  }
}
#endif

// ---- the views themselves ----

TEST(ControlViews, EmptyListsAndTheTwoApprovalForms) {
  EXPECT_EQ(scopes_json({}), json::Value::array());
  EXPECT_EQ(run_steps_json({}), json::Value::array());
  EXPECT_EQ(approval_list_json({}), json::Value::array());
  // Takes the runs, an optional pipeline id to filter by, and the limit; nullopt means no filter.
  EXPECT_EQ(runs_json({}, std::nullopt, 5), json::Value::array());
  EXPECT_EQ(schedules_json({}), json::Value::array());
  EXPECT_EQ(strings_to_json({}), json::Value::array());
  // Order and empty strings are kept. Blank items are dropped when contract updates are read, not
  // in this conversion.
  EXPECT_EQ(strings_to_json({"b", "a", ""}), json::Value::parse(R"(["b", "a", ""])"));

  Approval a;
  a.id = "a1";
  a.projectId = "p1";
  a.runId = "r1";
  // Zero is a set time, distinct from an unset one, which prints as null. A test for truth in
  // place of presence would lose it.
  a.decidedAt = 0;
  const json::Value full = approval_json(a);
  EXPECT_EQ(full["projectId"], "p1");
  EXPECT_EQ(full["runId"], "r1");
  EXPECT_EQ(full["decidedAt"], 0);  // present, though zero
  json::Value listed = approval_list_json({a}).at(0);
  EXPECT_FALSE(listed.contains("projectId"));
  EXPECT_FALSE(listed.contains("runId"));
  // Putting the two ids back and comparing with the full form proves that they are the whole
  // difference between the forms.
  listed["projectId"] = "p1";
  listed["runId"] = "r1";
  EXPECT_EQ(listed, full);

  // Starts with an element already in the array to show that the function appends and does not
  // replace the contents. The config is a bare 7, since a step's config is passed through whatever
  // its JSON type.
  json::Value steps = json::Value::array({"kept"});
  push_step_json(Step{"s", "k", "n", json::Value(7)}, steps);
  EXPECT_EQ(steps, json::Value::parse(R"(["kept", {"config": 7, "id": "s", "kind": "k", "name": "n"}])"));
}

}  // namespace
}  // namespace orv
