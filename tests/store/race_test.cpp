// Several processes saving one data folder at once, meeting abandoned locks, and a saver
// killed at random moments: nothing that a save reported as saved is ever lost, no save writes
// without the lock, and workspace.json always reads.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "store/load.hpp"
#include "store/note_id.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "support/children.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One line per write(2) with O_APPEND, so lines of several processes never mix.
void log_line(const fs::path& file, const std::string& line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const std::string text = line + "\n";
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
}

std::vector<std::string> logged(const fs::path& file) {
  std::vector<std::string> out;
  std::istringstream in(testing::read_text_file(file));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

Workspace read_disk(const fs::path& folder) {
  auto text = platform::read_file(folder / "workspace.json");
  EXPECT_TRUE(text) << text.error();
  if (!text) return {};
  auto w = read_workspace_json(*text);
  EXPECT_TRUE(w) << w.error();
  return w ? *w : Workspace{};
}

std::set<std::string> note_titles(const Workspace& w) {
  std::set<std::string> out;
  for (const auto& n : w.notes) out.insert(n.title);
  return out;
}

std::set<std::string> install_ids(const Workspace& w) {
  std::set<std::string> out;
  for (const auto& i : w.installed) out.insert(i.skillId);
  return out;
}

// One load, one change, one save, as an MCP tool call makes them; 0 when the save wrote under
// the lock.
int save_once(const fs::path& folder, const std::function<void(Workspace&)>& change, const fs::path& log = {},
              const std::string& line = {}) {
  WorkspaceStore own{folder};
  own.lock_wait = 60s;  // a slow machine must not turn a queue into a failure
  Workspace w = load_workspace(own);
  const Workspace base = clone_workspace(w);
  change(w);
  const SaveOutcome out = save_workspace(own, w, base);
  if (!out.written || !out.locked) return 1;
  if (!log.empty()) log_line(log, line);
  return 0;
}

void set_mtime(const fs::path& file, std::chrono::seconds age) {
  const auto t = std::chrono::system_clock::now() - age;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  const struct timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

enum class Abandoned { old_without_record, holder_ended };

// Several savers meet one abandoned lock at the same moment, each with an install of its own:
// 2, 3 and 8 savers, 50 rounds each.
void race_on_abandoned_lock(Abandoned kind) {
  for (const int savers : {2, 3, 8}) {
    const struct {
      int savers;
      Abandoned lock;
    } c{savers, kind};
    int lost_rounds = 0;
    for (int round = 0; round < 50; ++round) {
      testing::TempFolder dir(testing::TempFolder::Where::in_memory);
      WorkspaceStore store{dir.path()};
      load_workspace(store);
      const fs::path lock = dir.path() / "workspace.json.lock";
      if (c.lock == Abandoned::old_without_record) {
        dir.write("workspace.json.lock", "");
        set_mtime(lock, 60s);
      } else {
        ASSERT_EQ(testing::leave_abandoned_lock([&] { return platform::acquire_lock(lock); }), 0);
        ASSERT_TRUE(fs::exists(lock));
      }
      testing::StartGate gate;
      std::vector<pid_t> savers;
      for (int k = 0; k < c.savers; ++k) {
        savers.push_back(testing::spawn([&, k] {
          gate.wait();
          return save_once(dir.path(), [k](Workspace& w) { w.installed.push_back({"race-" + std::to_string(k), k}); });
        }));
      }
      gate.open();
      for (pid_t p : savers) EXPECT_EQ(testing::wait_child(p), 0) << c.savers << " savers, round " << round;
      const auto ids = install_ids(read_disk(dir.path()));
      for (int k = 0; k < c.savers; ++k) {
        if (!ids.count("race-" + std::to_string(k))) ++lost_rounds;
      }
      EXPECT_FALSE(fs::exists(lock));
    }
    EXPECT_EQ(lost_rounds, 0) << c.savers << " savers, lock "
                              << (c.lock == Abandoned::holder_ended ? "of an ended holder" : "old, no record");
  }
}

TEST(StaleLockRace, OldLockWithoutRecord) { race_on_abandoned_lock(Abandoned::old_without_record); }
TEST(StaleLockRace, LockOfAnEndedHolder) {
  if (platform::boot_id().empty()) GTEST_SKIP() << "this system names no boot, so no lock record can be checked";
  race_on_abandoned_lock(Abandoned::holder_ended);
}

// Four processes, fifty saves each, every save with an install and a note of its own (the notes
// of all four are made at the same times, so their ids collide).
TEST(MultiProcess, FourWritersFiftySavesEachLoseNothing) {
  testing::TempFolder dir(testing::TempFolder::Where::in_memory);
  WorkspaceStore store{dir.path()};
  const Workspace start = load_workspace(store);
  const fs::path log = dir.path() / "revisions.log";
  constexpr int kWriters = 4, kSaves = 50;
  testing::StartGate gate;
  std::vector<pid_t> writers;
  for (int k = 0; k < kWriters; ++k) {
    writers.push_back(testing::spawn([&, k] {
      gate.wait();
      for (int i = 0; i < kSaves; ++i) {
        WorkspaceStore own{dir.path()};
        own.lock_wait = 60s;
        Workspace w = load_workspace(own);
        const Workspace base = clone_workspace(w);
        const std::string tag = std::to_string(k) + "-" + std::to_string(i);
        const std::int64_t t = 1'700'000'000'000 + i;
        // Ids are unique within what the writer loaded, as write_note makes them.
        w.notes.push_back(seed_note(free_note_id(w.notes, t), "note " + tag, "", {}, false, t));
        w.installed.push_back({"cell-" + tag, t});
        const SaveOutcome out = save_workspace(own, w, base);
        if (!out.written || !out.locked) return 1;
        log_line(log, std::to_string(out.revision));
      }
      return 0;
    }));
  }
  gate.open();
  for (pid_t p : writers) EXPECT_EQ(testing::wait_child(p), 0);

  const Workspace end = read_disk(dir.path());
  const auto titles = note_titles(end);
  const auto ids = install_ids(end);
  for (int k = 0; k < kWriters; ++k) {
    for (int i = 0; i < kSaves; ++i) {
      const std::string tag = std::to_string(k) + "-" + std::to_string(i);
      EXPECT_TRUE(titles.count("note " + tag)) << tag;
      EXPECT_TRUE(ids.count("cell-" + tag)) << tag;
    }
  }
  EXPECT_EQ(end.notes.size(), start.notes.size() + kWriters * kSaves);
  std::set<std::string> note_ids;
  for (const auto& n : end.notes) note_ids.insert(n.id);
  EXPECT_EQ(note_ids.size(), end.notes.size());
  const auto revisions = logged(log);
  ASSERT_EQ(revisions.size(), static_cast<std::size_t>(kWriters * kSaves));
  std::uint64_t highest = 0;
  std::set<std::uint64_t> distinct;
  for (const auto& r : revisions) {
    highest = std::max<std::uint64_t>(highest, std::stoull(r));
    distinct.insert(std::stoull(r));
  }
  EXPECT_EQ(end.revision, highest);
  EXPECT_EQ(distinct.size(), revisions.size());  // serialised: no two saves wrote one revision
}

// A saver in a loop is killed at a random moment; right after, four writers save. The file
// always reads, is never the sample, and holds every note any writer reported as saved.
TEST(CrashRecovery, SaverKilledAtRandomMomentsLosesNothingReported) {
  testing::TempFolder dir;
  Workspace own = seed_workspace(1'000);
  own.name = "The user's own";
  own.notes.clear();
  ASSERT_TRUE(write_workspace_file(dir.path(), own));
  const fs::path log = dir.path() / "saved.log";
  std::mt19937 rng(20'261'216);
  for (int round = 0; round < 20; ++round) {
    const pid_t looper = testing::spawn([&] {
      for (int i = 0;; ++i) {
        const std::string title = "loop " + std::to_string(round) + "-" + std::to_string(i);
        save_once(
            dir.path(),
            [&](Workspace& w) { w.notes.push_back(seed_note("note_loop_" + title, title, "", {}, false, 2'000 + i)); },
            log, title);
      }
      return 0;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + rng() % 40));  // a random moment
    ::kill(looper, SIGKILL);
    ASSERT_EQ(testing::wait_child(looper), 128 + SIGKILL);

    testing::StartGate gate;
    std::vector<pid_t> writers;
    for (int k = 0; k < 4; ++k) {
      writers.push_back(testing::spawn([&, k] {
        gate.wait();
        const std::string title = "after " + std::to_string(round) + "-" + std::to_string(k);
        return save_once(
            dir.path(),
            [&](Workspace& w) { w.notes.push_back(seed_note("note_after_" + title, title, "", {}, false, 3'000 + k)); },
            log, title);
      }));
    }
    gate.open();
    for (pid_t p : writers) EXPECT_EQ(testing::wait_child(p), 0) << "round " << round;

    const Workspace now = read_disk(dir.path());
    EXPECT_EQ(now.name, "The user's own") << "round " << round;
    const auto titles = note_titles(now);
    for (const auto& t : logged(log)) EXPECT_TRUE(titles.count(t)) << t << " was reported saved, round " << round;
  }
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
    EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;  // the killed savers' leftovers are gone
  }
}

// The same burst on a workspace of about 8 MB, where one save takes long enough for the others
// to queue behind it.
TEST(CrashRecovery, BurstOnALargeWorkspaceLosesNothingReported) {
  testing::TempFolder dir;
  Workspace big = seed_workspace(1'000);
  big.name = "Large";
  const std::string body(4'000, 'x');
  for (int i = 0; i < 2'000; ++i) {
    big.notes.push_back(seed_note("note_big_" + std::to_string(i), "big " + std::to_string(i), body, {}, false, i));
  }
  ASSERT_TRUE(write_workspace_file(dir.path(), big));
  ASSERT_GT(fs::file_size(dir.path() / "workspace.json"), 8'000'000u);
  const fs::path log = dir.path() / "saved.log";
  testing::StartGate gate;
  std::vector<pid_t> writers;
  for (int k = 0; k < 4; ++k) {
    writers.push_back(testing::spawn([&, k] {
      gate.wait();
      for (int i = 0; i < 2; ++i) {
        const std::string title = "burst " + std::to_string(k) + "-" + std::to_string(i);
        if (save_once(
                dir.path(),
                [&](Workspace& w) { w.notes.push_back(seed_note("note_" + title, title, "", {}, false, 10'000 + i)); },
                log, title) != 0) {
          return 1;
        }
      }
      return 0;
    }));
  }
  gate.open();
  for (pid_t p : writers) EXPECT_EQ(testing::wait_child(p), 0);
  const Workspace end = read_disk(dir.path());
  EXPECT_EQ(end.name, "Large");
  const auto titles = note_titles(end);
  const auto reported = logged(log);
  EXPECT_EQ(reported.size(), 8u);
  for (const auto& t : reported) EXPECT_TRUE(titles.count(t)) << t;
  EXPECT_EQ(end.notes.size(), big.notes.size() + 8);
}

}  // namespace
}  // namespace orv
