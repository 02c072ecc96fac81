#include "store/merge.hpp"

#include <gtest/gtest.h>

#include "store/note_id.hpp"

namespace orv {
namespace {

Workspace with_installed(std::vector<Install> installed) {
  Workspace w;
  w.installed = std::move(installed);
  return w;
}

std::vector<std::string> ids(const std::vector<Install>& list) {
  std::vector<std::string> out;
  for (const auto& i : list) out.push_back(i.skillId);
  return out;
}

Note note(std::string id, std::int64_t updated, std::string body = "") {
  return Note{std::move(id), "T", std::move(body), {}, false, "workspace", 1, updated};
}

TEST(Merge, InstalledCells) {
  const struct {
    const char* what;
    std::vector<Install> base, disk, mine;
    std::vector<std::string> want;
    bool changed;
  } cases[] = {
      {"mine removes A", {{"A", 1}}, {{"A", 1}}, {}, {}, false},
      {"disk removes A", {{"A", 1}}, {}, {{"A", 1}}, {}, true},
      {"both add", {}, {{"B", 1}}, {{"C", 1}}, {"B", "C"}, true},
      {"same addition", {}, {{"B", 200}}, {{"B", 100}}, {"B"}, false},
      {"mine out of order", {}, {{"B", 1}}, {{"C", 1}, {"B", 1}}, {"B", "C"}, true},
  };
  for (const auto& c : cases) {
    auto r = merge_workspaces(with_installed(c.base), with_installed(c.disk), with_installed(c.mine));
    EXPECT_EQ(ids(r.merged.installed), c.want) << c.what;
    EXPECT_EQ(r.changed, c.changed) << c.what;
  }
  auto r = merge_workspaces(with_installed({}), with_installed({{"B", 200}}), with_installed({{"B", 100}}));
  EXPECT_EQ(r.merged.installed[0].installedAt, 100);
}

TEST(Merge, RunsComeBackFromDisk) {
  Workspace base, disk, mine;
  disk.runs = {orv::Run{"r1", "a", "A", "", "success", 1, {}, {}, 10, "workspace"},
               orv::Run{"r2", "a", "A", "", "success", 1, {}, {}, 30, "workspace"}};
  mine.runs = {orv::Run{"r3", "a", "A", "", "success", 1, {}, {}, 20, "workspace"}};
  auto r = merge_workspaces(base, disk, mine);
  ASSERT_EQ(r.merged.runs.size(), 3u);
  EXPECT_EQ(r.merged.runs[0].id, "r2");
  EXPECT_EQ(r.merged.runs[1].id, "r3");
  EXPECT_TRUE(r.changed);
}

TEST(Merge, Notes) {
  Workspace base, disk, mine;
  base.notes = {note("n", 100), note("gone", 100)};
  disk.notes = {note("n", 300), note("gone", 200)};
  mine.notes = {note("n", 200)};
  auto r = merge_workspaces(base, disk, mine);
  ASSERT_EQ(r.merged.notes.size(), 1u);  // removed in mine, edited on disk: removed
  EXPECT_EQ(r.merged.notes[0].updatedAt, 300);
  EXPECT_TRUE(r.changed);

  disk.notes = {note("n", 200, "disk")};
  mine.notes = {note("n", 200, "mine")};
  r = merge_workspaces(base, disk, mine);
  EXPECT_EQ(r.merged.notes[0].body, "mine");
}

TEST(Merge, NotesMadeAtTheSameMomentByTwoWritersAreBothKept) {
  Workspace base, disk, mine;
  const std::string id = make_note_id(1'700'000'000'000);
  disk.notes = {Note{id, "Theirs", "", {}, false, "workspace", 1'700'000'000'000, 1'700'000'000'000}};
  mine.notes = {Note{id, "Mine", "", {}, false, "workspace", 1'700'000'000'000, 1'700'000'000'000}};
  auto r = merge_workspaces(base, disk, mine);
  ASSERT_EQ(r.merged.notes.size(), 2u);
  EXPECT_TRUE(r.changed);
  const Note* theirs = nullptr;
  const Note* own = nullptr;
  for (const auto& n : r.merged.notes) (n.title == "Theirs" ? theirs : own) = &n;
  ASSERT_TRUE(theirs && own);
  EXPECT_EQ(theirs->id, id);
  EXPECT_EQ(own->id, make_note_id(1'700'000'000'001));
  // The same note on both sides is kept once.
  mine.notes = disk.notes;
  EXPECT_EQ(merge_workspaces(base, disk, mine).merged.notes.size(), 1u);
}

TEST(Merge, CountersTimesAndPacks) {
  const struct {
    std::uint64_t base, mine, disk, want;
  } calls[] = {{10, 12, 15, 17}, {10, 8, 15, 15}, {10, 12, UINT64_MAX, UINT64_MAX}};
  for (const auto& c : calls) {
    Workspace b, d, m;
    b.mcpCalls = c.base, m.mcpCalls = c.mine, d.mcpCalls = c.disk;
    auto r = merge_workspaces(b, d, m);
    EXPECT_EQ(r.merged.mcpCalls, c.want);
    EXPECT_FALSE(r.changed);
  }
  Workspace b, d, m;
  d.mcpCallTimes = {1, 2, 3};
  m.mcpCallTimes = {3, 4};
  EXPECT_EQ(merge_workspaces(b, d, m).merged.mcpCallTimes, (std::vector<std::int64_t>{1, 2, 3, 4}));
  d.mcpCallTimes.clear();
  m.mcpCallTimes.clear();
  for (int i = 0; i < 600; ++i) (i % 2 ? d : m).mcpCallTimes.push_back(i);
  auto times = merge_workspaces(b, d, m).merged.mcpCallTimes;
  ASSERT_EQ(times.size(), 512u);
  EXPECT_EQ(times.front(), 88);
  EXPECT_EQ(times.back(), 599);

  d.lastAgentAt = 5;
  EXPECT_EQ(merge_workspaces(b, d, m).merged.lastAgentAt, 5);
  d.lastAgentAt.reset();
  m.lastAgentAt = 7;
  EXPECT_EQ(merge_workspaces(b, d, m).merged.lastAgentAt, 7);

  b.createdAt = 5, d.createdAt = 3, m.createdAt = 1;
  EXPECT_EQ(merge_workspaces(b, d, m).merged.createdAt, 3);

  d.customPacks = {Pack{"p2", "Zed", "", {}, 170, 0, true}};
  m.customPacks = {Pack{"p1", "Alpha", "", {}, 170, 0, true}};
  auto r = merge_workspaces(b, d, m);
  ASSERT_EQ(r.merged.customPacks.size(), 2u);
  EXPECT_EQ(r.merged.customPacks[0].name, "Alpha");
  EXPECT_FALSE(r.changed);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A note that one side left as the base had it was changed by the other side only, whatever the
// times say: a writer whose clock runs an hour ahead dates its notes an hour ahead, and a hand
// edit keeps the old time. Only a note changed on both sides goes to the later time.
TEST(Merge, ANoteLeftAsTheBaseHadItYieldsToTheOtherSidesChangeWhateverItsTime) {
  constexpr std::int64_t kAhead = 3'600'000;  // an hour, in ms
  const struct {
    const char* what;
    Note base, disk, mine;
    const char* kept;
  } cases[] = {
      {"stored by a clock ahead, edited by me", note("n", 1'000 + kAhead, "skewed"), note("n", 1'000 + kAhead, "skewed"),
       note("n", 2'000, "mine"), "mine"},
      {"edited by a clock ahead, left by me", note("n", 1'000, "old"), note("n", 1'000 + kAhead, "theirs"),
       note("n", 1'000, "old"), "theirs"},
      {"edited by hand at the old time, left by me", note("n", 1'000, "old"), note("n", 1'000, "by hand"),
       note("n", 1'000, "old"), "by hand"},
      {"edited on both sides, theirs later", note("n", 1'000, "old"), note("n", 3'000, "theirs"),
       note("n", 2'000, "mine"), "theirs"},
      {"edited on both sides, mine later", note("n", 1'000, "old"), note("n", 2'000, "theirs"),
       note("n", 3'000, "mine"), "mine"},
  };
  for (const auto& c : cases) {
    Workspace base, disk, mine;
    base.notes = {c.base};
    disk.notes = {c.disk};
    mine.notes = {c.mine};
    const auto r = merge_workspaces(base, disk, mine);
    ASSERT_EQ(r.merged.notes.size(), 1u) << c.what;
    EXPECT_EQ(r.merged.notes[0].body, c.kept) << c.what;
  }
}

}  // namespace
}  // namespace orv
