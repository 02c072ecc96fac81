#include "store/refresh.hpp"

#include <gtest/gtest.h>

#include "store/load.hpp"
#include "store/save.hpp"
#include "store/workspace_json.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

// Another process loads the folder, changes its copy and saves it; gives what it saved.
template <typename Change>
Workspace another_writer_saves(const std::filesystem::path& folder, Change change) {
  WorkspaceStore other{folder};
  Workspace theirs = load_workspace(other);
  const Workspace other_base = theirs;
  change(theirs);
  EXPECT_TRUE(save_workspace(other, theirs, other_base).written);
  return theirs;
}

// The name, the muted presets and the call times follow the file where ours still equals the
// base, so a change of either side is never lost.
TEST(RefreshWorkspace, FieldsFollowTheFileUnlessOursChanged) {
  const struct {
    const char* what;
    bool ours_changed;
  } cases[] = {{"ours as loaded", false}, {"ours changed too", true}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    testing::TempFolder dir;
    WorkspaceStore store{dir.path()};
    Workspace mine = load_workspace(store);
    Workspace base = mine;

    another_writer_saves(dir.path(), [](Workspace& theirs) {
      theirs.name = "their name";
      theirs.mutedPresets = {"their-mute"};
      theirs.mcpCallTimes = {7, 7, 9};  // two calls in one millisecond
    });

    ASSERT_TRUE(mine.mcpCallTimes.empty());
    if (t.ours_changed) {
      mine.name = "my name";
      mine.mutedPresets = {"my-mute"};
      mine.mcpCallTimes.push_back(11);
    }
    const RefreshOutcome out = refresh_workspace(store, mine, base);
    ASSERT_TRUE(out.merged);
    EXPECT_EQ(base, *read_workspace_json(dir.read("workspace.json")));
    EXPECT_EQ(mine.revision, base.revision);
    EXPECT_EQ(store.identity, platform::file_identity(dir.path() / "workspace.json"));
    EXPECT_EQ(mine.name, t.ours_changed ? "my name" : "their name");
    // Muted presets are a set: both sides' additions stay.
    const std::vector<std::string> muted = t.ours_changed ? std::vector<std::string>{"my-mute", "their-mute"}
                                                          : std::vector<std::string>{"their-mute"};
    const std::vector<std::int64_t> times = t.ours_changed ? std::vector<std::int64_t>{7, 9, 11}
                                                           : std::vector<std::int64_t>{7, 7, 9};
    EXPECT_EQ(mine.mutedPresets, muted);
    EXPECT_EQ(mine.mcpCallTimes, times);
  }
}

// What was taken in is the merge base, so the next save writes without reading the file again
// and still keeps both sides.
TEST(RefreshWorkspace, TheNextSaveNeedsNoSecondRead) {
  testing::TempFolder dir;
  WorkspaceStore store{dir.path()};
  Workspace mine = load_workspace(store);
  Workspace base = mine;
  const Workspace theirs = another_writer_saves(dir.path(), [](Workspace& w) { w.name = "their name"; });

  ASSERT_TRUE(refresh_workspace(store, mine, base).merged);
  const auto reads = store.file_reads;
  mine.mcpCalls += 1;
  ASSERT_TRUE(save_workspace(store, mine, base).written);
  EXPECT_EQ(store.file_reads, reads);
  const Workspace disk = *read_workspace_json(dir.read("workspace.json"));
  EXPECT_EQ(disk.name, "their name");
  EXPECT_EQ(disk.mcpCalls, theirs.mcpCalls + 1);
}

TEST(RefreshWorkspace, AFileThatDoesNotReadOrIsGoneTouchesNothing) {
  testing::TempFolder dir;
  WorkspaceStore store{dir.path()};
  Workspace mine = load_workspace(store);
  Workspace base = mine;
  const Workspace before = mine;

  dir.write("workspace.json", "{\"schemaVersion\": 2");
  RefreshOutcome out = refresh_workspace(store, mine, base);
  EXPECT_FALSE(out.merged);
  ASSERT_TRUE(out.error);
  EXPECT_EQ(mine, before);
  EXPECT_EQ(base, before);
  EXPECT_EQ(store.identity, platform::file_identity(dir.path() / "workspace.json"));  // reported once

  std::filesystem::remove(dir.path() / "workspace.json");
  out = refresh_workspace(store, mine, base);
  EXPECT_FALSE(out.merged || out.error);
  EXPECT_EQ(mine, before);
}

}  // namespace
}  // namespace orv
