// The lock rules that do not depend on the holder's process, checked wherever the program runs.
#include "platform/file_lock.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orv::testing::TempFolder;

class PortableFileLockTest : public ::testing::Test {
 protected:
  TempFolder dir;
  fs::path lock = dir.path() / "workspace.json.lock";

  // A lock file with this text, last written `age` ago (negative: in the future).
  void leave_lock(const std::string& text, std::chrono::seconds age) {
    dir.write("workspace.json.lock", text);
    fs::last_write_time(lock, fs::file_time_type::clock::now() - age);
  }
};

TEST_F(PortableFileLockTest, ALockWithoutACheckableHolderIsJudgedByItsAgeOrByHowLongItStoodUnchanged) {
  const struct {
    const char* what;
    std::string text;
    std::chrono::seconds age;
    LockOptions options;
    bool taken;
    bool waited;
  } cases[] = {
      {"empty, old", "", 60s, {.max_wait = 150ms, .stale_after = 5s}, true, false},
      // Another machine's clock need not agree with this one's: a lock of another boot that looks a
      // minute (or a day) old may have been published a moment ago. It is taken over only once it
      // has stood unchanged for the stale time.
      {"another machine, old", lock_record_for(4242, 1, "other-boot", "t"), 60s, {.max_wait = 150ms, .stale_after = 5s},
       false, true},
      {"another machine, a day old", lock_record_for(4242, 1, "other-boot", "t"), 86400s,
       {.max_wait = 150ms, .stale_after = 5s}, false, true},
      {"another machine, old, standing unchanged", lock_record_for(4242, 1, "other-boot", "t"), 60s,
       {.max_wait = 20s, .stale_after = 300ms}, true, true},
      {"empty, young", "", 0s, {.max_wait = 150ms, .stale_after = 60s}, false, true},
      // Its date says nothing; having stood unchanged for the stale time says it is abandoned.
      {"dated in the future", "", -3600s, {.max_wait = 20s, .stale_after = 300ms}, true, true},
      {"another machine, dated in the future", lock_record_for(4242, 1, "other-boot", "t"), -3600s,
       {.max_wait = 20s, .stale_after = 300ms}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    leave_lock(c.text, c.age);
    auto taken = acquire_lock(lock, c.options);
    ASSERT_EQ(taken.ok(), c.taken) << (taken ? std::string() : taken.error());
    if (taken) {
      EXPECT_EQ(taken->broken(), 1);
      EXPECT_EQ(taken->waits() > 0, c.waited);
      EXPECT_TRUE(taken->release());
    } else {
      EXPECT_EQ(dir.read("workspace.json.lock"), c.text);
    }
    std::error_code ec;
    fs::remove(lock, ec);
  }
}

TEST_F(PortableFileLockTest, AFutureDatedLockThatKeepsChangingIsNotTakenOver) {
  leave_lock("0", -3600s);
  std::atomic<bool> done{false};
  // Each new text arrives already dated ahead (written beside, dated, then moved over the lock), so
  // the waiter never sees one dated now between the write and the dating.
  std::thread writer([&] {
    const fs::path staged = dir.path() / "next.lock";
    for (int i = 1; !done; ++i) {
      dir.write("next.lock", std::to_string(i));
      fs::last_write_time(staged, fs::file_time_type::clock::now() + 3600s);
      std::error_code ec;
      // A waiter that has the lock open may keep it from being replaced for a moment.
      while (!done) {
        fs::rename(staged, lock, ec);
        if (!ec) break;
        std::this_thread::sleep_for(2ms);
      }
      std::this_thread::sleep_for(30ms);
    }
  });
  auto taken = acquire_lock(lock, {.max_wait = 1500ms, .stale_after = 400ms});
  done = true;
  writer.join();
  ASSERT_FALSE(taken.ok());
  EXPECT_NE(taken.error().find("in the future"), std::string::npos) << taken.error();
}

}  // namespace
}  // namespace orv::platform
