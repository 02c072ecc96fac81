// Writers whose clocks disagree with each other or with the file system's. A store's process clock
// is its `clock` (Unix ms, set here to run ahead or behind); the file system's clock is the time it
// stamps on files, which the tests move by dating workspace.json itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "platform/file_lock.hpp"
#include "store/load.hpp"
#include "store/save.hpp"
#include "store/selection.hpp"
#include "store/seed.hpp"
#include "store/workspace_file.hpp"
#include "store/workspace_json.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kHourMs = 3'600'000;

std::function<std::int64_t()> clock_off_by(std::int64_t ms) {
  return [ms] { return platform::now_ms() + ms; };
}

const Note* find_note(const Workspace& w, const std::string& id) {
  for (const auto& n : w.notes) {
    if (n.id == id) return &n;
  }
  return nullptr;
}

Workspace on_disk(const testing::TempFolder& dir) { return *read_workspace_json(dir.read("workspace.json")); }

// A note last written by a process whose clock ran an hour ahead is edited by another while a
// third saves meanwhile: the edit is kept.
TEST(SkewedWriters, AnEditOfANoteDatedAheadIsKept) {
  testing::TempFolder dir;
  WorkspaceStore ahead{dir.path()}, editor{dir.path()}, third{dir.path()};
  ahead.clock = clock_off_by(kHourMs);
  Workspace a = load_workspace(ahead);
  Workspace a_base = clone_workspace(a);
  a.notes.push_back(seed_note("note_x", "X", "by the writer ahead", {}, false, ahead.now()));
  ASSERT_TRUE(save_workspace(ahead, a, a_base).written);

  Workspace e = load_workspace(editor);
  const Workspace e_base = clone_workspace(e);
  Workspace t = load_workspace(third);
  const Workspace t_base = clone_workspace(t);
  t.installed.push_back({"cell-third", third.now()});
  ASSERT_TRUE(save_workspace(third, t, t_base).written);

  Note* x = nullptr;
  for (auto& n : e.notes.edit()) {
    if (n.id == "note_x") x = &n;
  }
  ASSERT_TRUE(x);
  x->body = "edited";
  x->updatedAt = editor.now();  // an hour before the stored time
  ASSERT_TRUE(save_workspace(editor, e, e_base).written);

  const Workspace end = on_disk(dir);
  ASSERT_TRUE(find_note(end, "note_x"));
  EXPECT_EQ(find_note(end, "note_x")->body, "edited");
  EXPECT_TRUE(is_installed(end.installed, "cell-third"));
}

