#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "support/children.hpp"
#include "support/temp_folder.hpp"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using orv::testing::TempFolder;

TEST(TemporaryName, IsTheWritersOwnAndNeverRepeats) {
  const fs::path target = "/data/workspace.json";
  const auto a = temporary_name(target).filename().string();
  const auto b = temporary_name(target).filename().string();
  const std::string own = "workspace.json.tmp." + std::to_string(::getpid()) + ".";
  EXPECT_EQ(a.rfind(own, 0), 0u) << a;
  EXPECT_NE(a, b);
}

TEST(AtomicReplace, WritesWholeFileAndLeavesNoTemporary) {
  TempFolder dir;
  const fs::path target = dir.path() / "control.json";
  ASSERT_TRUE(atomic_replace(target, "first", 0600));
  ASSERT_TRUE(atomic_replace(target, "second"));
  EXPECT_EQ(dir.read("control.json"), "second");
  EXPECT_EQ(dir.names(), std::set<std::string>{"control.json"});

  ASSERT_TRUE(atomic_replace(dir.path() / "secret", "s", 0600));
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "secret").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ReplaceKeepingMode, KeepsTheOldBitsAndGivesTheVersionItWrote) {
  TempFolder dir;
  const fs::path target = dir.path() / "workspace.json";
  auto mode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(target.c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  const mode_t mask = ::umask(022);
  ::umask(mask);
  auto made = replace_keeping_mode(target, "new");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(mode(), 0644u & ~mask);
  for (const unsigned bits : {0444u, 0600u, 0640u, 0755u}) {
    ASSERT_EQ(::chmod(target.c_str(), bits), 0);
    auto written = replace_keeping_mode(target, "text " + std::to_string(bits));
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(mode(), bits);
    EXPECT_EQ(dir.read("workspace.json"), "text " + std::to_string(bits));
    EXPECT_EQ(*written, *file_version(target));
  }
  EXPECT_EQ(dir.names(), std::set<std::string>{"workspace.json"});
}

// Four writers replace one file while a reader watches it: no write fails for want of a
// temporary file another writer took, and the reader only ever sees one writer's whole text.
TEST(AtomicReplace, ConcurrentWritersAndReaderSeeOnlyWholeFiles) {
  TempFolder dir;
  const fs::path target = dir.path() / "control.json";
  auto text_of = [](int k) { return std::string(200'000, static_cast<char>('a' + k)); };
  ASSERT_TRUE(atomic_replace(target, text_of(0)));
  orv::testing::StartGate gate;
  std::vector<pid_t> writers;
  for (int k = 0; k < 4; ++k) {
    writers.push_back(orv::testing::spawn([&, k] {
      gate.wait();
      for (int i = 0; i < 40; ++i) {
        if (!atomic_replace(target, text_of(k))) return 1;
      }
      return 0;
    }));
  }
  const pid_t reader = orv::testing::spawn([&] {
    gate.wait();
    for (int i = 0; i < 200; ++i) {
      auto text = read_file(target);
      if (!text) return 2;
      if (text->size() != 200'000 || text->find_first_not_of(text->front()) != std::string::npos) return 3;
    }
    return 0;
  });
  gate.open();
  for (pid_t p : writers) EXPECT_EQ(orv::testing::wait_child(p), 0);
  EXPECT_EQ(orv::testing::wait_child(reader), 0);
  EXPECT_EQ(dir.names(), std::set<std::string>{"control.json"});
}

TEST(FileIdentity, TellsEveryKindOfChangeApart) {
  TempFolder dir;
  const fs::path target = dir.path() / "workspace.json";
  EXPECT_FALSE(file_identity(target));
  ASSERT_TRUE(atomic_replace(target, "aaaa"));
  const auto read = read_file_identified(target);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bytes, "aaaa");
  ASSERT_EQ(file_identity(target), read->identity);

  // Replaced by another file of the same length, with the same time stamp: a new inode.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
  const auto before_replace = file_identity(target);
  ASSERT_TRUE(atomic_replace(target, "bbbb"));
  ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
  const auto replaced = file_identity(target);
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced, before_replace);
  EXPECT_EQ(replaced->size, 4);

  // Rewritten in place with the same length, a nanosecond later.
  ASSERT_TRUE(write_file(target, "cccc"));
  const struct timespec later[2] = {{0, UTIME_OMIT}, {1700000000, 6}};
  ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), later, 0), 0);
  const auto in_place = file_identity(target);
  EXPECT_EQ(in_place->inode, replaced->inode);
  EXPECT_NE(in_place, replaced);
}

