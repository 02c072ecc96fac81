// A tool call whose read set a file aside, or restored the backup, says so in a text item after
// its own answer, naming the kept copy; the call after it answers plainly.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control/control_file.hpp"
#include "mcp_fixture.hpp"
#include "platform/files.hpp"
#include "store/save.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::McpTest;

std::vector<fs::path> kept(const fs::path& folder, const std::string& prefix) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
  }
  return out;
}

TEST_F(McpTest, ACallThatSetAFileAsideSaysSoAndNamesTheKeptCopy) {
  const struct {
    const char* what;
    const char* file;
    std::function<std::string(const std::string&)> spoil;
    const char* tool;
    const char* args;
    const char* kept_prefix;
    bool restored;  // the workspace's backup came back
  } cases[] = {
      {"workspace.json cut to half", "workspace.json", [](const std::string& t) { return t.substr(0, t.size() / 2); },
       "brain_write", R"({"title": "After the cut", "body": "b"})", "workspace.corrupt-", true},
      {"workspace.json with a leading BOM", "workspace.json", [](const std::string& t) { return "\xEF\xBB\xBF" + t; },
       "brain_tags", "{}", "workspace.corrupt-", true},
      {"workspace.json with a duplicate key", "workspace.json",
       [](const std::string& t) { return "{\"name\": \"x\"," + t.substr(1); }, "list_runs", "{}", "workspace.corrupt-",
       true},
      {"control.json cut to half", "control.json", [](const std::string& t) { return t.substr(0, t.size() / 2); },
       "record_decision", R"({"question": "Q?", "answer": "A"})", "control.corrupt-", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    server.store = WorkspaceStore{folder.path(), {}};
    server.workspace.reset();
    server.control.reset();
    // Two saves of each file, so that the workspace has a backup that reads.
    ASSERT_FALSE(call("brain_write", {{"title", "Kept note"}, {"body", "first"}}).isError);
    ASSERT_FALSE(call("brain_write", {{"title", "Second note"}, {"body", "second"}}).isError);
    ASSERT_FALSE(call("record_decision", {{"question", "Region?"}, {"answer", "EU"}}).isError);
    const fs::path file = folder.path() / c.file;
    const std::string broken = c.spoil(*platform::read_file(file));
    ASSERT_TRUE(platform::write_file(file, broken));

    const ToolOutcome o = call(c.tool, json::Value::parse(c.args));
    ASSERT_FALSE(o.isError) << o.text;
    const std::vector<std::string>& lines = o.notices;
    const std::string& rest = o.text;
    const auto copies = kept(folder.path(), c.kept_prefix);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(*platform::read_file(copies[0]), broken);
    ASSERT_EQ(lines.size(), c.restored ? 2u : 1u) << o.text;
    EXPECT_EQ(lines[0].rfind(std::string(c.file) + " did not parse (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("kept it at " + copies[0].string()), std::string::npos) << lines[0];
    if (c.restored) {
      EXPECT_EQ(lines[1], "workspace.json was set aside; restored the last backup, workspace.json.bak");
    }
    EXPECT_TRUE(json::parse_value(rest)) << rest;

    // The next call has nothing new to say, and what was answered ok before the spoiling is in a
    // file that reads (the kept copy holds the rest).
    const ToolOutcome next = call(c.tool, json::Value::parse(c.args));
    EXPECT_TRUE(json::parse_value(next.text)) << next.text;
    EXPECT_TRUE(next.notices.empty());
    auto workspace = read_workspace_json(*platform::read_file(folder.path() / "workspace.json"));
    ASSERT_TRUE(workspace) << workspace.error();
    EXPECT_TRUE(std::any_of(workspace->notes.begin(), workspace->notes.end(),
                            [](const Note& n) { return n.title == "Kept note"; }));
    EXPECT_FALSE(load_control(folder.path()).notice);
  }
}

}  // namespace
}  // namespace orv