void date_file(const fs::path& file, std::int64_t offset_ms) {
  const std::int64_t ns = (platform::now_ms() + offset_ms) * 1'000'000;
  const struct timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Whether a version is settled (trusted by its identity alone from then on) is judged on the file
// system's clock: a process clock that runs ahead must not settle a file just written, and file
// times dated ahead of the process clock must not either. A version that is not settled is
// confirmed by its content, so a same-length edit in place is seen and merged, never written over.
TEST(SkewedFileSystem, FileTimesAreJudgedOnTheFileSystemsClock) {
  const struct {
    const char* what;
    std::int64_t process_clock_ms;  // the process clock against the file system's
    std::int64_t file_dated_ms;     // workspace.json's times against the file system's now
    std::int64_t later_ms;          // how far the file system's clock has moved on at the load (0: as it is)
    bool settled;
  } cases[] = {
      {"process clock an hour ahead, file just written", kHourMs, 0, 0, false},
      {"process clock 3 s ahead, file just written", 3'000, 0, 0, false},
      {"file dated an hour ahead of the process clock", 0, kHourMs, 0, false},
      {"process clock an hour behind, file a second old on the file system's clock", -kHourMs, 0, 1'000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    {
      Workspace own = seed_workspace(1'000);
      own.notes = {seed_note("note_a", "A", "aaaa", {}, false, 1'000)};
      own.revision = 5;
      ASSERT_TRUE(write_workspace_file(dir.path(), own));
    }
    if (c.file_dated_ms != 0) date_file(dir.path() / "workspace.json", c.file_dated_ms);
    WorkspaceStore store{dir.path()};
    store.clock = clock_off_by(c.process_clock_ms);
    if (c.later_ms != 0) store.file_clock = [&c] { return (platform::now_ms() + c.later_ms) * 1'000'000; };
    Workspace w = load_workspace(store);
    store.file_clock = nullptr;
    ASSERT_TRUE(store.known);
    EXPECT_EQ(store.known->version.settled, c.settled);

    // Another program edits the note in place, at its old length, keeping the file's times.
    const std::string text = dir.read("workspace.json");
    const auto at = text.find("aaaa");
    ASSERT_NE(at, std::string::npos);
    {
      const int fd = ::open((dir.path() / "workspace.json").c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, "bbbb", 4, static_cast<off_t>(at)), 4);
      ::close(fd);
    }
    const Workspace base = clone_workspace(w);
    w.installed.push_back({"cell-mine", store.now()});
    const SaveOutcome out = save_workspace(store, w, base);
    ASSERT_TRUE(out.written) << out.error;
    const Workspace end = on_disk(dir);
    ASSERT_TRUE(find_note(end, "note_a"));
    EXPECT_EQ(find_note(end, "note_a")->body, "bbbb");
    EXPECT_TRUE(is_installed(end.installed, "cell-mine"));
    // The save's own file is not settled by a clock that runs ahead either.
    ASSERT_TRUE(store.known);
    EXPECT_FALSE(store.known->version.settled);
  }
}

// The save confirms the lock is still its own once the new file is written, just before it takes
// the name: a lock broken meanwhile stops it, with nothing replaced and no name left behind.
TEST(LockAtTheRename, ALockLostBeforeTheRenameReplacesNothing) {
  testing::TempFolder dir;
  Workspace own = seed_workspace(1'000);
  own.revision = 3;
  ASSERT_TRUE(write_workspace_file(dir.path(), own));
  own.revision = 4;
  ASSERT_TRUE(write_workspace_file(dir.path(), own));
  const std::string before = dir.read("workspace.json"), backup = dir.read("workspace.json.bak");
  auto lock = platform::acquire_lock(workspace_lock_path(dir.path()));
  ASSERT_TRUE(lock);
  DiskCopy disk = read_disk_copy(dir.path());
  ASSERT_EQ(disk.kind, DiskCopy::Kind::good);
  // Another machine judged it abandoned and took it over while this one wrote.
  fs::remove(workspace_lock_path(dir.path()));
  dir.write("workspace.json.lock", platform::lock_record_for(77, 1, "other-boot", "theirs"));
  own.revision = 5;
  auto written = write_workspace_over(dir.path(), write_workspace_json(own), disk, 1, while_holding(*lock));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "the workspace lock was taken over by another process");
  EXPECT_EQ(dir.read("workspace.json"), before);
  EXPECT_EQ(dir.read("workspace.json.bak"), backup);
  for (const auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
  }
}

// The revision stops at its largest value: it never wraps to 0, which would make the file count
// as a seed that is never backed up.
TEST(Counters, TheRevisionStopsAtItsLargestValue) {
  testing::TempFolder dir;
  Workspace own = seed_workspace(1'000);
  own.revision = std::numeric_limits<std::uint64_t>::max();
  own.mcpCalls = std::numeric_limits<std::uint64_t>::max();
  ASSERT_TRUE(write_workspace_file(dir.path(), own));
  WorkspaceStore store{dir.path()};
  for (int i = 0; i < 2; ++i) {
    Workspace w = load_workspace(store);
    const Workspace base = clone_workspace(w);
    w.name = "save " + std::to_string(i);
    const SaveOutcome out = save_workspace(store, w, base);
    ASSERT_TRUE(out.written) << out.error;
    EXPECT_EQ(out.revision, std::numeric_limits<std::uint64_t>::max());
  }
  const Workspace end = on_disk(dir);
  EXPECT_EQ(end.revision, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(end.mcpCalls, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(end.name, "save 1");
  // The one before is the backup: a file at the largest revision is nobody's seed.
  EXPECT_EQ(read_workspace_json(dir.read("workspace.json.bak"))->name, "save 0");
}

}  // namespace
}  // namespace orv
