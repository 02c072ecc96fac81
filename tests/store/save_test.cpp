#include "store/save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "store/load.hpp"
#include "store/note_id.hpp"

#include <set>
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

class SaveTest : public ::testing::Test {
 protected:
  testing::TempFolder dir;
  WorkspaceStore store{dir.path(), {}};

  fs::path lock() const { return dir.path() / "workspace.json.lock"; }
  // A lock file whose modification time lies `age_s` seconds in the past (negative: the future).
  void leave_lock(double age_s) {
    dir.write("workspace.json.lock", "4242");
    const auto t = std::chrono::system_clock::now() - std::chrono::duration<double>(age_s);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    struct timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock().c_str(), times, 0), 0);
  }
  Workspace disk() const { return *read_workspace_json(dir.read("workspace.json")); }
};

TEST_F(SaveTest, PlainSaveTakesTheLockAndKeepsABackup) {
  Workspace w = load_workspace(store);
  const std::string before = dir.read("workspace.json");
  Workspace base = clone_workspace(w);
  w.name = "Renamed";
  SaveOutcome out = save_workspace(store, w, base);
  EXPECT_TRUE(out.locked);
  EXPECT_TRUE(out.written);
  EXPECT_FALSE(out.merged);
  EXPECT_EQ(out.revision, 2u);  // revision 0 is raised to 1 first
  EXPECT_EQ(w.revision, 2u);
  EXPECT_TRUE(store.notices.empty());
  EXPECT_FALSE(fs::exists(lock()));
  EXPECT_EQ(dir.read("workspace.json.bak"), before);
  EXPECT_EQ(disk().name, "Renamed");
  base = clone_workspace(w);
  out = save_workspace(store, w, base);
  EXPECT_EQ(out.revision, 3u);
}

TEST_F(SaveTest, NoFileYetMeansNoBackup) {
  Workspace w = seed_workspace(1);
  save_workspace(store, w, w);
  EXPECT_TRUE(fs::exists(dir.path() / "workspace.json"));
  EXPECT_FALSE(fs::exists(dir.path() / "workspace.json.bak"));
}

TEST_F(SaveTest, YoungLockIsWaitedForThenSkipped) {
  Workspace w = seed_workspace(1);
  for (double age : {4.0, -60.0}) {
    store.notices.clear();
    leave_lock(age);
    const auto t0 = std::chrono::steady_clock::now();
    SaveOutcome out = save_workspace(store, w, w);
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(790));
    EXPECT_FALSE(out.locked);
    EXPECT_TRUE(out.written);
    ASSERT_EQ(store.notices.size(), 1u);
    EXPECT_EQ(store.notices[0], "the workspace lock was busy; the disk copy was reconciled but this save was not serialised");
    EXPECT_EQ(dir.read("workspace.json.lock"), "4242");
  }
}

TEST_F(SaveTest, AbandonedLockIsBrokenAtOnce) {
  Workspace w = seed_workspace(1);
  leave_lock(6);
  const auto t0 = std::chrono::steady_clock::now();
  SaveOutcome out = save_workspace(store, w, w);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_TRUE(out.locked);
  EXPECT_TRUE(store.notices.empty());
  EXPECT_FALSE(fs::exists(lock()));
  for (const auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".stale"), std::string::npos) << e.path();
  }
}

TEST_F(SaveTest, EqualRevisionsOverwriteWithoutMerging) {
  Workspace w = load_workspace(store);
  Workspace base = clone_workspace(w);
  Workspace other = disk();
  other.installed.clear();  // same revision on disk, different content
  ASSERT_TRUE(write_workspace_file(dir.path(), other));
  SaveOutcome out = save_workspace(store, w, base);
  EXPECT_FALSE(out.merged);
  EXPECT_EQ(disk().installed.size(), 3u);
}

TEST_F(SaveTest, AnotherWritersSaveIsMerged) {
  Workspace mine = load_workspace(store);
  Workspace mine_base = clone_workspace(mine);
  // Another process installs a cell and saves.
  Workspace theirs = load_workspace(store);
  Workspace their_base = clone_workspace(theirs);
  theirs.installed.push_back({"zz-their-cell", 5});
  ASSERT_TRUE(save_workspace(store, theirs, their_base).written);
  mine.installed.push_back({"aa-my-cell", 6});
  SaveOutcome out = save_workspace(store, mine, mine_base);
  EXPECT_TRUE(out.merged);
  const Workspace on_disk = disk();
  EXPECT_EQ(on_disk.installed.size(), 5u);
  EXPECT_EQ(on_disk.installed.front().skillId, "aa-my-cell");
  EXPECT_EQ(on_disk.installed.back().skillId, "zz-their-cell");
  EXPECT_EQ(on_disk, mine);
}

