#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/children.hpp"
#include "support/temp_folder.hpp"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orv::testing::TempFolder;

class FileLockTest : public ::testing::Test {
 protected:
  TempFolder dir;
  fs::path lock = dir.path() / "workspace.json.lock";

  // A lock file with this text whose modification time lies `age` in the past (negative: the
  // future).
  void leave_lock(const std::string& text, std::chrono::seconds age) {
    dir.write("workspace.json.lock", text);
    const auto t = std::chrono::system_clock::now() - age;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    const struct timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), times, 0), 0);
  }
  std::string lock_text() const { return dir.read("workspace.json.lock"); }
};

TEST_F(FileLockTest, HeldLockRecordsItsHolderAndReleaseRemovesIt) {
  auto held = acquire_lock(lock);
  ASSERT_TRUE(held) << held.error();
  EXPECT_TRUE(held->held());
  EXPECT_EQ(held->waits(), 0);
  const std::string text = lock_text();
  EXPECT_EQ(text, held->record());
  EXPECT_EQ(text.rfind(std::to_string(::getpid()) + " ", 0), 0u) << text;
  EXPECT_NE(text.find(boot_id()), std::string::npos);
  EXPECT_TRUE(held->still_ours());
  EXPECT_TRUE(held->release());
  EXPECT_FALSE(fs::exists(lock));
  for (const auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
  }
}

// A holder that ended without releasing: its record names a process that no longer runs, so
// the lock is broken at once, however young, without a single wait.
TEST_F(FileLockTest, LockOfAnEndedHolderIsBrokenAtOnce) {
  if (platform::boot_id().empty()) GTEST_SKIP() << "this system names no boot, so no lock record can be checked";
  const pid_t child = orv::testing::spawn([&] {
    auto held = acquire_lock(lock);
    if (!held) return 1;
    ::_exit(0);  // no release: the lock stays behind
  });
  ASSERT_EQ(orv::testing::wait_child(child), 0);
  ASSERT_TRUE(fs::exists(lock));
  auto taken = acquire_lock(lock, {.max_wait = 60s});
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(taken->waits(), 0);
  EXPECT_EQ(taken->broken(), 1);
}

TEST_F(FileLockTest, LocksThatCannotBeCheckedAreJudgedByAge) {
  const pid_t ended = orv::testing::ended_pid();
  const struct {
    const char* what;
    std::string text;
    std::chrono::seconds age;
    bool broken;
  } cases[] = {
      {"empty, old", "", 60s, true},
      {"bare pid, old", "4242", 6s, true},
      {"another machine, old (by a clock that need not be this one's)", lock_record_for(ended, 1, "other-boot", "t"),
       60s, false},
      {"empty, young", "", 0s, false},
      {"bare pid of an ended process, young", std::to_string(ended), 1s, false},
      {"another machine, young", lock_record_for(ended, 1, "other-boot", "t"), 2s, false},
      {"dated in the future", "", -60s, false},
  };
  for (const auto& c : cases) {
    leave_lock(c.text, c.age);
    auto taken = acquire_lock(lock, {.max_wait = 150ms});
    EXPECT_EQ(taken.ok(), c.broken) << c.what;
    if (taken) {
      EXPECT_EQ(taken->broken(), 1) << c.what;
      EXPECT_EQ(taken->waits(), 0) << c.what;
    } else {
      EXPECT_EQ(lock_text(), c.text) << c.what;
      EXPECT_EQ(taken.error().rfind("workspace.json.lock ", 0), 0u) << taken.error();
      EXPECT_EQ(taken.error().find("process 0"), std::string::npos) << taken.error();
    }
    std::error_code ec;
    fs::remove(lock, ec);
  }
}

// A running holder is never broken, however old its lock: the waiter waits while it works and
// takes the lock when it is released, or gives up with an error once its wait is over.
TEST_F(FileLockTest, RunningHolderIsWaitedForAndNeverBroken) {
  int to_child[2], from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  const pid_t holder = orv::testing::spawn([&] {
    auto held = acquire_lock(lock);
    char c = held ? 'y' : 'n';
    (void)!::write(from_child[1], &c, 1);
    (void)!::read(to_child[0], &c, 1);  // hold until told
    const bool ours = held && held->release();
    return ours ? 0 : 1;
  });
  char c = 0;
  ASSERT_EQ(::read(from_child[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // Old enough for the age rule, but its holder runs.
  const auto old = std::chrono::system_clock::now() - 60s;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(old.time_since_epoch()).count();
  const struct timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), times, 0), 0);

  auto refused = acquire_lock(lock, {.max_wait = 200ms});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("held by process " + std::to_string(holder)), std::string::npos) << refused.error();

  // Now wait generously and let the holder go once the waiter has met the lock.
  const pid_t waiter = orv::testing::spawn([&] {
    auto taken = acquire_lock(lock, {.max_wait = 60s});
    return taken && taken->broken() == 0 ? 0 : 1;
  });
  // The waiter's staged record beside the lock shows that it is waiting.
  ASSERT_TRUE(orv::testing::eventually([&] {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename().string().rfind("workspace.json.lock.tmp." + std::to_string(waiter), 0) == 0) return true;
    }
    return false;
  }));
  std::this_thread::sleep_for(50ms);  // let it meet the lock a few times; nothing is timed
  c = 'x';
  ASSERT_EQ(::write(to_child[1], &c, 1), 1);
  EXPECT_EQ(orv::testing::wait_child(holder), 0);  // it still owned its lock when it released it
  EXPECT_EQ(orv::testing::wait_child(waiter), 0);
}

