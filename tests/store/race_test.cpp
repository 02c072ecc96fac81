// Several processes saving one data folder at once, meeting abandoned locks, and a saver
// killed at random moments: nothing that a save reported as saved is ever lost, no save writes
// without the lock, and workspace.json always reads. The savers are a program of their own
// (saver.cpp), started as the server processes of one machine are.
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/child_process.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "store/load.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string text_of(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

// The saver program, beside this test program, with its mode and arguments.
platform::ChildProcess start_saver(std::vector<std::string> args) {
  const fs::path saver = platform::executable_path()->parent_path() / platform::program_file_name("orv_store_saver");
  args.insert(args.begin(), text_of(saver));
  auto child = platform::ChildProcess::start({args, platform::Stdio::Pipe, platform::Stdio::Pipe, platform::Stdio::Null});
  EXPECT_TRUE(child) << child.error();
  if (!child) std::abort();
  return std::move(*child);
}

// Savers that wait at a gate: all are started and ready before any of them begins.
std::vector<platform::ChildProcess> start_gated(const std::vector<std::vector<std::string>>& calls) {
  std::vector<platform::ChildProcess> savers;
  for (const auto& call : calls) savers.push_back(start_saver(call));
  for (auto& s : savers) {
    std::string said;
    const auto ready = platform::read_until(s.stdout_fd(), said, '\n', platform::deadline_in(120s));
    EXPECT_TRUE(ready && *ready == platform::ReadEnd::Data) << "a saver did not come to the gate";
  }
  return savers;
}

void open_gate(std::vector<platform::ChildProcess>& savers) {
  for (auto& s : savers) EXPECT_TRUE(platform::write_within(s.stdin_fd(), "\n", platform::deadline_in(10s)));
}

// The saver's exit code; a saver ended otherwise counts as failed.
int finished(platform::ChildProcess& saver) {
  const platform::ExitStatus st = saver.wait();
  return st.exited() ? st.value : 128 + st.value;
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

void set_mtime(const fs::path& file, std::chrono::seconds age) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - age);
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
        auto holder = start_saver({"abandon", text_of(lock)});
        ASSERT_EQ(finished(holder), 0);
        ASSERT_TRUE(fs::exists(lock));
      }
      std::vector<std::vector<std::string>> calls;
      for (int k = 0; k < c.savers; ++k) calls.push_back({"install", text_of(dir.path()), std::to_string(k)});
      auto savers = start_gated(calls);
      open_gate(savers);
      for (auto& p : savers) EXPECT_EQ(finished(p), 0) << c.savers << " savers, round " << round;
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

// The crash test at its hardest: in every round a fresh lock names a holder that has died, and
// 3 to 8 savers meet it at one moment, each with an install of its own; 1,000 rounds, with no
// sleep anywhere. A round that loses an answered install fails with its seed, which replays it
// (ORV_CRASH_SEED=seed ORV_CRASH_ROUNDS=1).
TEST(StaleLockRace, ThreeToEightSaversMeetADeadHoldersLockInAThousandRounds) {
  if (platform::boot_id().empty()) GTEST_SKIP() << "this system names no boot, so no lock record can be checked";
  const char* rounds_text = std::getenv("ORV_CRASH_ROUNDS");
  const char* seed_text = std::getenv("ORV_CRASH_SEED");
  const int rounds = rounds_text ? std::atoi(rounds_text) : 1'000;
  const std::uint32_t first_seed = seed_text ? static_cast<std::uint32_t>(std::strtoul(seed_text, nullptr, 10)) : 43'000;
  // One process that has ended, whose pid names the dead holder in every round.
  auto ended = start_saver({"abandon", "/nonexistent-folder/none.lock"});
  const pid_t dead = static_cast<pid_t>(ended.pid());
  finished(ended);
  for (int round = 0; round < rounds; ++round) {
    const std::uint32_t seed = first_seed + static_cast<std::uint32_t>(round);
    std::mt19937 rng(seed);
    const int savers = 3 + static_cast<int>(rng() % 6);
    testing::TempFolder dir(testing::TempFolder::Where::in_memory);
    {
      Workspace own = seed_workspace(1'000);
      own.name = "The user's own";
      own.revision = 1 + rng() % 1000;
      ASSERT_TRUE(write_workspace_file(dir.path(), own));
    }
    const fs::path lock = dir.path() / "workspace.json.lock";
    // Fresh (dated now), with this boot's id: only its holder's death says it is abandoned.
    dir.write("workspace.json.lock", platform::lock_record_for(dead, 1 + rng() % 100'000, platform::boot_id(), "dead") +
                                         (rng() % 2 ? " 1700000000000" : ""));
    std::vector<std::vector<std::string>> calls;
    for (int k = 0; k < savers; ++k) calls.push_back({"install", text_of(dir.path()), std::to_string(k)});
    auto started = start_gated(calls);
    open_gate(started);
    int answered = 0;
    std::vector<bool> ok(savers);
    for (int k = 0; k < savers; ++k) {
      ok[k] = finished(started[k]) == 0;
      answered += ok[k];
    }
    const Workspace end = read_disk(dir.path());
    const auto ids = install_ids(end);
    for (int k = 0; k < savers; ++k) {
      if (ok[k]) {
        ASSERT_TRUE(ids.count("race-" + std::to_string(k)))
            << "round " << round << " (ORV_CRASH_SEED=" << seed << "): the answered install race-" << k << " of "
            << savers << " savers is missing";
      }
    }
    ASSERT_EQ(answered, savers) << "round " << round << " (ORV_CRASH_SEED=" << seed << ")";
    ASSERT_EQ(end.name, "The user's own") << "ORV_CRASH_SEED=" << seed;
    ASSERT_FALSE(fs::exists(lock)) << "ORV_CRASH_SEED=" << seed;
  }
}

// Four processes, fifty saves each, every save with an install and a note of its own (the notes
// of all four are made at the same times, so their ids collide).
TEST(MultiProcess, FourWritersFiftySavesEachLoseNothing) {
  testing::TempFolder dir(testing::TempFolder::Where::in_memory);
  WorkspaceStore store{dir.path()};
  const Workspace start = load_workspace(store);
  const fs::path log = dir.path() / "revisions.log";
  constexpr int kWriters = 4, kSaves = 50;
  std::vector<std::vector<std::string>> calls;
  for (int k = 0; k < kWriters; ++k)
    calls.push_back({"writer", text_of(dir.path()), std::to_string(k), std::to_string(kSaves), text_of(log)});
  auto writers = start_gated(calls);
  open_gate(writers);
  for (auto& p : writers) EXPECT_EQ(finished(p), 0);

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
    auto looper = start_saver({"loop", text_of(dir.path()), std::to_string(round), text_of(log)});
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + rng() % 40));  // a random moment
    EXPECT_NE(looper.terminate(0ms), (platform::ExitStatus{platform::ExitStatus::Kind::Exited, 0}));

    std::vector<std::vector<std::string>> calls;
    for (int k = 0; k < 4; ++k)
      calls.push_back({"after", text_of(dir.path()), std::to_string(round), std::to_string(k), text_of(log)});
    auto writers = start_gated(calls);
    open_gate(writers);
    for (auto& p : writers) EXPECT_EQ(finished(p), 0) << "round " << round;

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
  std::vector<std::vector<std::string>> calls;
  for (int k = 0; k < 4; ++k) calls.push_back({"burst", text_of(dir.path()), std::to_string(k), text_of(log)});
  auto writers = start_gated(calls);
  open_gate(writers);
  for (auto& p : writers) EXPECT_EQ(finished(p), 0);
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
