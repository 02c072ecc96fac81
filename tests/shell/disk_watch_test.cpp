// Another writer's saves reach the window between its own saves: the window merges
// workspace.json in when the file's identity changed, keeps its own unsaved changes, and writes
// nothing for it.
#include <gtest/gtest.h>

#include <algorithm>

#include "mcp/brain_tools.hpp"
#include "mcp/server.hpp"
#include "mcp/tool_frame.hpp"
#include "platform/files.hpp"
#include "shell/disk_watch.hpp"
#include "shell/frame.hpp"
#include "shell/save_all.hpp"
#include "store/brain.hpp"
#include "store/load.hpp"
#include "store/save.hpp"
#include "store/selection.hpp"
#include "store/workspace_json.hpp"
#include "other_save.hpp"
#include "support/file_size_limit.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::UiDriver;

// An agent's MCP server on the window's folder, in this process.
struct Agent {
  McpServer server;
  explicit Agent(const std::filesystem::path& folder) {
    server.store = WorkspaceStore{folder, {}};
    server.catalogue = testing::shared_catalogue();
    server.sidecar.baseUrl = "http://127.0.0.1:9";
  }
  std::string call(const std::string& name, json::Value args) {
    const json::Value r = call_tool(server, 1, name, args);
    EXPECT_FALSE(r.at("result").at("isError").get<bool>()) << name << ": " << r.dump();
    // The tool's text, then what the call had to say beside it (a restore, a set-aside).
    std::string text;
    for (const json::Value& item : r.at("result").at("content")) text += item.at("text").get<std::string>() + "\n";
    return text;
  }
};

const Note* titled(const Workspace& w, std::string_view title) {
  const auto it = std::find_if(w.notes.begin(), w.notes.end(), [&](const Note& n) { return n.title == title; });
  return it == w.notes.end() ? nullptr : &*it;
}

bool installed(const Workspace& w, std::string_view id) { return is_installed(w.installed, id); }

// Two catalogue cells nobody selected yet.
std::pair<std::string, std::string> two_free_cells(const Workspace& w) {
  const CellCatalogue& cat = testing::shared_catalogue();
  std::vector<std::string> free;
  for (const auto& c : cat.cells) {
    const std::string id(c.id);
    if (!is_preset(cat.presets, id) && !installed(w, id)) free.push_back(id);
    if (free.size() == 2) break;
  }
  return {free.at(0), free.at(1)};
}

platform::FileIdentity identity_of(const UiDriver& d) { return *platform::file_identity(d.folder() / "workspace.json"); }

