// Another program holds workspace.json with no sharing (a virus scanner, a backup or sync
// client): every open of it fails with a sharing violation for as long as it holds it. The
// window's load, re-read and save and a server's tool call each wait for a while, then fail
// with an error that names the cause; nothing is set aside, restored or written over, and every
// answered note is in the file once the hold ends. Windows only: no other system has such holds.
#include <algorithm>
#include <filesystem>
#include <string>

#include "mcp_fixture.hpp"
#include "platform/child_process.hpp"
#include "store/refresh.hpp"
#include "store/save.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

#ifdef ORV_HOLD_FILE
class HeldFileTest : public testing::McpTest {
 protected:
  // Another program that holds the file until `release`.
  platform::ChildProcess hold(const fs::path& file) {
    platform::ChildOptions options;
    options.argv = {ORV_HOLD_FILE, file.string()};
    options.in = platform::Stdio::Pipe;
    options.out = platform::Stdio::Pipe;
    auto child = platform::ChildProcess::start(options);
    EXPECT_TRUE(child) << child.error();
    std::string line;
    auto said = platform::read_until(child->stdout_fd(), line, '\n', platform::deadline_in(std::chrono::seconds(60)));
    EXPECT_TRUE(said && *said == platform::ReadEnd::Data && line.rfind("held", 0) == 0) << line;
    return std::move(*child);
  }
  static void release(platform::ChildProcess& holder) {
    holder.close_stdin();
    EXPECT_EQ(holder.wait().value, 0);
  }
  bool any_set_aside() const {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename().string().find("corrupt") != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(HeldFileTest, AHeldWorkspaceIsNeverTakenForACorruptOne) {
  const json::Value before = call_json("brain_write", {{"title", "Before the hold"}, {"body", "answered"}});
  // The window's own copy, as it loaded it.
  WorkspaceStore window_store{dir.path(), {}};
  Workspace window = load_workspace(window_store);
  Workspace window_base = window;
  const std::string held_text = "workspace.json is held open by another program";

  platform::ChildProcess holder = hold(dir.path() / "workspace.json");
  {
    // A server's call.
    const ToolOutcome refused = call("brain_write", {{"title", "During the hold"}, {"body", "refused"}});
    EXPECT_TRUE(refused.isError) << refused.text;
    EXPECT_NE(refused.text.find(held_text), std::string::npos) << refused.text;
    // The window: a fresh load, a re-read and a save.
    WorkspaceStore fresh{dir.path(), {}};
    (void)load_workspace(fresh);
    ASSERT_TRUE(fresh.unreadable);
    EXPECT_NE(fresh.unreadable->find(held_text), std::string::npos) << *fresh.unreadable;
    const RefreshOutcome reread = refresh_workspace(window_store, window, window_base);
    ASSERT_TRUE(reread.error);
    EXPECT_NE(reread.error->find(held_text), std::string::npos) << *reread.error;
    Note note;
    note.id = "window-note";
    note.title = "Written in the window";
    note.body = "typed during the hold";
    window.notes.push_back(note);
    const SaveOutcome saved = save_workspace(window_store, window, window_base);
    EXPECT_FALSE(saved.written);
    EXPECT_NE(saved.error.find(held_text), std::string::npos) << saved.error;
    EXPECT_FALSE(any_set_aside());
  }
  release(holder);

  // The window's save goes through now; so does the next call.
  const SaveOutcome saved = save_workspace(window_store, window, window_base);
  EXPECT_TRUE(saved.written) << saved.error;
  const json::Value after = call_json("brain_write", {{"title", "After the hold"}, {"body", "answered"}});
  const Workspace on_disk = disk();
  for (const std::string& id : {before["id"].get<std::string>(), after["id"].get<std::string>(), std::string("window-note")}) {
    EXPECT_TRUE(std::any_of(on_disk.notes.begin(), on_disk.notes.end(), [&](const Note& n) { return n.id == id; }))
        << id;
  }
  EXPECT_FALSE(any_set_aside());
}
#endif

}  // namespace
}  // namespace orv
