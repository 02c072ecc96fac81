// The control plane's actions against the stateful seeded workspace: each change the hosted side
// makes comes back in the next snapshot, and each refusal comes back as its text.
#include <gtest/gtest.h>

#include "control/actions.hpp"
#include "control/link.hpp"
#include "fixtures.hpp"
#include "standin/seeded_workspace.hpp"

namespace orv {
namespace {

class SeededProjectTest : public testing::ControlTest {
 protected:
  WorkspaceLink link() const { return make_link(hosted.base_url(), hosted.token()); }
  // Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
  // After a failed request it goes on with a null value, and a failed read gives an empty
  // snapshot, so the test continues with the failure already recorded.
  Snapshot project(const char* id = "p1") {
    auto answer = control_request(link(), "GET", std::string("/api/projects/") + path_segment(id));
    EXPECT_TRUE(answer) << answer.error();
    auto s = read_snapshot(answer ? *answer : json::Value());
    EXPECT_TRUE(s) << s.error();
    return s ? *s : Snapshot{};
  }
  static std::string error_of(const Status& s) { return s ? "ok" : s.error(); }
  template <class T>
  static std::string error_of(const Result<T>& r) {
    return r ? "ok" : r.error();
  }

  standin::SeededWorkspace hosted;
};

TEST_F(SeededProjectTest, PipelinesAreCreatedChangedAndDeleted) {
  // The empty id makes this a creation; the later save carries the id from the answer and so
  // changes that pipeline instead.
  Pipeline draft{"", "  Nightly ", "schedule",
                 {{"s1", "browser", "Check", json::Value::parse(R"({"expectStatus":301.0,"url":"x"})")}}, 5};
  auto created = save_pipeline(link(), "p1", draft);
  ASSERT_TRUE(created) << created.error();
  ASSERT_EQ(created->pipelines.size(), 2u);
  Pipeline saved = created->pipelines.back();
  EXPECT_EQ(saved.name, "  Nightly ");
  EXPECT_EQ(saved.trigger, "schedule");
  // 301.0 must come back as 301.0 and not 301: the config's number form has to survive both
  // sending and reading.
  EXPECT_EQ(json::compact(saved.steps.at(0).config), R"({"expectStatus":301.0,"url":"x"})");
  EXPECT_NE(saved.id, "");

  saved.name = "Nightly QA";
  // Saving replaces the step list, so an empty one removes the steps instead of leaving the old
  // ones in place.
  saved.steps.clear();
  ASSERT_TRUE(save_pipeline(link(), "p1", saved));
  EXPECT_EQ(project().pipelines.back().name, "Nightly QA");
  EXPECT_TRUE(project().pipelines.back().steps.empty());

  Pipeline unknown = saved;
  unknown.id = "pl/none";
  EXPECT_EQ(error_of(save_pipeline(link(), "p1", unknown)), "pipeline not found (404)");
  // A name of blanks alone is refused, although the spaces around a real name were kept above.
  draft.name = "   ";
  EXPECT_EQ(error_of(save_pipeline(link(), "p1", draft)), "a pipeline needs a name (400)");

  ASSERT_TRUE(delete_pipeline(link(), "p1", saved.id));
  EXPECT_EQ(project().pipelines.size(), 1u);
  // Deleting twice is an error, not a silent success. The log's last entry is then this refused
  // request, so the two log checks must directly follow it.
  EXPECT_EQ(error_of(delete_pipeline(link(), "p1", saved.id)), "pipeline not found (404)");
  EXPECT_EQ(hosted.log().back().target, "/api/projects/p1/pipelines/" + saved.id);
  EXPECT_EQ(hosted.log().back().status, 404);
}

TEST_F(SeededProjectTest, SchedulesAreAddedToggledAndRemoved) {
  auto added = add_schedule(link(), "p1", "pl-release", " 0 9 * * * ");
  ASSERT_TRUE(added) << added.error();
  ASSERT_EQ(added->schedules.size(), 2u);
  const Schedule s = added->schedules.back();
  EXPECT_EQ(s.cron, " 0 9 * * * ");
  EXPECT_TRUE(s.enabled);
  // The cron text is sent as typed, spaces included; nothing trims it on the way.
  EXPECT_EQ(hosted.log().back().body, R"({"cron":" 0 9 * * * ","pipelineId":"pl-release"})");

  EXPECT_EQ(error_of(add_schedule(link(), "p1", "pl-release", "every day")), "invalid cron expression (400)");
  EXPECT_EQ(error_of(add_schedule(link(), "p1", "pl-gone", "0 9 * * *")), "pipeline not found (404)");

  ASSERT_TRUE(set_schedule_enabled(link(), "p1", s.id, false));
  EXPECT_FALSE(project().schedules.back().enabled);
  ASSERT_TRUE(delete_schedule(link(), "p1", s.id));
  EXPECT_EQ(project().schedules.size(), 1u);
  // The schedule was deleted just above, so its old id now gives 404.
  EXPECT_EQ(error_of(set_schedule_enabled(link(), "p1", s.id, true)), "schedule not found (404)");
}

TEST_F(SeededProjectTest, ARunWaitsAtItsGateUntilTheOwnerDecides) {
  struct Case {
    const char* decision;
    const char* run_status;
    const char* approval_status;
    const char* deliver_status;
  };
  // Both decisions run against the same workspace, so the second pass starts with the first pass's
  // run and approval still there. That is why the newest entries are read with front(); pipelines
  // and schedules, in contrast, are added at the back.
  for (const Case c : {Case{"approve", "succeeded", "approved", "success"},
                       Case{"reject", "rejected", "rejected", "cancelled"}}) {
    SCOPED_TRACE(c.decision);
    auto answer = start_pipeline_run(link(), "p1", "pl-release");
    ASSERT_TRUE(answer) << answer.error();
    auto run = run_in_answer(*answer);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->status, "waiting_approval");
    // A copy, which keeps its pending status after the decision and serves below as a stale
    // approval.
    const Approval gate = project().approvals.front();
    EXPECT_EQ(gate.runId, run->id);
    EXPECT_EQ(gate.status, "pending");

    // A refused decision leaves the gate open, as the valid one right after it succeeds.
    EXPECT_EQ(error_of(decide_approval(link(), gate, "maybe", "")), "decision must be approve or reject (400)");
    ASSERT_TRUE(decide_approval(link(), gate, c.decision, "checked the diff"));
    // An approval with a runId goes through its run, and the path ends in "approve" for a
    // rejection too; the decision itself is not in the path.
    EXPECT_EQ(hosted.log().back().target, "/api/runs/" + run->id + "/approve");

    const Snapshot after = project();
    EXPECT_EQ(after.runs.front().status, c.run_status);
    EXPECT_EQ(after.runs.front().steps.back().status, c.deliver_status);
    EXPECT_EQ(after.approvals.front().status, c.approval_status);
    EXPECT_EQ(after.approvals.front().note, "checked the diff");
    EXPECT_TRUE(after.approvals.front().decidedAt);
    // The copy still says pending, and the call is refused by the workspace with 409, which knows
    // the run has moved on.
    EXPECT_EQ(error_of(decide_approval(link(), gate, "approve", "")), "the run is not waiting for an approval (409)");
  }
}

TEST_F(SeededProjectTest, AStandaloneRequestIsDecidedByItsId) {
  ASSERT_TRUE(post_approval_request(link(), "p1", "production", "Rotate keys", "medium", "asked by the agent"));
  const Approval request = project().approvals.front();
  // The empty runId is what sends the decision to the approval's own path instead of a run's.
  ASSERT_TRUE(request.runId.empty());
  ASSERT_TRUE(decide_approval(link(), request, "reject", "not now"));
  EXPECT_EQ(hosted.log().back().target, "/api/approvals/" + request.id + "/decide");
  EXPECT_EQ(project().approvals.front().status, "rejected");
  EXPECT_EQ(error_of(decide_approval(link(), request, "approve", "")), "the approval is already decided (409)");

  // One of a run cannot be decided past its run.
  auto started = start_pipeline_run(link(), "p1", "pl-release");
  ASSERT_TRUE(started);
  Approval gate = project().approvals.front();
  // Clearing the runId forces the approval's own path for a gate that does belong to a run, and
  // the workspace refuses it.
  gate.runId.clear();
  EXPECT_EQ(error_of(decide_approval(link(), gate, "approve", "")),
            "this approval belongs to a run; decide it through the run (409)");
}

TEST_F(SeededProjectTest, ProjectsAndIntegrationsChange) {
  auto created = create_project(link(), "Mobile");
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(created->project.name, "Mobile");
  auto me = read_me(*control_request(link(), "GET", "/api/me"));
  ASSERT_TRUE(me);
  ASSERT_EQ(me->projects.size(), 2u);
  EXPECT_EQ(me->projects.back().id, created->project.id);
  EXPECT_EQ(error_of(create_project(link(), " ")), "a project needs a name (400)");

  // The id holds a slash and an é. Both must be percent-encoded to stay one path segment: the
  // slash becomes %2F and the é, two bytes in UTF-8, becomes %C3%A9.
  hosted.add_project("team/w\u00e9b", "Web");
  EXPECT_EQ(project("team/w\u00e9b").project.name, "Web");
  EXPECT_EQ(hosted.log().back().target, "/api/projects/team%2Fw%C3%A9b");

  // The request creates the integration that the patch then finds; "mail" was not requested and
  // gives 404.
  ASSERT_TRUE(post_integration_request(link(), "p1", "repo"));
  auto patched = patch_integration(link(), "p1", "repo", "connected", {"write", "read"});
  ASSERT_TRUE(patched) << patched.error();
  const Integration repo = patched->integrations.back();
  EXPECT_EQ(repo.status, "connected");
  // Scopes keep the order in which they were sent, write before read. Just ids go out, so the
  // label "Push code" comes from the workspace.
  ASSERT_EQ(repo.scopes.size(), 2u);
  EXPECT_EQ(repo.scopes[0].id, "write");
  EXPECT_EQ(repo.scopes[0].label, "Push code");
  ASSERT_TRUE(patch_integration(link(), "p1", "repo", "disconnected", {}));
  EXPECT_TRUE(project().integrations.back().scopes.empty());
  EXPECT_EQ(error_of(patch_integration(link(), "p1", "mail", "connected", {})), "integration not found (404)");
}

TEST_F(SeededProjectTest, AFixedAnswerWinsOverTheProject) {
  // The fixed answer replaces the normal handling of this path, so the save is refused and the
  // project still has its one pipeline.
  hosted.answer("POST", "/api/projects/p1/pipelines",
                standin::HostedWorkspace::json(422, R"({"error":"pipelines are frozen"})"));
  Pipeline draft{"", "Release", "manual", {}, 0};
  EXPECT_EQ(error_of(save_pipeline(link(), "p1", draft)), "pipelines are frozen (422)");
  EXPECT_EQ(project().pipelines.size(), 1u);
  // With the log emptied, the single GET found below shows that bump() changes the revision
  // without a logged request.
  hosted.clear_log();
  EXPECT_EQ(hosted.bump(), 5u);
  EXPECT_EQ(project().project.revision, 5u);
  ASSERT_EQ(hosted.log().size(), 1u);
  EXPECT_EQ(hosted.log()[0].method, "GET");
}

}  // namespace
}  // namespace orv
