#include "platform/process.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "../store/temp_folder.hpp"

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

}  // namespace
}  // namespace orv::platform
