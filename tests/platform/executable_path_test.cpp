#include "platform/process.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "../support/temp_folder.hpp"

namespace orv::platform {
namespace {

TEST(ExecutablePath, IsTheRunningBinary) {
  auto path = executable_path();
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(std::filesystem::exists(*path));
  EXPECT_TRUE(path->is_absolute());
}

// A binary rebuilt while it runs reads as "… (deleted)"; the snippets and the self-test need the
// path the new binary sits at.
TEST(ExecutablePath, DropsTheDeletedMarkOfAReplacedBinary) {
  orv::testing::TempFolder folder;
  const auto plain = folder.path() / "orvelant-native";
  const auto marked = folder.path() / "orvelant-native (deleted)";
  EXPECT_EQ(strip_deleted_mark(marked), plain);
  std::ofstream(plain) << "rebuilt";
  EXPECT_EQ(strip_deleted_mark(marked), plain);

  // A file that really carries the mark in its name keeps it.
  std::ofstream(marked) << "odd but real";
  EXPECT_EQ(strip_deleted_mark(marked), marked);

  EXPECT_EQ(strip_deleted_mark(plain), plain);
  EXPECT_EQ(strip_deleted_mark(" (deleted)"), " (deleted)");
}

TEST(FindOnPath, TakesTheFirstExecutableMatch) {
  orv::testing::TempFolder folder;
  const auto a = folder.path() / "a";
  const auto b = folder.path() / "b";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  std::ofstream(a / "tool") << "not executable";
  std::ofstream(b / "tool") << "#!/bin/sh\n";
  std::filesystem::permissions(b / "tool", std::filesystem::perms::owner_all);
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (a.string() + ":" + b.string()).c_str(), 1);
  EXPECT_EQ(find_on_path("tool"), b / "tool");
  EXPECT_EQ(find_on_path("missing"), std::nullopt);
  EXPECT_EQ(find_on_path("b/tool"), std::nullopt);  // a name with a slash is a path, not a name
  ::setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace orv::platform