TEST(DiskWatch, TheirsArriveOursStayAndTheNextSaveHoldsBoth) {
  UiDriver d;
  d.start().pass();
  AppState& s = d.state();
  const auto [mine_cell, their_cell] = two_free_cells(s.workspace);
  const std::uint64_t calls_before = s.workspace.mcpCalls;

  // The window's own change, held back by a write that fails.
  auto blocked = std::make_unique<testing::FileSizeLimit>(1024);
  install_cell(s.workspace, mine_cell, 5);
  write_note(s.workspace, std::nullopt, "Mine", "typed in the window", {}, 1'800'000'000'000);
  s.dirty = true;
  d.pass();
  ASSERT_TRUE(s.dirty);
  blocked.reset();

  Agent agent(d.folder());
  agent.call("brain_write", {{"title", "Agent note"}, {"body", "from the agent"}});
  agent.call("install_skill", {{"skillId", their_cell}});
  agent.call("brain_write", {{"id", "note_seed_1"}, {"title", "Renamed by the agent"}, {"body", "new body"}});
  agent.call("brain_read", {{"id", "note_seed_5"}});
  agent.call("workspace_manifest", json::Value::object());
  other_save(d.folder(), [](Workspace& w) {
    auto& notes = w.notes.edit();
    notes.erase(std::remove_if(notes.begin(), notes.end(), [](const Note& n) { return n.id == "note_seed_2"; }),
                notes.end());
    w.runs.insert(w.runs.begin(), orv::Run{"run-theirs", "x", "X", "their prompt", "ok", 5, {}, {}, 1'800'000'000'000, "window"});
  });

  take_disk_changes(s);
  const Workspace& w = s.workspace;
  for (const char* title : {"Mine", "Agent note", "Renamed by the agent"}) EXPECT_NE(titled(w, title), nullptr) << title;
  EXPECT_EQ(std::count_if(w.notes.begin(), w.notes.end(), [](const Note& n) { return n.id == "note_seed_2"; }), 0);
  EXPECT_EQ(std::count_if(w.notes.begin(), w.notes.end(), [](const Note& n) { return n.id == "note_seed_1"; }), 1);
  EXPECT_TRUE(installed(w, mine_cell));
  EXPECT_TRUE(installed(w, their_cell));
  EXPECT_EQ(w.runs.front().id, "run-theirs");
  EXPECT_EQ(w.mcpCalls, calls_before + 5);
  EXPECT_EQ(w.mcpCallTimes, s.merge_base.mcpCallTimes);  // calls in one millisecond included
  // The base is now the file, so the pending save merges nothing twice.
  EXPECT_EQ(s.merge_base, *read_workspace_json(d.read_file("workspace.json")));
  EXPECT_EQ(w.revision, s.merge_base.revision);
  EXPECT_TRUE(s.dirty);

  d.pass(10);  // the retry of the failed save
  ASSERT_FALSE(s.dirty);
  const Workspace saved = *read_workspace_json(d.read_file("workspace.json"));
  for (const char* title : {"Mine", "Agent note", "Renamed by the agent"}) EXPECT_NE(titled(saved, title), nullptr) << title;
  EXPECT_TRUE(installed(saved, mine_cell) && installed(saved, their_cell));
  EXPECT_EQ(saved.runs.front().id, "run-theirs");
  EXPECT_EQ(saved.mcpCalls, calls_before + 5);
  EXPECT_EQ(saved.notes.size(), w.notes.size());
}

TEST(DiskWatch, OnceASecondAndWithoutAChangeOfItsOwnTheWindowWritesNothing) {
  UiDriver d;
  d.start().pass();
  Agent agent(d.folder());
  agent.call("brain_write", {{"title", "Agent note"}, {"body", "from the agent"}});
  const platform::FileIdentity theirs = identity_of(d);

  // Within the second after the last look the file is not looked at.
  d.pass();
  EXPECT_EQ(titled(d.state().workspace, "Agent note"), nullptr);
  d.clock().advance_ms(1000);
  d.pass(5);
  EXPECT_NE(titled(d.state().workspace, "Agent note"), nullptr);
  EXPECT_EQ(d.state().workspace.mcpCalls, d.state().merge_base.mcpCalls);
  EXPECT_FALSE(d.state().dirty);
  EXPECT_EQ(identity_of(d), theirs);
  EXPECT_EQ(d.state().store.identity, theirs);
  // Idle: a look a second, and nothing read.
  const std::uint64_t reads = d.state().disk_reads;
  for (int i = 0; i < 5; ++i) {
    d.clock().advance_ms(1000);
    d.pass();
  }
  EXPECT_EQ(d.state().disk_reads, reads);
  EXPECT_EQ(identity_of(d), theirs);
}