TEST_F(FileLockTest, OnlyAnExistingLockIsBusy) {
  dir.write("not-a-folder", "");
  auto taken = acquire_lock(dir.path() / "not-a-folder" / "workspace.json.lock", {.max_wait = 60s});
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().find("could not create workspace.json.lock"), std::string::npos) << taken.error();
  // It failed on the first try: a minute's wait would have shown as a time-out text instead.
  EXPECT_EQ(taken.error().find("held by"), std::string::npos);
}

TEST_F(FileLockTest, ReleaseLeavesALockThatIsNoLongerOurs) {
  auto held = acquire_lock(lock);
  ASSERT_TRUE(held);
  // Someone broke it and took a lock of their own.
  fs::remove(lock);
  dir.write("workspace.json.lock", lock_record_for(1, 0, "other-boot", "theirs"));
  EXPECT_FALSE(held->still_ours());
  EXPECT_FALSE(held->release());
  EXPECT_EQ(lock_text(), lock_record_for(1, 0, "other-boot", "theirs"));
}

TEST(ProcessRunning, TellsRunningFromEnded) {
  EXPECT_TRUE(process_running(::getpid()));
  EXPECT_TRUE(process_running(::getpid(), process_start_ticks(::getpid())));
  EXPECT_FALSE(process_running(::getpid(), process_start_ticks(::getpid()) + 1));
  EXPECT_FALSE(process_running(orv::testing::ended_pid()));
  EXPECT_FALSE(process_running(0));
  // A child that ended but was not yet reaped has ended all the same.
  const pid_t zombie = orv::testing::spawn([] { return 0; });
  ASSERT_TRUE(orv::testing::eventually([&] { return !process_running(zombie); }));
  orv::testing::wait_child(zombie);
}

}  // namespace
}  // namespace orv::platform

namespace orv::platform {
namespace {

// A folder, a FIFO or another special file at the lock's name (or its guard's) can never be taken
// over: the lock fails at once, and says why.
TEST_F(FileLockTest, ALockThatIsNotARegularFileFailsAtOnceWithAReason) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* name;
  } cases[] = {
      {"a folder with a file in it", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "workspace.json.lock"},
      {"an empty folder", [](const fs::path& p) { fs::create_directories(p); }, "workspace.json.lock"},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "workspace.json.lock"},
      {"a FIFO as the guard", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "workspace.json.lock.guard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path at = dir.path() / c.name;
    fs::remove_all(at);  // the guard of an earlier case
    c.make(at);
    // Someone else holds a plain lock too, when the guard is the odd one: the guard is needed.
    if (std::string(c.name) != "workspace.json.lock") dir.write("workspace.json.lock", "");
    // A try that waited for the special file to go would hold the test for the hour.
    auto taken = acquire_lock(lock, {.max_wait = 1h});
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), std::string(c.name) +
                                 " is not a regular file (a folder or another special file stands at its name), so "
                                 "the lock cannot be taken until it is removed");
    EXPECT_TRUE(fs::exists(at));
    fs::remove_all(at);
    std::error_code ec;
    fs::remove(lock, ec);
  }
}

// The record carries the time it was published, after any wait: a lock taken after a long wait
// is as young as it is.
TEST_F(FileLockTest, TheRecordCarriesTheTimeItWasPublished) {
  leave_lock("", 0s);  // a junk lock that is taken over once it stood unchanged 300 ms
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  const auto before_on_files = fs::file_time_type::clock::now();
  auto taken = acquire_lock(lock, {.max_wait = 30s, .stale_after = 300ms});
  ASSERT_TRUE(taken) << taken.error();
  const std::string text = lock_text();
  const std::int64_t published = std::stoll(text.substr(text.rfind(' ') + 1));
  EXPECT_GE(published, before + 300) << text;
  // Its modification time is that of the publishing too, not of the wait's start (file times
  // run up to a tick of the system's coarse clock behind, hence the 50 ms).
  EXPECT_GE(fs::last_write_time(lock), before_on_files + 250ms);
}
}  // namespace
}  // namespace orv::platform
