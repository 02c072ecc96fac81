#include "store/save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include <set>

#include "platform/file_lock.hpp"
#include "platform/process.hpp"
#include "store/load.hpp"
#include "store/note_id.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "support/children.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

class SaveTest : public ::testing::Test {
 protected:
  testing::TempFolder dir;
  WorkspaceStore store{dir.path()};

  fs::path lock() const { return dir.path() / "workspace.json.lock"; }
  // A lock file with this text whose modification time lies `age_s` seconds in the past
  // (negative: the future).
  void leave_lock_dated(const std::string& text, double age_s) {
    dir.write("workspace.json.lock", text);
    const auto t = std::chrono::system_clock::now() - std::chrono::duration<double>(age_s);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    struct timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock().c_str(), times, 0), 0);
  }
  Workspace disk() const { return *read_workspace_json(dir.read("workspace.json")); }
};

TEST_F(SaveTest, TheStoreKnowsTheFileItLastReadOrWrote) {
  Workspace w = load_workspace(store);  // seeds and writes
  ASSERT_TRUE(store.identity);
  EXPECT_EQ(store.identity, platform::file_identity(store.workspace_path()));
  WorkspaceStore reader{dir.path()};
  Workspace again = load_workspace(reader);
  EXPECT_EQ(reader.identity, store.identity);

  Workspace base = clone_workspace(w);
  w.name = "Renamed";
  ASSERT_TRUE(save_workspace(store, w, base).written);
  EXPECT_EQ(store.identity, platform::file_identity(store.workspace_path()));
  EXPECT_NE(store.identity, reader.identity);
}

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
  // The seeded file holds nobody's work: it never becomes the backup, the first save does.
  EXPECT_FALSE(fs::exists(dir.path() / "workspace.json.bak"));
  EXPECT_EQ(disk().name, "Renamed");
  const std::string first = dir.read("workspace.json");
  EXPECT_NE(first, before);
  base = clone_workspace(w);
  out = save_workspace(store, w, base);
  EXPECT_EQ(out.revision, 3u);
  EXPECT_EQ(dir.read("workspace.json.bak"), first);
}

TEST_F(SaveTest, NoFileYetMeansNoBackup) {
  Workspace w = seed_workspace(1);
  save_workspace(store, w, w);
  EXPECT_TRUE(fs::exists(dir.path() / "workspace.json"));
  EXPECT_FALSE(fs::exists(dir.path() / "workspace.json.bak"));
}

