// Every hosted endpoint against the stand-in: method, path, body, and how the answer is read.
#include "control/actions.hpp"

#include <gtest/gtest.h>

#include "control/control_file.hpp"
#include "control/window_state.hpp"
#include "fixtures.hpp"
#include "standin/hosted_workspace.hpp"

namespace orv {
namespace {

// The id holds a space, so every path built from it has to be encoded, as p%201. A scope is
// written as an array of three, and its last element is read as the risk.
constexpr const char* kSnapshot =
    R"({"project": {"id": "p 1", "name": "Shop", "revision": 8},
        "integrations": [{"key": "git", "status": "connected", "scopes": [["repo", "Code", "medium"]]}],
        "approvals": [{"id": "a1", "status": "pending"}]})";

class ActionsTest : public testing::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Registered under the encoded id, because that is how the id appears in the request target.
    hosted.set_project("p%201", kSnapshot);
  }
  WorkspaceLink link() const { return make_link(hosted.base_url(), hosted.token()); }
  standin::Request last() const {
    auto log = hosted.requests();
    EXPECT_FALSE(log.empty());
    return log.empty() ? standin::Request{} : log.back();
  }

  standin::HostedWorkspace hosted;
};

TEST_F(ActionsTest, EveryEndpointSendsItsMethodPathAndBody) {
  Contract contract;
  contract.summary = "s";
  // The two decisions differ in their last field: a zero is left out of the body, while 3 is sent
  // as "at".
  contract.decisions = {{"d0", "q0", "a0", 0}, {"d1", "q1", "a1", 3}};
  // An empty id makes save_pipeline create with POST. The copy below has an id and is updated with
  // PATCH, and the slash in that id must arrive as %2F.
  Pipeline fresh{"", "Release", "manual", {{"s1", "validate", "Validate", json::Value{{"checks", {"x"}}}}}, 1};
  Pipeline existing = fresh;
  existing.id = "pl/9";
  // Without a runId the decision goes to the approval's own address. With one it goes to the run's
  // address, and the approval's id does not appear in the request.
  Approval standalone;
  standalone.id = "a/1";
  Approval of_run;
  of_run.id = "a2";
  of_run.runId = "run?1";

  struct Call {
    const char* method;
    const char* target;
    const char* body;  // nullptr: none
    // Held as a function so that the request is sent inside the loop, after the log has been
    // cleared.
    std::function<std::string()> call;
  };
  // Reduces a result to "ok" or its error text, so a failed row prints the reason.
  auto snap = [](const Result<Snapshot>& r) { return r ? "ok" : r.error(); };
  const WorkspaceLink l = link();
  // Bodies are compared as text, so they must be compact with their keys in sorted order. The
  // contract's revision is the largest unsigned 64-bit value, which a signed integer or a double
  // could not carry exactly. The ids with slashes, dots, "?" and "#" check that an id stays one
  // path segment and cannot change the route.
  const Call calls[] = {
      {"POST", "/api/projects/p%201/approvals", R"({"action":"Deploy","note":"","risk":"high","target":"production"})",
       [&] { return snap(post_approval_request(l, "p 1", "production", "Deploy", "high", "")); }},
      {"POST", "/api/projects/p%201/integrations", R"({"key":"git"})",
       [&] { return snap(post_integration_request(l, "p 1", "git")); }},
      {"PATCH", "/api/projects/p%201/integrations/git%2Fhub", R"({"scopes":["repo","issues"],"status":"connected"})",
       [&] { return snap(patch_integration(l, "p 1", "git/hub", "connected", {"repo", "issues"})); }},
      {"PATCH", "/api/projects/p%201/integrations/git", R"({"scopes":[],"status":"disconnected"})",
       [&] { return snap(patch_integration(l, "p 1", "git", "disconnected", {})); }},
      {"PUT", "/api/projects/p%201/contract",
       R"({"contract":{"accounts":"","billing":"","database":"","decisions":[{"answer":"a0","id":"d0","question":"q0"},)"
       R"({"answer":"a1","at":3,"id":"d1","question":"q1"}],"deployment":"","frontend":"","openQuestions":[],)"
       R"("rules":[],"summary":"s","updatedAt":0,"updatedBy":""},"revision":18446744073709551615})",
       [&] { return snap(push_contract(l, "p 1", contract, 18446744073709551615ull)); }},
      {"POST", "/api/projects", R"({"description":"","name":"New shop"})",
       [&] { return snap(create_project(l, "New shop")); }},
      {"POST", "/api/projects/p%201/pipelines",
       R"({"name":"Release","steps":[{"config":{"checks":["x"]},"id":"s1","kind":"validate","name":"Validate"}],"trigger":"manual"})",
       [&] { return snap(save_pipeline(l, "p 1", fresh)); }},
      {"PATCH", "/api/projects/p%201/pipelines/pl%2F9",
       R"({"name":"Release","steps":[{"config":{"checks":["x"]},"id":"s1","kind":"validate","name":"Validate"}],"trigger":"manual"})",
       [&] { return snap(save_pipeline(l, "p 1", existing)); }},
      {"DELETE", "/api/projects/p%201/pipelines/pl%2F9", nullptr,
       [&] { return snap(delete_pipeline(l, "p 1", "pl/9")); }},
      {"POST", "/api/projects/p%201/pipelines/..%2F..%2Fme%3Fx%23y/run", "{}",
       [&] {
         // Starting a run yields the raw answer instead of a Snapshot, so snap does not fit here.
         auto r = start_pipeline_run(l, "p 1", "../../me?x#y");
         return r ? "ok" : r.error();
       }},
      {"POST", "/api/projects/p%201/schedules", R"({"cron":"0 9 * * *","pipelineId":"pl1"})",
       [&] { return snap(add_schedule(l, "p 1", "pl1", "0 9 * * *")); }},
      {"PATCH", "/api/projects/p%201/schedules/s%C3%A9", R"({"enabled":false})",
       [&] { return snap(set_schedule_enabled(l, "p 1", "s\xC3\xA9", false)); }},
      {"DELETE", "/api/projects/p%201/schedules/%2E%2E", nullptr,
       [&] { return snap(delete_schedule(l, "p 1", "..")); }},
      {"POST", "/api/approvals/a%2F1/decide", R"({"decision":"approve","note":"ok"})",
       [&] {
         auto st = decide_approval(l, standalone, "approve", "ok");
         return st ? "ok" : st.error();
       }},
      {"POST", "/api/runs/run%3F1/approve", R"({"decision":"reject","note":""})",
       [&] {
         auto st = decide_approval(l, of_run, "reject", "");
         return st ? "ok" : st.error();
       }},
  };
  for (const Call& c : calls) {
    // With the log emptied first, a size of one below proves that the action sent exactly one
    // request.
    hosted.clear_requests();
    EXPECT_EQ(c.call(), "ok") << c.target;
    auto log = hosted.requests();
    ASSERT_EQ(log.size(), 1u) << c.target;
    EXPECT_EQ(log[0].method, c.method) << c.target;
    EXPECT_EQ(log[0].target, c.target);
    EXPECT_EQ(log[0].body, c.body ? c.body : "") << c.target;
    // The header must be present exactly when there is a body. Starting a run sends "{}" and so
    // has it; the DELETE rows do not.
    EXPECT_EQ(log[0].has_header("content-type"), c.body != nullptr) << c.target;
    EXPECT_EQ(*log[0].header("authorization"), "Bearer " + hosted.token());
  }
}

