// The user's Settings and packs against an agent's save: a second writer replaces workspace.json
// while an agent's brain_write is between its load and its save, and after that save the file
// holds the second writer's changes beside the agent's note.
#include <algorithm>
#include <functional>

#include "mcp_fixture.hpp"
#include "store/save.hpp"

namespace orv {
namespace {

using testing::McpTest;

const Pack* pack_of(const Workspace& w, std::string_view id) {
  const auto it = std::find_if(w.customPacks.begin(), w.customPacks.end(), [&](const Pack& p) { return p.id == id; });
  return it == w.customPacks.end() ? nullptr : &*it;
}

bool holds_note(const Workspace& w, std::string_view title) {
  return std::any_of(w.notes.begin(), w.notes.end(), [&](const Note& n) { return n.title == title; });
}

// Another process's load, change and save of the folder, as the window's Settings make it.
void other_writer(const std::filesystem::path& folder, const std::function<void(Workspace&)>& change) {
  WorkspaceStore store{folder, {}};
  Workspace w = load_workspace(store);
  const Workspace base = w;
  change(w);
  ASSERT_TRUE(save_workspace(store, w, base).written);
}

TEST_F(McpTest, AnAgentsSaveKeepsWhatTheUserChangedWhileItsCallRan) {
  other_writer(dir.path(), [](Workspace& w) {
    w.customPacks = {Pack{"p-edit", "Edited", "", {"rust"}, 10, 100, true},
                     Pack{"p-gone", "Deleted", "", {"rust"}, 20, 100, true}};
  });
  // The agent's call reads the clock once after its load: the user's change lands there.
  bool fired = false;
  server.store.clock = [&] {
    if (!fired) {
      fired = true;
      other_writer(dir.path(), [](Workspace& w) {
        w.name = "Renamed by the user";
        w.mutedPresets.push_back("mission-complete");
        w.appearance.theme = "ice";
        w.appearance.accent = "ice";
        w.appearance.density = "compact";
        w.appearance.reduceMotion = true;
        w.appearance.customThemes.push_back(ThemeDef{"mine", "Mine", "", "#000000"});
        w.customPacks = {Pack{"p-edit", "Edited twice", "", {"rust", "cache-layer"}, 10, 200, true}};
        w.notes = std::vector<Note>{Note{"n-user", "The user's note", "", {}, false, "workspace", 5, 5}};
      });
    }
    return std::int64_t{1'800'000'000'000};
  };
  const json::Value answer = call_json("brain_write", {{"title", "The agent's note"}, {"body", "b"}});
  ASSERT_TRUE(fired);
  EXPECT_TRUE(answer.at("ok").get<bool>());

  const Workspace file = disk();
  const struct {
    const char* what;
    bool held;
  } checks[] = {
      {"the rename", file.name == "Renamed by the user"},
      {"the muted preset", file.mutedPresets == std::vector<std::string>{"mission-complete"}},
      {"the theme with its accent", file.appearance.theme == "ice" && file.appearance.accent == "ice"},
      {"the density and motion", file.appearance.density == "compact" && file.appearance.reduceMotion},
      {"the custom theme", file.appearance.customThemes.size() == 1 && file.appearance.customThemes[0].id == "mine"},
      {"the pack edit, its cells and name",
       pack_of(file, "p-edit") && pack_of(file, "p-edit")->name == "Edited twice" &&
           pack_of(file, "p-edit")->skillIds == std::vector<std::string>{"rust", "cache-layer"}},
      {"the deleted pack stays deleted", !pack_of(file, "p-gone")},
      {"the user's note", holds_note(file, "The user's note")},
      {"the agent's note", holds_note(file, "The agent's note")},
  };
  for (const auto& c : checks) EXPECT_TRUE(c.held) << c.what;
}

}  // namespace
}  // namespace orv