TEST_F(SaveTest, RevisionsAreNeverReusedAfterAMerge) {
  // Writer B has saved twice since A loaded; A's merged save must not write a revision B has seen.
  Workspace a = load_workspace(store);
  Workspace a_base = clone_workspace(a);
  Workspace b = load_workspace(store);
  for (int i = 0; i < 2; ++i) {
    Workspace b_base = clone_workspace(b);
    b.notes.push_back(seed_note("note_b" + std::to_string(i), "B" + std::to_string(i), "", {}, false, 50 + i));
    ASSERT_TRUE(save_workspace(store, b, b_base).written);
  }
  const std::uint64_t b_revision = b.revision;
  SaveOutcome out = save_workspace(store, a, a_base);
  EXPECT_GT(out.revision, b_revision);
  // B saves again with its base at b_revision: it sees a different revision on disk and merges,
  // so A's content survives.
  Workspace b_base = clone_workspace(b);
  b.name = "B";
  save_workspace(store, b, b_base);
  EXPECT_EQ(disk().notes.size(), 8u);
}

TEST_F(SaveTest, FailedWriteRestoresTheRevisionAndSaysWhy) {
  Workspace w = seed_workspace(1);
  fs::create_directories(dir.path() / "workspace.json.tmp");  // the temporary file cannot be created
  SaveOutcome out = save_workspace(store, w, w);
  EXPECT_FALSE(out.written);
  EXPECT_FALSE(out.error.empty());
  EXPECT_EQ(out.revision, 1u);
  EXPECT_EQ(w.revision, 1u);
  EXPECT_EQ(w.schemaVersion, 2u);
  EXPECT_TRUE(store.notices.empty());
}

TEST_F(SaveTest, FourWritersAtOnceLoseNothing) {
  Workspace start = load_workspace(store);
  constexpr int kWriters = 4, kNotes = 6;
  std::vector<pid_t> children;
  for (int k = 0; k < kWriters; ++k) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      WorkspaceStore own{dir.path(), {}};
      for (int i = 0; i < kNotes; ++i) {
        Workspace w = load_workspace(own);
        Workspace base = clone_workspace(w);
        // Every writer makes its notes with the same times, so their ids collide across writers.
        Note n = seed_note(free_note_id(w.notes, 1'700'000'000'000 + i), "w" + std::to_string(k) + "-" + std::to_string(i), "", {}, false,
                           1'700'000'000'000 + i);
        w.notes.push_back(n);
        w.installed.push_back({"cell-" + std::to_string(k) + "-" + std::to_string(i), 1});
        if (!save_workspace(own, w, base).written) ::_exit(2);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const Workspace end = disk();
  EXPECT_EQ(end.notes.size(), start.notes.size() + kWriters * kNotes);
  EXPECT_EQ(end.installed.size(), start.installed.size() + kWriters * kNotes);
  std::set<std::string> ids;
  for (const auto& n : end.notes) ids.insert(n.id);
  EXPECT_EQ(ids.size(), end.notes.size());
}

TEST(AccentName, ComparesColourValues) {
  const struct {
    const char* accent;
    const char* name;
  } cases[] = {{"#7DD3FC", "ice"},      {"#9D8BFF", "violet"}, {"#F5A97F", "phosphor"}, {"#fca5a5", "ember"},
               {"#5EEAD4", "phosphor"}, {"oops", "phosphor"},  {" #7dd3fc ", "ice"}};
  for (const auto& c : cases) EXPECT_EQ(accent_name_for(c.accent), c.name) << c.accent;
  Workspace w;
  apply_window_appearance(w, "", "#9D8BFF", true, true);
  EXPECT_EQ(w.appearance.theme, "");
  EXPECT_EQ(w.appearance.accent, "violet");
  EXPECT_EQ(w.appearance.density, "compact");
  EXPECT_TRUE(w.appearance.reduceMotion);
}

}  // namespace
}  // namespace orv
