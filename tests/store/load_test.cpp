/*
 * Checks what loading a workspace does with a folder that is empty, holds a good file, an old one,
 * or one that can't be parsed, set aside or read, and checks the sample workspace that stands in.
 * Each case prepares a temporary folder, loads through a WorkspaceStore and then compares three
 * things: the workspace returned, the messages left in the store and the bytes on disk. The last
 * test goes the whole way round: load, reset, save and load again.
 */
#include "store/load.hpp"

#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Matches the prefix at position 0 only. Directory order is unspecified, so callers may rely on
// the count, or on the entry when there is exactly one.
std::vector<fs::path> corrupt_files(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind("workspace.corrupt-", 0) == 0) out.push_back(e.path());
  }
  return out;
}

TEST(LoadWorkspace, EmptyFolderIsSeededAndWritten) {
  testing::TempFolder dir;
  // Neither folder level exists yet, so the load has to create both.
  WorkspaceStore store{dir.path() / "nested" / "data"};
  Workspace w = load_workspace(store);
  EXPECT_EQ(w.name, "Orvelant Lab");
  EXPECT_EQ(w.revision, 0u);
  EXPECT_EQ(w.installed.size(), 3u);
  ASSERT_EQ(w.runs.size(), 8u);
  EXPECT_EQ(std::count_if(w.runs.begin(), w.runs.end(), [](const orv::Run& r) { return r.status == "failed"; }), 1);
  ASSERT_EQ(w.notes.size(), 6u);
  EXPECT_TRUE(w.notes[5].stub);
  EXPECT_TRUE(store.notices.empty());
  EXPECT_EQ(testing::read_text_file(store.workspace_path()), write_workspace_json(w));
  // There was no earlier file to back up.
  EXPECT_FALSE(fs::exists(store.folder / "workspace.json.bak"));

  // A second load reads the file back unchanged.
  Workspace again = load_workspace(store);
  EXPECT_EQ(again, w);
  EXPECT_TRUE(store.notices.empty());
}

TEST(LoadWorkspace, UnusableFilesAreSetAsideAndSeededOver) {
  // The three texts fail at different stages: valid JSON that lacks a field, no JSON at all, and
  // bytes that are not UTF-8. Each reason must reach the user word for word in the notice.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"{}", "missing field `schemaVersion` at line 1 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"name\": \"\xFF\"}", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    testing::TempFolder dir;
    WorkspaceStore store{dir.path()};
    dir.write("workspace.json", c.text);
    dir.write("workspace.json.bak", "last good");
    Workspace w = load_workspace(store);
    EXPECT_EQ(w.name, "Orvelant Lab");
    EXPECT_EQ(dir.read("workspace.json.bak"), "last good");  // still the last copy that reads
    const auto aside = corrupt_files(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    // The set-aside copy keeps the original bytes, so a user can still repair them by hand.
    EXPECT_EQ(testing::read_text_file(aside[0]), c.text);
    ASSERT_EQ(store.notices.size(), 1u);
    EXPECT_EQ(store.notices[0],
              std::string("workspace.json did not parse (") + c.reason + "); kept it at " + aside[0].string());
    auto written = read_workspace_json(dir.read("workspace.json"));
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->name, "Orvelant Lab");
  }
}

