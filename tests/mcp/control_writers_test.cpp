// Agents and the window writing control.json at once: every decision an agent was told was
// recorded, and every approval the window decided, is in the file afterwards.
#include <set>
#include <string>

#include "control/control_file.hpp"
#include "control/window_state.hpp"
#include "mcp_fixture.hpp"
#ifndef _WIN32
#include "support/children.hpp"  // writers forked from this process, which Windows lacks
#endif

namespace orv {
namespace {

using testing::McpTest;

#ifndef _WIN32
TEST_F(McpTest, ThreeServersRecordingDecisionsAndTheWindowDecidingLoseNothing) {
  constexpr int kServers = 3, kCalls = 40, kApprovals = 12;
  Control start = default_control();
  start.contract.decisions.push_back(Decision{"d0", "Which region?", "EU", 1});
  for (int i = 0; i < kApprovals; ++i) {
    Approval a;
    a.id = "a" + std::to_string(i);
    a.action = "Deploy " + std::to_string(i);
    a.status = "pending";
    start.approvals.push_back(a);
  }
  ASSERT_TRUE(write_control_file(dir.path(), start));

  testing::StartGate gate;
  std::vector<pid_t> servers;
  for (int k = 0; k < kServers; ++k) {
    servers.push_back(testing::spawn([&, k] {
      gate.wait();
      for (int i = 0; i < kCalls; ++i) {
        const std::string q = "server " + std::to_string(k) + " question " + std::to_string(i);
        const ToolOutcome o = call("record_decision", {{"question", q}, {"answer", "yes"}});
        if (o.isError) return 1;
      }
      return 0;
    }));
  }
  // The window decides one approval after another while the agents write, as a decision that
  // the hosted side took reaches its cache, and saves each at once.
  ControlWindowState window;
  window.store.folder = dir.path();
  window.control = load_control(dir.path()).control;
  window.control_on_disk = window.control;
  gate.open();
  for (int i = 0; i < kApprovals; ++i) {
    for (Approval& a : window.control.approvals) {
      if (a.id == "a" + std::to_string(i)) {
        a.status = "approved";
        a.decidedAt = 1000 + i;
        a.decidedBy = "owner";
      }
    }
    save_control(window);
    EXPECT_TRUE(window.notices.empty()) << window.notices.front();
  }
  for (pid_t p : servers) EXPECT_EQ(testing::wait_child(p), 0);

  LoadedControl end = load_control(dir.path());
  ASSERT_FALSE(end.notice) << *end.notice;
  std::set<std::string> recorded;
  for (const Decision& d : end.control.contract.decisions) recorded.insert(d.question);
  EXPECT_TRUE(recorded.count("Which region?"));
  for (int k = 0; k < kServers; ++k) {
    for (int i = 0; i < kCalls; ++i) {
      EXPECT_TRUE(recorded.count("server " + std::to_string(k) + " question " + std::to_string(i))) << k << " " << i;
    }
  }
  EXPECT_EQ(end.control.contract.decisions.size(), 1u + kServers * kCalls);
  ASSERT_EQ(end.control.approvals.size(), static_cast<std::size_t>(kApprovals));
  for (const Approval& a : end.control.approvals) EXPECT_EQ(a.status, "approved") << a.id;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "control.json.lock"));
}
#endif

}  // namespace
}  // namespace orv
