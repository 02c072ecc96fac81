// Secrets at rest: sealed with a per-user key kept outside the data folder.
#include "platform/protect.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "support/children.hpp"
#include "support/temp_folder.hpp"

namespace orv::platform {
namespace {

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

TEST(Protect, SealsAndOpensWithAKeyOnlyItsOwnerCanRead) {
  testing::TempFolder home;
  const auto keys = home.path() / "config" / "orvelant";
  auto sealed = protect("tok-secret-value", keys);
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_TRUE(is_protected(*sealed));
  EXPECT_EQ(sealed->find("tok-secret-value"), std::string::npos);
  EXPECT_EQ(mode_of(keys), 0700u);
  EXPECT_EQ(mode_of(keys / "token.key"), 0600u);

  auto opened = unprotect(*sealed, keys);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, "tok-secret-value");
  // Sealing twice gives two texts (fresh nonce) that both open.
  auto again = protect("tok-secret-value", keys);
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *sealed);
  EXPECT_EQ(*unprotect(*again, keys), "tok-secret-value");
}

TEST(Protect, RefusesWhatItCannotOpen) {
  testing::TempFolder home;
  const auto mine = home.path() / "mine";
  const auto theirs = home.path() / "theirs";
  auto sealed = protect("secret", mine);
  ASSERT_TRUE(sealed);
  ASSERT_TRUE(protect("other", theirs));

  EXPECT_FALSE(unprotect(*sealed, theirs));                  // another user's key
  EXPECT_FALSE(unprotect(*sealed, home.path() / "nokey"));   // no key at all, and none is made
  EXPECT_FALSE(std::filesystem::exists(home.path() / "nokey"));
  std::string damaged = *sealed;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(unprotect(damaged, mine));
  EXPECT_FALSE(unprotect(std::string(kProtectedPrefix) + "!!!", mine));
  EXPECT_FALSE(unprotect("plain-token", mine));
}

// Four processes that need the key at the same moment: one key wins, all of them use it, and
// nobody ever reads it half written.
TEST(Protect, ProcessesCreatingTheKeyAtOnceShareOneWholeKey) {
  for (int round = 0; round < 40; ++round) {
    testing::TempFolder home(testing::TempFolder::Where::in_memory);
    const auto keys = home.path() / "orvelant";
    testing::StartGate gate;
    std::vector<pid_t> children;
    for (int k = 0; k < 4; ++k) {
      children.push_back(testing::spawn([&, k] {
        gate.wait();
        auto sealed = protect("secret-" + std::to_string(k), keys);
        if (!sealed) return 1;
        home.write("sealed-" + std::to_string(k), *sealed);
        return 0;
      }));
    }
    gate.open();
    for (pid_t p : children) ASSERT_EQ(testing::wait_child(p), 0) << "round " << round;
    EXPECT_EQ(std::filesystem::file_size(keys / "token.key"), 32u);
    EXPECT_EQ(mode_of(keys / "token.key"), 0600u);
    for (int k = 0; k < 4; ++k) {
      auto opened = unprotect(home.read("sealed-" + std::to_string(k)), keys);
      ASSERT_TRUE(opened) << "round " << round << ": " << opened.error();
      EXPECT_EQ(*opened, "secret-" + std::to_string(k));
    }
    for (const auto& e : std::filesystem::directory_iterator(keys)) {
      EXPECT_EQ(e.path().filename(), "token.key") << e.path();
    }
  }
}

// What a process killed while making the key leaves behind never stops a later link: a key file
// an older version created empty, or this version's staged key that never got its name.
TEST(Protect, ACrashWhileMakingTheKeyDoesNotBreakLinking) {
  const std::string leftovers[] = {"token.key", "token.key.tmp." + std::to_string(testing::ended_pid()) + ".0"};
  for (const auto& leftover : leftovers) {
    testing::TempFolder home;
    const auto keys = home.path() / "orvelant";
    std::filesystem::create_directories(keys);
    std::ofstream(keys / leftover, std::ios::binary) << std::string(leftover == "token.key" ? 0 : 7, 'k');
    auto sealed = protect("secret", keys);
    ASSERT_TRUE(sealed) << leftover << ": " << sealed.error();
    EXPECT_EQ(std::filesystem::file_size(keys / "token.key"), 32u);
    auto opened = unprotect(*sealed, keys);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, "secret");
  }
}

TEST(Protect, FailsWithoutAPlaceForTheKey) {
  testing::TempFolder home;
  home.write("file", "x");
  auto sealed = protect("secret", home.path() / "file" / "orvelant");
  ASSERT_FALSE(sealed);
  EXPECT_NE(sealed.error().find("could not be protected"), std::string::npos) << sealed.error();
}

}  // namespace
}  // namespace orv::platform
