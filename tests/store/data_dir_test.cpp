/*
 * Checks which folder the environment variables select for the data, when a workspace file from
 * the older folder is copied into it, and how long a store may wait for its lock. The folder cases
 * share a fixture that empties the variables and gives each test its own temporary root, so a case
 * sets just what it needs and then calls resolve_data_dir. That call can copy files as well as
 * return a path, which is why several tests look at the disk afterwards.
 */
#include "store/data_dir.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Runs each case with a clean set of the variables that decide the folder.
class DataDirTest : public ::testing::Test {
 protected:
  static constexpr const char* kVars[] = {"ORVELANT_HOME", "WENDIMOOR_HOME", "APPDATA", "XDG_DATA_HOME", "HOME"};

  // The old values are kept before each variable is unset, so the machine's own settings can't
  // decide a result. The process id in the folder name keeps test programs running side by side
  // apart, and the first remove_all clears what an ended run with the same id left.
  void SetUp() override {
    for (const char* v : kVars) {
      if (auto old = platform::get_env(v)) saved_.emplace_back(v, *old);
      platform::set_env(v, std::nullopt);
    }
    root_ = fs::temp_directory_path() / ("orv-datadir-" + std::to_string(platform::current_pid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // Unsetting comes first because saved_ holds just the variables that had a value; one that
    // only the test set would otherwise leak into the next case.
    for (const char* v : kVars) platform::set_env(v, std::nullopt);
    for (const auto& [k, v] : saved_) platform::set_env(k.c_str(), v);
    fs::remove_all(root_);
  }
  void set(const char* name, const std::string& value) { platform::set_env(name, value); }

  fs::path root_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Earlier variables stay set, so each step shows that the new one outranks those before it. The
// two HOME-style overrides are used as they are, while the other folders get a subfolder appended.
TEST_F(DataDirTest, ResolutionOrder) {
  set("HOME", "/home/u");
  EXPECT_EQ(resolve_data_dir(), fs::path("/home/u/.local/share/Orvelant"));
  set("XDG_DATA_HOME", "/xdg");
  EXPECT_EQ(resolve_data_dir(), fs::path("/xdg/Orvelant"));
  set("APPDATA", "/appdata/");
  EXPECT_EQ(resolve_data_dir(), fs::path("/appdata/Orvelant"));
  set("WENDIMOOR_HOME", "/old");
  EXPECT_EQ(resolve_data_dir(), fs::path("/old"));
  set("ORVELANT_HOME", "/new");
  EXPECT_EQ(resolve_data_dir(), fs::path("/new"));
}

TEST_F(DataDirTest, EmptyValues) {
  // An empty ORVELANT_HOME falls through to its fallback; an empty APPDATA still counts.
  set("ORVELANT_HOME", "");
  set("WENDIMOOR_HOME", "/old");
  EXPECT_EQ(resolve_data_dir(), fs::path("/old"));
  // Must go before the APPDATA step, or "/old" would still be the answer.
  platform::set_env("WENDIMOOR_HOME", std::nullopt);
  set("APPDATA", "");
  set("HOME", "/home/u");
  // An empty path joined with the folder name is just the name, and HOME is not reached.
  EXPECT_EQ(resolve_data_dir(), fs::path("Orvelant"));
}

TEST_F(DataDirTest, NothingSetIsRelativeToTheWorkingFolder) {
  EXPECT_EQ(resolve_data_dir(), fs::path("./.local/share/Orvelant"));
}

TEST_F(DataDirTest, InvalidUtf8CountsAsUnset) {
  set("ORVELANT_HOME", "/bad\xFF");
  set("XDG_DATA_HOME", "/x\xFE");
  set("HOME", "/home/u");
  EXPECT_EQ(resolve_data_dir(), fs::path("/home/u/.local/share/Orvelant"));
  // The first name holds invalid UTF-8 and the second is unset, so neither gives a value.
  EXPECT_FALSE(env_var("ORVELANT_HOME", "WENDIMOOR_HOME"));
}

TEST_F(DataDirTest, CopiesTheLegacyWorkspaceOnce) {
  fs::create_directories(root_ / "Wendimoor");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // copy is made.
  std::ofstream(root_ / "Wendimoor" / "workspace.json") << "{\"legacy\": 1}";
  set("APPDATA", root_.string());
  const fs::path folder = resolve_data_dir();
  ASSERT_EQ(folder, root_ / "Orvelant");
  std::ifstream in(folder / "workspace.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "{\"legacy\": 1}");
  // A folder that has a workspace file keeps it.
  std::ofstream(folder / "workspace.json") << "mine";
  resolve_data_dir();
  std::ifstream again(folder / "workspace.json");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), "mine");
  // The older file is copied, not moved.
  EXPECT_TRUE(fs::exists(root_ / "Wendimoor" / "workspace.json"));
}

// The name needs UTF-8 sequences of two, three and four bytes.
TEST_F(DataDirTest, FolderNamesBeyondAsciiReachTheFiles) {
  // A user name in another script, with a character beyond the basic plane.
  const fs::path appdata = root_ / platform::utf8_path("Zo\u00eb \u5c71\u7530 \U0001F431");
  fs::create_directories(appdata / "Wendimoor");
  ASSERT_TRUE(platform::write_file(appdata / "Wendimoor" / "workspace.json", "{}"));
  set("APPDATA", appdata.string());
  const fs::path folder = resolve_data_dir();
  EXPECT_EQ(folder, appdata / "Orvelant");
  auto copied = platform::read_file(folder / "workspace.json");
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(*copied, "{}");
}

TEST_F(DataDirTest, NoLegacyFileCreatesNothing) {
  set("APPDATA", root_.string());
  resolve_data_dir();
  // Resolving a path does not create the folder when there is nothing to copy.
  EXPECT_FALSE(fs::exists(root_ / "Orvelant"));
}

TEST_F(DataDirTest, OrvelantHomeNeverCopies) {
  fs::create_directories(root_ / "Wendimoor");
  std::ofstream(root_ / "Wendimoor" / "workspace.json") << "{}";
  set("ORVELANT_HOME", (root_ / "Orvelant").string());
  EXPECT_EQ(resolve_data_dir(), root_ / "Orvelant");
  EXPECT_FALSE(fs::exists(root_ / "Orvelant"));
}

// A call's lock wait reaches its deadline: what is left is rounded up to the next millisecond, and
// stays within the store's wait and above nothing.
TEST(LockWaitNow, RoundsWhatIsLeftUpWithinTheStoresWait) {
  using std::chrono::milliseconds;
  WorkspaceStore store;
  store.lock_wait = milliseconds(600);
  EXPECT_EQ(store.lock_wait_now(), milliseconds(600));  // outside a call
  // With a 600 ms limit these give 600, 101 (100.5 rounded up), 600 (the hour is cut) and 0
  // (already past).
  const std::chrono::nanoseconds aheads[] = {milliseconds(600), std::chrono::microseconds(100'500),
                                             std::chrono::hours(1), -milliseconds(5)};
  // The upper bound repeats the lock_wait set above; change both together.
  const auto within = [](std::chrono::nanoseconds d) {
    return std::clamp(std::chrono::ceil<milliseconds>(d), milliseconds(0), milliseconds(600));
  };
  for (const auto ahead : aheads) {
    const auto before = std::chrono::steady_clock::now();
    store.lock_deadline = before + ahead;
    const auto left = store.lock_wait_now();
    // The store reads the clock somewhere between the two readings here, so its answer lies
    // between two bounds. With 100.5 ms ahead and 2 ms elapsed, anything from 99 to 101 passes,
    // which keeps a slow machine from failing the test.
    const auto elapsed = std::chrono::steady_clock::now() - before;
    EXPECT_GE(left, within(ahead - elapsed)) << ahead.count() << " ns ahead";
    EXPECT_LE(left, within(ahead)) << ahead.count() << " ns ahead";
  }
}

}  // namespace
}  // namespace orv