TEST_F(ActionsTest, UnreadableAnswersGetTheActionsOwnText) {
  // Valid JSON with a null where an integer is needed, so the request succeeds and the decoding
  // fails. The start of each message belongs to the action and the rest comes from the decoder.
  const std::string bad = R"({"approvals": [{"createdAt": null}]})";
  hosted.set_project("p%201", bad);
  const WorkspaceLink l = link();
  EXPECT_EQ(post_approval_request(l, "p 1", "t", "a", "r", "n").error(),
            "Could not read the approval: invalid type: null, expected i64");
  EXPECT_EQ(post_integration_request(l, "p 1", "k").error(),
            "Could not read the integration: invalid type: null, expected i64");
  EXPECT_EQ(push_contract(l, "p 1", Contract{}, 0).error(), "Could not read the contract: invalid type: null, expected i64");
  EXPECT_EQ(delete_pipeline(l, "p 1", "x").error(), "Could not read the workspace: invalid type: null, expected i64");
  EXPECT_EQ(add_schedule(l, "p 1", "x", "c").error(), "Could not read the schedule: invalid type: null, expected i64");
  EXPECT_EQ(save_pipeline(l, "p 1", Pipeline{}).error(), "Could not read the pipeline: invalid type: null, expected i64");
  Approval a;
  a.id = "a1";
  EXPECT_EQ(decide_approval(l, a, "approve", "").error(), "Could not read the approval: invalid type: null, expected i64");
  // The answer is a list where an object with the project is expected, and the error names the
  // list's element 1.
  hosted.answer("POST", "/api/projects", standin::HostedWorkspace::json(201, "[1]"));
  EXPECT_EQ(create_project(l, "n").error(),
            "Could not read the new project: invalid type: integer `1`, expected struct ProjectMeta");
  // A run's decision does not read the answer at all.
  hosted.answer("POST", "/api/runs/r/approve", standin::HostedWorkspace::json(200, "\"whatever\""));
  // Setting the runId moves the same approval to the run's address, where a bare string is
  // accepted as an answer.
  a.runId = "r";
  EXPECT_TRUE(decide_approval(l, a, "approve", ""));
}