TEST(LoadWorkspace, AFileThatCannotBeSetAsideIsNeverWrittenOver) {
  testing::TempFolder dir;
  WorkspaceStore store{dir.path()};
  dir.write("workspace.json", "not json");
  // A folder stands where the set-aside copy would go.
  store.clock = [] { return std::int64_t{1'000}; };
  // The fixed clock makes the set-aside name predictable, which lets this folder block it.
  fs::create_directory(dir.path() / "workspace.corrupt-1000.json");
  Workspace w = load_workspace(store);
  EXPECT_EQ(w.name, "Orvelant Lab");
  // With no copy made, the user's text exists only here; the sample is returned in memory and not
  // written.
  EXPECT_EQ(dir.read("workspace.json"), "not json");
  ASSERT_EQ(store.notices.size(), 1u);
  EXPECT_NE(store.notices[0].find("could not be set aside"), std::string::npos);
}

// What cannot be read is nobody's to replace: it stays where it is, and the load says why.
TEST(LoadWorkspace, AFileThatCannotBeReadIsLeftWhereItIs) {
  testing::TempFolder dir;
  WorkspaceStore store{dir.path()};
  store.clock = [] { return std::int64_t{42}; };
  fs::create_directories(dir.path() / "workspace.json" / "inside");  // read fails: a folder
  Workspace w = load_workspace(store);
  EXPECT_EQ(w.name, "Orvelant Lab");  // a stand-in, which nothing saves
  // The store keeps this state apart from notices, and the save further down is refused with the
  // same reason.
  ASSERT_TRUE(store.unreadable);
  // The cause in the system's words: "is a directory" here, "permission denied" on Windows.
  const std::string said = "workspace.json cannot be read: ";
  EXPECT_EQ(store.unreadable->rfind(said, 0), 0u) << *store.unreadable;
  EXPECT_TRUE(store.notices.empty());
  EXPECT_TRUE(fs::exists(dir.path() / "workspace.json" / "inside"));
  // The fixed clock value 42 would be in the name if the load had set anything aside.
  EXPECT_FALSE(fs::exists(dir.path() / "workspace.corrupt-42.json"));
  EXPECT_FALSE(fs::exists(dir.path() / "workspace.json.bak"));
  Workspace edited = w;
  // The same store must be passed here, since it carries the reason found by the load.
  const SaveOutcome saved = save_workspace(store, edited, w);
  EXPECT_FALSE(saved.written);
  EXPECT_EQ(saved.error, *store.unreadable + "; it was not written over");
  EXPECT_TRUE(fs::exists(dir.path() / "workspace.json" / "inside"));
}

TEST(LoadWorkspace, OldFilesAreMigratedInMemoryOnly) {
  testing::TempFolder dir;
  WorkspaceStore store{dir.path()};
  const std::string old =
      R"({"schemaVersion": 1, "revision": 3, "name": "", "createdAt": 9, "installed": [], "runs": [], "notes": []})";
  dir.write("workspace.json", old);
  Workspace w = load_workspace(store);
  EXPECT_EQ(w.schemaVersion, 2u);
  EXPECT_EQ(w.name, "Orvelant");
  // Schema 1 became 2 and the empty name was filled in, yet the file keeps its old bytes until
  // something saves.
  EXPECT_EQ(dir.read("workspace.json"), old);
}

TEST(SeedWorkspace, IsDatedFromNow) {
  const Workspace w = seed_workspace(1'000'000'000'000);
  // Offsets are in milliseconds before the given time: 12,000,000 is 3 h 20 min for the first run,
  // 21,600,000 is 6 h for the last note and 259,200,000 is 3 days for the second install.
  EXPECT_EQ(w.runs[0].createdAt, 999'988'000'000);
  EXPECT_EQ(w.notes[5].createdAt, 999'978'400'000);
  EXPECT_EQ(w.notes[5].updatedAt, 999'978'400'000);
  EXPECT_EQ(w.installed[1].installedAt, 999'740'800'000);
  // Equal times give equal samples, so nothing in the seed may come from the clock or from chance.
  EXPECT_EQ(seed_workspace(5), seed_workspace(5));
  // Lengths in bytes, which catch an accidental edit of a sample text; the last note is the stub
  // and has no body.
  const std::size_t lengths[] = {284, 392, 331, 333, 245, 0};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(w.notes[i].body.size(), lengths[i]) << w.notes[i].id;
  // Runs are listed newest first, with no two at the same time.
  for (std::size_t i = 1; i < w.runs.size(); ++i) EXPECT_LT(w.runs[i].createdAt, w.runs[i - 1].createdAt);
}

// A reset keeps the user's themes: the warning names only installs, runs, notes and packs, and the
// active theme must still be there after the next start.
TEST(SeedWorkspace, ResetKeepsCustomThemesAndNothingElse) {
  testing::TempFolder dir;
  WorkspaceStore store{dir.path(), {}};
  Workspace old = load_workspace(store);
  ThemeDef dusk = builtin_themes()[2];
  dusk.id = "ice-custom-1";
  dusk.name = "Dusk";
  dusk.accent = "#abc";
  // The list also holds a theme under a built-in id, so the reset is seen to keep the list as it
  // is, without filtering.
  old.appearance.customThemes = {dusk, builtin_themes()[0]};
  old.appearance.theme = "ice-custom-1";
  old.installed.push_back({"extra", 1});
  old.notes.push_back(seed_note("n9", "Mine", "", {}, true, 1));
  old.customPacks.push_back({"p", "P", "", {}, 1, 0, true});
  old.mcpCalls = 7;

  Workspace reset = reset_to_sample(old, 5'000);
  // Expected is a fresh sample with just the themes carried over, so comparing whole workspaces
  // catches anything else that survives the reset, such as the extra install or the call count of
  // 7.
  Workspace expected = seed_workspace(5'000);
  EXPECT_EQ(reset.appearance.customThemes, old.appearance.customThemes);
  expected.appearance.customThemes = old.appearance.customThemes;
  EXPECT_EQ(reset, expected);

  const Workspace base = old;
  // The state before the reset is the base, and the reload then shows what reached the disk.
  save_workspace(store, reset, base);
  const Workspace reloaded = load_workspace(store);
  EXPECT_EQ(reloaded.appearance.customThemes, old.appearance.customThemes);
  EXPECT_EQ(reloaded.notes, expected.notes);
  EXPECT_EQ(reloaded.installed, expected.installed);
}

}  // namespace
}  // namespace orv
