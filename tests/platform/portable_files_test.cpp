// The file calls' rules that hold on every system, checked wherever the program runs (the POSIX
// modes, processes and special files are in files_test.cpp).
#include "platform/files.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using orv::testing::TempFolder;

TEST(AtomicReplace, FailureLeavesTargetAndRemovesTemporary) {
  TempFolder dir;
  fs::create_directories(dir.path() / "control.json" / "inside");  // a folder cannot be replaced
  EXPECT_FALSE(atomic_replace(dir.path() / "control.json", "x"));
  EXPECT_EQ(dir.names(), std::set<std::string>{"control.json"});
  EXPECT_FALSE(atomic_replace(dir.path() / "missing" / "control.json", "x"));
}

TEST(CreateExclusive, FirstWriterWinsAndLaterOnesLeaveItAlone) {
  TempFolder dir;
  const fs::path path = dir.path() / "token.key";
  auto first = create_exclusive(path, "one", 0600);
  ASSERT_TRUE(first);
  EXPECT_TRUE(*first);
  auto second = create_exclusive(path, "two", 0600);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  EXPECT_EQ(dir.read("token.key"), "one");
  EXPECT_EQ(dir.names(), std::set<std::string>{"token.key"});
  EXPECT_FALSE(create_exclusive(dir.path() / "no" / "such" / "folder", "x"));
}

TEST(KeepCopy, KeepsBytesOnceAndNeverReplaces) {
  TempFolder dir;
  auto kept = keep_copy(dir.path(), "workspace.corrupt-", ".json", "{broken", 1000);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->filename(), "workspace.corrupt-1000.json");
  EXPECT_EQ(dir.read("workspace.corrupt-1000.json"), "{broken");
  // The same bytes a moment later: already kept, no second copy.
  auto again = keep_copy(dir.path(), "workspace.corrupt-", ".json", "{broken", 2000);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *kept);
  EXPECT_FALSE(fs::exists(dir.path() / "workspace.corrupt-2000.json"));
  // Other bytes under a name that is taken: refused, and the taken name keeps what it had.
  fs::create_directories(dir.path() / "workspace.corrupt-3000.json");
  auto refused = keep_copy(dir.path(), "workspace.corrupt-", ".json", "other", 3000);
  EXPECT_FALSE(refused);
  EXPECT_TRUE(fs::is_directory(dir.path() / "workspace.corrupt-3000.json"));
}

TEST(KeepByMoving, MovesWithoutReplacing) {
  TempFolder dir;
  dir.write("workspace.json", "x");
  dir.write("workspace.corrupt-5.json", "older");
  EXPECT_FALSE(keep_by_moving(dir.path() / "workspace.json", dir.path(), "workspace.corrupt-", ".json", 5));
  EXPECT_EQ(dir.read("workspace.corrupt-5.json"), "older");
  auto moved = keep_by_moving(dir.path() / "workspace.json", dir.path(), "workspace.corrupt-", ".json", 6);
  ASSERT_TRUE(moved);
  EXPECT_EQ(dir.read("workspace.corrupt-6.json"), "x");
  EXPECT_FALSE(fs::exists(dir.path() / "workspace.json"));
}

// The file is read in chunks of 256 KiB at the most: texts that end, or differ, on either side of
// a chunk's end.
TEST(FileHolds, ComparesEveryByteAcrossChunks) {
  TempFolder dir;
  const fs::path path = dir.path() / "workspace.json";
  const std::size_t chunk = 1 << 18;
  const std::string big(chunk + 10, 'a');
  struct Case {
    std::string on_disk;
    std::string expected;
    bool same;
  };
  std::string last_differs = big;
  last_differs.back() = 'b';
  std::string at_chunk_end(chunk, 'a');
  std::string chunk_end_differs = at_chunk_end;
  chunk_end_differs[chunk - 1] = 'b';
  const Case cases[] = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {big, big, true},
      {big, last_differs, false},
      {at_chunk_end, at_chunk_end, true},
      {at_chunk_end, chunk_end_differs, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file(path, c.on_disk));
    const auto held = file_holds(path, c.expected);
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ(held->same, c.same) << c.on_disk.size() << " bytes against " << c.expected.size();
    EXPECT_EQ(held->identity, *file_identity(path));
  }
  EXPECT_FALSE(file_holds(dir.path() / "missing.json", ""));
}

}  // namespace
}  // namespace orv::platform
