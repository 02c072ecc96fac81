// workspace.json and control.json as symbolic links into another folder (a synced one, say):
// saves replace the file the link leads to and leave the link in place; the lock and the backup
// stay in the data folder, and the backup is a copy, not a second link.
#include <sys/stat.h>
#include <unistd.h>

#include "mcp_fixture.hpp"
#include "platform/files.hpp"
#include "store/seed.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::McpTest;

bool is_link(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(McpTest, SavesThroughALinkReplaceItsTargetAndKeepTheLink) {
  const struct {
    const char* what;
    bool target_exists;
    bool relative;
  } cases[] = {
      {"an absolute link to a file", true, false},
      {"a relative link to a file", true, true},
      {"a link to a file that does not exist yet", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder data, synced;
    const fs::path ws_target = synced.path() / "ws.json", control_target = synced.path() / "control.json";
    if (c.target_exists) {
      ASSERT_TRUE(platform::write_file(ws_target, write_workspace_json(seed_workspace(1))));
      ASSERT_TRUE(platform::write_file(control_target, write_control_text(default_control())));
    }
    const fs::path ws_link = data.path() / "workspace.json", control_link = data.path() / "control.json";
    const fs::path prefix = c.relative ? fs::relative(synced.path(), data.path()) : synced.path();
    fs::create_symlink(prefix / "ws.json", ws_link);
    fs::create_symlink(prefix / "control.json", control_link);

    server.store = WorkspaceStore{data.path(), {}};
    server.workspace.reset();
    server.control.reset();
    ASSERT_FALSE(call("brain_write", {{"title", "Through the link"}, {"body", "x"}}).isError);
    ASSERT_FALSE(call("brain_write", {{"title", "And again"}, {"body", "y"}}).isError);
    ASSERT_FALSE(call("record_decision", {{"question", "Linked?"}, {"answer", "yes"}}).isError);

    EXPECT_TRUE(is_link(ws_link));
    EXPECT_TRUE(is_link(control_link));
    const auto saved = read_workspace_json(*platform::read_file(ws_target));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->notes.size(), 8u);
    EXPECT_NE(platform::read_file(control_target)->find("Linked?"), std::string::npos);
    // The backup holds the save before the last one, as a file of the data folder of its own.
    const fs::path bak = data.path() / "workspace.json.bak";
    ASSERT_TRUE(fs::exists(bak));
    EXPECT_FALSE(is_link(bak));
    const auto backed_up = read_workspace_json(*platform::read_file(bak));
    ASSERT_TRUE(backed_up) << backed_up.error();
    EXPECT_EQ(backed_up->notes.size(), 8u);
    EXPECT_EQ(backed_up->mcpCalls + 1, saved->mcpCalls);
    // Nothing of the program's own is left beside the target; the lock lived in the data folder.
    EXPECT_EQ(names_in(synced.path()), (std::vector<std::string>{"control.json", "ws.json"}));
    for (const std::string& name : names_in(data.path())) {
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
    }
    EXPECT_TRUE(fs::exists(data.path() / "workspace.json.lock.guard"));
    EXPECT_TRUE(fs::exists(data.path() / "control.json.lock.guard"));
  }
}

}  // namespace
}  // namespace orv