TEST(OrphanTemporaries, OnlyThoseOfEndedProcessesGo) {
  TempFolder dir;
  const pid_t ended = orv::testing::ended_pid();
  const std::string dead = "workspace.json.tmp." + std::to_string(ended) + ".0";
  const std::string mine = "workspace.json.tmp." + std::to_string(::getpid()) + ".7";
  const std::string running = "workspace.json.tmp." + std::to_string(::getppid()) + ".1";
  for (const auto& n : {dead, mine, running, std::string("workspace.json.tmp"), std::string("control.json.tmp.1.1")}) {
    dir.write(n, "partial");
  }
  remove_orphan_temporaries(dir.path() / "workspace.json");
  EXPECT_EQ(dir.names(),
            (std::set<std::string>{mine, running, "workspace.json.tmp", "control.json.tmp.1.1"}));
}

}  // namespace
}  // namespace orv::platform

namespace orv::platform {
namespace {

// A FIFO (or a device, or a socket) at a data file's name blocks nothing: every open of a data
// file answers at once with the file's name in the error. Nobody ever opens the FIFO's other end,
// so an open or a read that waited would hang the test.
TEST(SpecialFiles, AFifoAtADataFilesNameAnswersAtOnce) {
  TempFolder dir;
  const fs::path fifo = dir.path() / "workspace.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string expected = "workspace.json is not a regular file";
  EXPECT_EQ(read_file(fifo).error(), expected);
  EXPECT_EQ(read_file_identified(fifo).error(), expected);
  EXPECT_EQ(file_version(fifo).error(), expected);
  EXPECT_EQ(file_holds(fifo, "x").error(), expected);
  EXPECT_EQ(write_file(fifo, "x").error(), expected);
  EXPECT_EQ(append_file(fifo, "x").error(), expected);
  EXPECT_FALSE(open_for_reading(fifo));
  EXPECT_FALSE(open_for_appending(fifo));
  EXPECT_FALSE(open_for_rewriting(fifo));
  EXPECT_FALSE(ExclusiveFileLock(fifo).ok());
  EXPECT_TRUE(is_special_file(fifo));
  EXPECT_FALSE(is_special_file(dir.path() / "missing"));
  // The FIFO is still there, untouched.
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A folder keeps the system's own error text.
TEST(SpecialFiles, AFolderKeepsTheSystemsError) {
  TempFolder dir;
  fs::create_directory(dir.path() / "control.json");
  EXPECT_EQ(read_file(dir.path() / "control.json").error(), os_error_text(EISDIR));
}

// The exclusive lock waits for another holder only as long as it was told to.
TEST(ExclusiveLock, ABoundedWaitEnds) {
  TempFolder dir;
  const fs::path guard = dir.path() / "workspace.json.lock.guard";
  int to_child[2], from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  const pid_t holder = orv::testing::spawn([&] {
    ExclusiveFileLock held(guard);
    char c = held.ok() ? 'y' : 'n';
    (void)!::write(from_child[1], &c, 1);
    (void)!::read(to_child[0], &c, 1);
    return 0;
  });
  char c = 0;
  ASSERT_EQ(::read(from_child[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_FALSE(ExclusiveFileLock(guard, std::chrono::milliseconds(50)).ok());
  ASSERT_EQ(::write(to_child[1], &c, 1), 1);
  EXPECT_EQ(orv::testing::wait_child(holder), 0);
  EXPECT_TRUE(ExclusiveFileLock(guard, std::chrono::milliseconds(5'000)).ok());
}

// The file system's clock is read from a file it stamps now, which is gone at once.
TEST(FileSystemClock, IsTheTimeOfAFreshFileAndLeavesNothing) {
  TempFolder dir;
  const auto before = std::chrono::system_clock::now() - std::chrono::seconds(1);
  auto now = file_system_now_ns(dir.path() / "workspace.json");
  ASSERT_TRUE(now) << now.error();
  EXPECT_GT(*now, std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count());
  EXPECT_TRUE(dir.names().empty());
  EXPECT_FALSE(file_system_now_ns(dir.path() / "missing" / "workspace.json"));
}

}  // namespace
}  // namespace orv::platform