TEST(DiskWatch, AFileThatDoesNotReadIsReportedOnceAndChangesNothing) {
  UiDriver d;
  d.start().pass();
  const Workspace before = d.state().workspace;
  d.write_file("workspace.json", "{ not json");
  for (int i = 0; i < 3; ++i) {
    d.clock().advance_ms(1000);
    d.pass();
  }
  EXPECT_EQ(d.state().workspace, before);
  EXPECT_EQ(std::count_if(d.state().notices.begin(), d.state().notices.end(),
                          [](const std::string& n) { return n.rfind("workspace.json was changed by another writer but does not read (", 0) == 0; }),
            1);
  EXPECT_EQ(d.read_file("workspace.json"), "{ not json");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The window's copy of a workspace.json that another writer broke counts as unsaved: a save
// writes it over the broken file (kept aside byte for byte), and a good file arriving first
// makes it the window's file again.
TEST(DiskWatch, AFileThatDoesNotReadLeavesTheWindowsCopyUnsavedUntilWrittenOrMended) {
  for (const bool mended : {false, true}) {
    SCOPED_TRACE(mended ? "a good file arrives" : "the window saves");
    UiDriver d;
    d.start().pass();
    d.write_file("workspace.json", "{\"notes\": [");
    d.clock().advance_ms(1000);
    d.pass();
    EXPECT_TRUE(d.state().kept_copy_unwritten);
    EXPECT_FALSE(d.state().dirty);
    EXPECT_TRUE(status_right_text(d.state()).ends_with("unsaved"));
    if (mended) {
      other_save(d.folder(), [](Workspace& w) { w.name = "Mended"; });
      d.clock().advance_ms(1000);
      d.pass();
      EXPECT_EQ(d.state().workspace.name, "Mended");
    } else {
      save_all(d.state());
      bool kept = false;
      for (const auto& e : std::filesystem::directory_iterator(d.folder())) {
        if (e.path().filename().string().starts_with("workspace.corrupt-")) {
          const auto bytes = platform::read_file(e.path());
          kept = bytes && *bytes == "{\"notes\": [";
        }
      }
      EXPECT_TRUE(kept);
      auto file = read_workspace_json(d.read_file("workspace.json"));
      ASSERT_TRUE(file) << file.error();
      EXPECT_EQ(file->notes, d.state().workspace.notes);
    }
    EXPECT_FALSE(d.state().kept_copy_unwritten);
    EXPECT_TRUE(status_right_text(d.state()).ends_with(" saved"));
  }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// An agent finds workspace.json cut and puts the backup back, one save older than the window's
// last: the window's newest note is not taken for one the agent removed. The window writes it
// back, whether it saw the cut file first (and promised to keep its copy) or not, and after the
// agent's next save too.
TEST(DiskWatch, ABackupPutBackByAnAgentIsNoRemovalOfTheWindowsNewestNote) {
  const struct {
    const char* what;
    bool window_sees_the_cut;
    bool agent_saves_again;
  } cases[] = {
      {"the window saw the cut file", true, false},
      {"the window sees the restored file", false, false},
      {"the window sees the agent's next save", false, true},
      {"the window saw the cut file and sees the agent's next save", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UiDriver d;
    d.start().pass();
    AppState& s = d.state();
    write_note(s.workspace, std::nullopt, "Older", "in the backup", {}, 1'800'000'000'000);
    save_all(s);
    write_note(s.workspace, std::nullopt, "Newest", "the window's newest note", {}, 1'800'000'001'000);
    save_all(s);
    ASSERT_FALSE(s.dirty);
    const std::uint64_t window_revision = s.merge_base.revision;

    const std::filesystem::path file = d.folder() / "workspace.json";
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);  // cut in place
    if (c.window_sees_the_cut) {
      d.clock().advance_ms(1000);
      d.pass();
      ASSERT_TRUE(s.kept_copy_unwritten);
    }
    Agent agent(d.folder());
    ASSERT_NE(agent.call("brain_search", {{"query", "note"}}).find("restored the last backup"), std::string::npos);
    // The call's own save gives the restored copy the window's revision again.
    ASSERT_EQ(read_workspace_json(d.read_file("workspace.json"))->revision, window_revision);
    if (c.agent_saves_again) agent.call("brain_write", {{"title", "Agent note"}, {"body", "after the restore"}});

    d.clock().advance_ms(1000);
    d.pass(3);
    const auto saved = read_workspace_json(d.read_file("workspace.json"));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_NE(titled(*saved, "Newest"), nullptr);
    if (c.agent_saves_again) {
      EXPECT_NE(titled(*saved, "Agent note"), nullptr);
    }
    EXPECT_FALSE(s.dirty || s.kept_copy_unwritten);
    EXPECT_TRUE(status_right_text(s).ends_with(" saved"));
  }
}

}  // namespace
}  // namespace orv
