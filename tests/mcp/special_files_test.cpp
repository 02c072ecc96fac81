// A FIFO in place of a data file, as a stray special file in the data folder stands: nobody ever
// opens its other end, so an open that waited would never return. Every tool call answers, and
// once the FIFO is gone the next note lands on disk.
#include <sys/stat.h>

#include <filesystem>

#include "mcp_fixture.hpp"

namespace orv {
namespace {

using testing::McpTest;
namespace fs = std::filesystem;

TEST_F(McpTest, AFifoInPlaceOfADataFileNeverHoldsACall) {
  const json::Value note = json::Value::parse(R"({"title": "Kept", "body": "after the FIFO"})");
  const json::Value decision = json::Value::parse(R"({"title": "Chosen", "decision": "yes", "rationale": "why"})");
  const struct {
    const char* tool;
    json::Value args;
  } calls[] = {{"brain_write", note},           {"brain_tags", json::Value::object()},
               {"install_skill", json::Value::parse(R"({"skillId": "rust"})")},
               {"record_decision", decision},   {"list_integrations", json::Value::object()},
               {"workspace_manifest", json::Value::object()}};
  for (const char* name : {"workspace.json", "workspace.json.lock", "workspace.json.lock.guard", "control.json",
                           "control.json.lock", "credentials.json"}) {
    SCOPED_TRACE(name);
    const fs::path at = dir.path() / name;
    fs::remove(at);
    ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    for (const auto& c : calls) {
      // An open that waited for the FIFO's other end would never return: the test would hang.
      const ToolOutcome out = call(c.tool, c.args);
      if (std::string(name) == "workspace.json.lock" && std::string(c.tool) == "brain_write") {
        EXPECT_NE(out.text.find("workspace.json.lock is not a regular file"), std::string::npos) << out.text;
      }
    }
    // The stray file is gone (removed by its owner, or set aside by a load): a note answered ok
    // now is on disk.
    std::error_code ec;
    struct stat st {};
    if (::lstat(at.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) fs::remove(at, ec);
    const ToolOutcome kept = call("brain_write", json::Value::parse(R"({"title": "Landed", "body": "x"})"));
    ASSERT_FALSE(kept.isError) << kept.text;
    bool landed = false;
    for (const auto& n : disk().notes) landed = landed || n.title == "Landed";
    EXPECT_TRUE(landed);
  }
}

}  // namespace
}  // namespace orv
