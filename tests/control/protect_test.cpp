// Secrets at rest: sealed with a per-user key kept outside the data folder.
#include "platform/protect.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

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

TEST(Protect, FailsWithoutAPlaceForTheKey) {
  testing::TempFolder home;
  home.write("file", "x");
  auto sealed = protect("secret", home.path() / "file" / "orvelant");
  ASSERT_FALSE(sealed);
  EXPECT_NE(sealed.error().find("could not be protected"), std::string::npos) << sealed.error();
}

}  // namespace
}  // namespace orv::platform