// A running holder is never written past: the save waits for it, and when it keeps the lock
// beyond the store's wait the save fails and leaves the file, the lock and the revision alone.
TEST_F(SaveTest, RunningHolderIsWaitedForNeverWrittenPast) {
  Workspace w = load_workspace(store);
  const std::string before = dir.read("workspace.json");
  {
    auto held = platform::acquire_lock(lock());  // this process is the running holder
    ASSERT_TRUE(held);
    const std::string record = dir.read("workspace.json.lock");
    store.lock_wait = std::chrono::milliseconds(200);
    w.name = "Renamed";
    SaveOutcome out = save_workspace(store, w, clone_workspace(w));
    EXPECT_FALSE(out.written);
    EXPECT_FALSE(out.locked);
    EXPECT_NE(out.error.find("held by process " + std::to_string(::getpid())), std::string::npos) << out.error;
    EXPECT_EQ(out.revision, 0u);
    EXPECT_EQ(dir.read("workspace.json"), before);
    EXPECT_EQ(dir.read("workspace.json.lock"), record);
    EXPECT_TRUE(store.notices.empty());
    EXPECT_TRUE(held->release());
  }

  // A holder in another process: the save waits for it (a generous wait) and writes once it
  // is released; the holder's lock was still its own when it let go.
  int to_child[2], from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  const pid_t holder = testing::spawn([&] {
    auto held = platform::acquire_lock(lock());
    char c = held ? 'y' : 'n';
    (void)!::write(from_child[1], &c, 1);
    (void)!::read(to_child[0], &c, 1);
    return held && held->release() ? 0 : 1;
  });
  char c = 0;
  ASSERT_EQ(::read(from_child[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const pid_t saver = testing::spawn([&] {
    WorkspaceStore own{dir.path()};
    own.lock_wait = std::chrono::seconds(60);
    Workspace mine = load_workspace(own);
    mine.name = "Waited";
    SaveOutcome out = save_workspace(own, mine, clone_workspace(mine));
    return out.written && out.locked ? 0 : 1;
  });
  // Its staged lock record beside the lock says that the saver is waiting.
  ASSERT_TRUE(testing::eventually([&] {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename().string().rfind("workspace.json.lock.tmp." + std::to_string(saver), 0) == 0) return true;
    }
    return false;
  }));
  EXPECT_EQ(disk().name, "Orvelant Lab");
  c = 'x';
  ASSERT_EQ(::write(to_child[1], &c, 1), 1);
  EXPECT_EQ(testing::wait_child(holder), 0);
  EXPECT_EQ(testing::wait_child(saver), 0);
  EXPECT_EQ(disk().name, "Waited");
}

// The lock of a holder that ended is broken on its record alone: dated in the future, it could
// never pass for old.
TEST_F(SaveTest, LockOfAnEndedHolderIsBroken) {
  if (platform::boot_id().empty()) GTEST_SKIP() << "this system names no boot, so no lock record can be checked";
  Workspace w = seed_workspace(1);
  ASSERT_EQ(testing::leave_abandoned_lock([&] { return platform::acquire_lock(lock()); }), 0);
  const std::string record = dir.read("workspace.json.lock");
  ASSERT_FALSE(record.empty());
  leave_lock_dated(record, -3600);
  store.lock_wait = std::chrono::seconds(60);
  SaveOutcome out = save_workspace(store, w, w);
  EXPECT_TRUE(out.written);
  EXPECT_TRUE(out.locked);
  EXPECT_TRUE(store.notices.empty());
  EXPECT_FALSE(fs::exists(lock()));
}

// Only an existing lock is busy: a lock that cannot be created is the save's error at once.
TEST_F(SaveTest, LockThatCannotBeCreatedFailsTheSave) {
  dir.write("plain-file", "");
  WorkspaceStore bad{dir.path() / "plain-file"};
  bad.lock_wait = std::chrono::seconds(60);
  Workspace w = seed_workspace(1);
  SaveOutcome out = save_workspace(bad, w, w);
  EXPECT_FALSE(out.written);
  EXPECT_FALSE(out.locked);
  EXPECT_NE(out.error.find("could not create workspace.json.lock"), std::string::npos) << out.error;
  EXPECT_TRUE(bad.notices.empty());
}

// A hand edit need not count the revision on: a file that changed at the base's revision is
// merged like any other writer's.
TEST_F(SaveTest, AChangeAtTheSameRevisionIsMergedIn) {
  Workspace w = load_workspace(store);
  Workspace base = clone_workspace(w);
  Workspace other = disk();
  other.installed.clear();  // same revision on disk, different content
  ASSERT_TRUE(write_workspace_file(dir.path(), other));
  w.name = "Mine";
  SaveOutcome out = save_workspace(store, w, base);
  EXPECT_TRUE(out.written);
  EXPECT_TRUE(out.merged);
  EXPECT_EQ(disk().installed.size(), 0u);
  EXPECT_EQ(disk().name, "Mine");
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
  SaveOutcome out;
  {
    testing::FileSizeLimit full_disk(400);  // a lock fits, the workspace does not
    out = save_workspace(store, w, w);
  }
  EXPECT_FALSE(out.written);
  EXPECT_FALSE(out.error.empty());
  EXPECT_EQ(out.revision, 1u);
  EXPECT_EQ(w.revision, 1u);
  EXPECT_EQ(w.schemaVersion, 2u);
  EXPECT_TRUE(store.notices.empty());
  EXPECT_FALSE(fs::exists(dir.path() / "workspace.json"));
  EXPECT_FALSE(fs::exists(lock()));
  for (const auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
  }
}

// Two writers make a note in the same millisecond: the second to save keeps both notes, its
// own under the next free id, and says so.
TEST_F(SaveTest, SameMillisecondNotesAreBothKeptAndTheRenameIsReported) {
  load_workspace(store);
  Workspace a = load_workspace(store), a_base = clone_workspace(a);
  Workspace b = load_workspace(store), b_base = clone_workspace(b);
  const std::int64_t t = 1'700'000'000'000;
  const std::string id = make_note_id(t);
  a.notes.push_back(seed_note(id, "From A", "a", {}, false, t));
  b.notes.push_back(seed_note(id, "From B", "b", {}, false, t));
  ASSERT_TRUE(save_workspace(store, a, a_base).written);
  SaveOutcome out = save_workspace(store, b, b_base);
  ASSERT_TRUE(out.written);
  ASSERT_EQ(out.renamed.size(), 1u);
  EXPECT_EQ(out.renamed[0].from, id);
  const std::string moved = out.saved_id(id);
  EXPECT_NE(moved, id);
  EXPECT_EQ(out.saved_id("note_other"), "note_other");
  auto title_of = [&](const Workspace& w, const std::string& note_id) {
    for (const auto& n : w.notes) {
      if (n.id == note_id) return n.title;
    }
    return std::string("(none)");
  };
  const Workspace on_disk = disk();
  EXPECT_EQ(title_of(on_disk, id), "From A");
  EXPECT_EQ(title_of(on_disk, moved), "From B");
  EXPECT_EQ(title_of(b, moved), "From B");  // the in-memory copy holds the new id too
}

// A workspace.json that does not read and cannot be kept aside is never written over: the load
// keeps the sample in memory only, and every save after it fails with its reason.
TEST_F(SaveTest, UnreadableFileThatCannotBeKeptSurvivesSaves) {
  const std::string broken = "{\"schemaVersion\": 2, \"revision\": 7, \"name\": \"Mine\",";
  dir.write("workspace.json", broken);
  dir.write("workspace.json.bak", "last good");
  const std::int64_t t = 1'700'000'000'000;
  store.clock = [t] { return t; };
  fs::create_directories(dir.path() / ("workspace.corrupt-" + std::to_string(t) + ".json") / "taken");
  Workspace w = load_workspace(store);
  ASSERT_EQ(store.notices.size(), 1u);
  EXPECT_NE(store.notices[0].find("could not be set aside"), std::string::npos);
  for (int save = 0; save < 2; ++save) {
    Workspace base = clone_workspace(w);
    w.name = "Edited " + std::to_string(save);
    SaveOutcome out = save_workspace(store, w, base);
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.locked);
    EXPECT_NE(out.error.find("could not be kept aside"), std::string::npos) << out.error;
    EXPECT_EQ(dir.read("workspace.json"), broken);
    EXPECT_EQ(dir.read("workspace.json.bak"), "last good");
  }
  // Once the name is free again the file is kept first, and then the save goes through.
  fs::remove_all(dir.path() / ("workspace.corrupt-" + std::to_string(t) + ".json"));
  Workspace base = clone_workspace(w);
  ASSERT_TRUE(save_workspace(store, w, base).written);
  EXPECT_EQ(dir.read("workspace.corrupt-" + std::to_string(t) + ".json"), broken);
  EXPECT_EQ(dir.read("workspace.json.bak"), "last good");
  EXPECT_EQ(disk().name, "Edited 1");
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
