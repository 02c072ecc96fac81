// control.json keeps a backup as workspace.json does: a file cut in place (a crash, a full disk,
// another program) comes back from control.json.bak, and the answer says so.
#include <filesystem>
#include <string>
#include <vector>

#include "control/control_file.hpp"
#include "mcp_fixture.hpp"
#include "platform/files.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

class ControlBackupTest : public testing::McpTest {
 protected:
  std::size_t count_of(const Control& c, const std::string& prefix) const {
    std::size_t n = 0;
    for (const Decision& d : c.contract.decisions) n += d.question.rfind(prefix, 0) == 0;
    return n;
  }
  void expect_no_temporary_names() const {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
  }
};

TEST_F(ControlBackupTest, ACutFileComesBackFromItsBackup) {
  for (const int percent : {0, 30, 50, 90}) {
    const std::string round = "cut " + std::to_string(percent) + "% ";
    SCOPED_TRACE(round);
    for (int i = 0; i < 10; ++i) {
      ASSERT_FALSE(call("record_decision", {{"question", round + std::to_string(i)}, {"answer", "a"}}).isError);
    }
    const fs::path live = dir.path() / "control.json", backup = dir.path() / "control.json.bak";
    // The backup is a file of its own, one save older, never a second name of the live file.
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_FALSE(fs::equivalent(live, backup));
    EXPECT_EQ(count_of(load_control(dir.path()).control, round), 10u);
    {
      auto kept = read_control_text(dir.read("control.json.bak"));
      ASSERT_TRUE(kept) << kept.error();
      EXPECT_EQ(count_of(*kept, round), 9u);
    }

    fs::resize_file(live, fs::file_size(live) * percent / 100);
    const ToolOutcome o = call("record_decision", {{"question", round + "after"}, {"answer", "a"}});
    ASSERT_FALSE(o.isError) << o.text;
    // The notice stands beside the answer, which stays the tool's own JSON.
    EXPECT_TRUE(json::parse_value(o.text)) << o.text;
    std::string said;
    for (const std::string& line : o.notices) said += line + "\n";
    EXPECT_NE(said.find("control.json did not parse ("), std::string::npos) << said;
    EXPECT_NE(said.find("; kept it at "), std::string::npos) << said;
    EXPECT_NE(said.find("restored the last backup, control.json.bak"), std::string::npos) << said;

    // Nine of the ten (the tenth lives only in the cut file, kept aside) and the new one.
    const Control now = load_control(dir.path()).control;
    EXPECT_EQ(count_of(now, round), 10u);
    EXPECT_EQ(now.contract.decisions.back().question, round + "after");
    // The cut bytes were kept aside, and the backup was not replaced by them.
    auto kept = read_control_text(dir.read("control.json.bak"));
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(count_of(*kept, round), 9u);
    expect_no_temporary_names();
  }
}

TEST_F(ControlBackupTest, AFileThatHoldsNothingIsNoBackup) {
  // A default record, as a fresh folder's first write leaves it, is never made the backup.
  ASSERT_TRUE(write_control_file(dir.path(), default_control()));
  ASSERT_FALSE(call("record_decision", {{"question", "first"}, {"answer", "a"}}).isError);
  EXPECT_FALSE(fs::exists(dir.path() / "control.json.bak"));
  ASSERT_FALSE(call("record_decision", {{"question", "second"}, {"answer", "a"}}).isError);
  auto kept = read_control_text(dir.read("control.json.bak"));
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_EQ(kept->contract.decisions.size(), 1u);
  EXPECT_EQ(kept->contract.decisions.front().question, "first");
}

}  // namespace
}  // namespace orv
