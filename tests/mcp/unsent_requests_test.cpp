// What an agent records on a linked workspace (decisions, an approval request the hosted side
// refused) stays in control.json through every hosted answer that comes before it is sent, and
// reaches the hosted workspace with the next push: checked on the files and on the stand-in.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "control/client.hpp"
#include "control/control_file.hpp"
#include "control/sync.hpp"
#include "control/window_state.hpp"
#include "mcp_fixture.hpp"
#include "platform/env.hpp"
#include "standin/seeded_workspace.hpp"

namespace orv {
namespace {

constexpr const char* kApprovals = "/api/projects/p1/approvals";

class UnsentRequestsTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    platform::set_env("ORVELANT_CLOUD", std::nullopt);
    dir.write("credentials.json", json::compact(json::Value{{"token", hosted.token()}, {"base", hosted.base_url()}}));
    // The window's first sync fills the cache with the project.
    ASSERT_TRUE(window_sync());
  }
  // A window started now, syncing once: what the user's "Sync workspace" does.
  bool window_sync() {
    ControlWindowState window;
    window.store = WorkspaceStore{dir.path(), {}};
    window.link = make_link(hosted.base_url(), hosted.token());
    window.control = load_control(dir.path()).control;
    window.control_on_disk = window.control;
    const bool ok = sync_control(window);
    EXPECT_TRUE(ok) << window.link_error.value_or("");
    return ok;
  }
  Control cached() const { return load_control(dir.path()).control; }
  // Decisions by their questions: two recorded in one millisecond share an id.
  static std::vector<std::string> questions(const std::vector<Decision>& list) {
    std::vector<std::string> out;
    for (const Decision& d : list) out.push_back(d.question);
    return out;
  }
  static std::vector<std::string> questions(const json::Value& list) {
    std::vector<std::string> out;
    for (const json::Value& d : list) out.push_back(d["question"].get<std::string>());
    return out;
  }
  static bool holds(const std::vector<std::string>& all, const std::vector<std::string>& some) {
    return std::all_of(some.begin(), some.end(),
                       [&](const std::string& id) { return std::find(all.begin(), all.end(), id) != all.end(); });
  }

  standin::SeededWorkspace hosted;
};

TEST_F(UnsentRequestsTest, DecisionsAndARefusedRequestOutliveHostedAnswersAndGoWithTheNextPush) {
  struct Case {
    const char* name;
    // What comes between the recording and the next push: the window's sync, or another
    // request of the agent's.
    bool sync;
  };
  const Case cases[] = {{"a sync", true}, {"another hosted request", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> recorded;
    for (int i = 0; i < 3; ++i) {
      recorded.push_back(std::string(c.name) + " q" + std::to_string(i));
      ASSERT_EQ(call_json("record_decision", {{"question", recorded.back()}, {"answer", "a"}})["ok"], true);
    }

    hosted.answer("POST", kApprovals, standin::HostedWorkspace::json(503, R"({"error":"busy"})"));
    const std::string action = std::string("Deploy after ") + c.name;
    const json::Value refused = call_json("request_approval", {{"action", action}});
    const std::string warning = refused["warning"].is_string() ? refused["warning"].get<std::string>() : "";
    EXPECT_EQ(warning.rfind("Recorded here, but the hosted workspace did not accept the request: busy (503)", 0), 0u)
        << warning;
    EXPECT_EQ(refused["guidance"].get<std::string>().find("waiting for the owner"), std::string::npos)
        << refused["guidance"];
    const std::string request_id = refused["approval"]["id"].get<std::string>();

    if (c.sync) {
      window_sync();
    } else {
      EXPECT_EQ(call_json("request_integration", {{"key", "mail"}})["ok"], true);
    }

    // In control.json, marked as not sent.
    const Control after = cached();
    EXPECT_TRUE(holds(questions(after.contract.decisions), recorded));
    ASSERT_FALSE(after.approvals.empty());
    EXPECT_EQ(after.approvals.front().id, request_id);
    EXPECT_EQ(after.approvals.front().action, action);
    EXPECT_EQ(after.unsent.approvals, std::vector<std::string>{request_id});
    EXPECT_NE(dir.read("control.json").find("\"unsent\""), std::string::npos);
    EXPECT_EQ(call_json("list_approvals")["notSent"], json::Value::array({request_id}));

    // The next push takes the whole contract, and the request goes with it.
    hosted.forget_answer("POST", kApprovals);
    const json::Value pushed = call_json("project_contract", {{"updates", {{"summary", std::string("After ") + c.name}}}});
    EXPECT_EQ(pushed["warning"], nullptr) << pushed.dump();

    const json::Value project = hosted.project();
    EXPECT_TRUE(holds(questions(project["contract"]["decisions"]), recorded)) << project["contract"].dump();
    const auto& approvals = project["approvals"];
    EXPECT_TRUE(std::any_of(approvals.begin(), approvals.end(),
                            [&](const json::Value& a) { return a["action"] == action && a["status"] == "pending"; }))
        << approvals.dump();
    const auto log = hosted.log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const standin::LoggedRequest& r) {
      return r.method == "POST" && r.target == kApprovals && r.status < 300 && r.body.find(action) != std::string::npos;
    }));

    // Nothing waits any more, and nothing was sent twice.
    const Control sent = cached();
    EXPECT_TRUE(sent.unsent.decisions.empty());
    EXPECT_TRUE(sent.unsent.approvals.empty());
    EXPECT_EQ(std::count_if(sent.approvals.begin(), sent.approvals.end(),
                            [&](const Approval& a) { return a.action == action; }),
              1);
    EXPECT_EQ(dir.read("control.json").find("\"unsent\""), std::string::npos);
    EXPECT_FALSE(call_json("list_approvals").contains("notSent"));
  }
}

}  // namespace
}  // namespace orv