TEST_F(ActionsTest, RequestErrorsPassThroughAndChangeNothing) {
  hosted.answer("PATCH", "/api/projects/p%201/integrations/git",
                standin::HostedWorkspace::json(409, R"({"error": "scopes changed"})"));
  ControlWindowState state;
  state.store.folder = data();
  state.control = default_control();
  state.control.integrations.push_back({"git", "", "", "proposed", {}, 0});
  // The action receives only the link and plain values. The copy shows that the local integration
  // stays "proposed" after the refusal.
  const Control before = state.control;
  auto r = patch_integration(link(), "p 1", "git", "connected", {"repo"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "scopes changed (409)");
  EXPECT_EQ(state.control, before);

  // An empty token is refused with the fixed text.
  EXPECT_EQ(post_integration_request(make_link(hosted.base_url(), ""), "p 1", "git").error(), kNotLinkedText);
}

TEST_F(ActionsTest, RunAnswerIsReturnedWhateverItsShape) {
  // Starting a run and reading the run out of the answer are separate steps, so an odd answer can
  // fail the second without failing the first.
  auto answer = start_pipeline_run(link(), "p 1", "pl1");
  ASSERT_TRUE(answer) << answer.error();
  auto run = run_in_answer(*answer);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->pipelineName, "Release");

  hosted.set_run_answer(R"({"queued": true})");
  answer = start_pipeline_run(link(), "p 1", "pl1");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["queued"], true);
  // The answer has no run in it, so the decoder sees null. The empty array in the next check must
  // also give an error and not a crash.
  EXPECT_EQ(run_in_answer(*answer).error(), "invalid type: null, expected struct PipelineRun");
  EXPECT_FALSE(run_in_answer(json::Value::array()));
}

TEST_F(ActionsTest, AdoptedSnapshotIsAppliedMarkedAndSaved) {
  ControlWindowState state;
  state.store.folder = data();
  state.control = default_control();
  // A local skill that the snapshot does not contain, so its survival can be checked after the
  // adoption.
  state.control.catalog.skills.push_back({"s", "S", "f", "", false, {}, {}, {}});
  auto snapshot = post_integration_request(link(), "p 1", "git");
  ASSERT_TRUE(snapshot) << snapshot.error();
  adopt_snapshot(state, *snapshot, "integration requested");
  EXPECT_TRUE(state.control.account.linked);
  EXPECT_EQ(state.control.account.projectId, "p 1");
  // Taken from the project inside the snapshot, whose revision is 8.
  EXPECT_EQ(state.control.account.revision, 8u);
  EXPECT_EQ(state.control.integrations.at(0).scopes.at(0).risk, "medium");
  EXPECT_EQ(state.control.catalog.skills.size(), 1u);  // the catalogue is not the snapshot's
  EXPECT_EQ(state.control_notice, "integration requested");
  // Reading the folder back and comparing the whole control state shows that the save came after
  // the snapshot and the account fields were applied.
  EXPECT_EQ(load_control(data()).control, state.control);
}

}  // namespace
}  // namespace orv
