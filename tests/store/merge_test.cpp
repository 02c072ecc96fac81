/*
 * Checks the three-way merge that joins the workspace on disk with the one in memory, using the
 * base both started from to tell a change from a value left alone. Tests fill base, disk and mine,
 * call merge_workspaces and look at the merged workspace and at its changed and restored flags.
 * Lists such as installs, notes and packs are matched by id, while counters and times have rules
 * of their own. The last test covers a disk copy that went back to an older state, where a missing
 * item no longer means a removal.
 */
#include "store/merge.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "store/note_id.hpp"

namespace orv {
namespace {

// Leaves the other fields at their defaults, so base, disk and mine differ in installs alone.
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

// Title and creation time are fixed, so notes made here differ only by id, update time and body.
Note note(std::string id, std::int64_t updated, std::string body = "") {
  return Note{std::move(id), "T", std::move(body), {}, false, "workspace", 1, updated};
}

// The flag tells whether the merged installs differ from mine: a removal made in mine leaves it
// false, the same removal on disk sets it. Order counts too, since C, B in mine comes back as B, C
// and sets it.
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
  // Here 100 is both mine and the earlier time, so this case does not tell those two rules apart.
  EXPECT_EQ(r.merged.installed[0].installedAt, 100);
}

TEST(Merge, RunsComeBackFromDisk) {
  // The base is empty, so runs on either side count as additions. The result is ordered newest
  // first: 30 from disk, 20 from mine, then 10 from disk.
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
  // Both sides changed this note since the base at 100, so the later time wins, 300 over 200.
  EXPECT_EQ(r.merged.notes[0].updatedAt, 300);
  EXPECT_TRUE(r.changed);

  disk.notes = {note("n", 200, "disk")};
  mine.notes = {note("n", 200, "mine")};
  r = merge_workspaces(base, disk, mine);
  // Equal times on two different edits go to mine.
  EXPECT_EQ(r.merged.notes[0].body, "mine");
}

TEST(Merge, NotesMadeAtTheSameMomentByTwoWritersAreBothKept) {
  Workspace base, disk, mine;
  // Both writers derive the id from the same millisecond, so two unrelated notes share it. An id
  // that the base lacks is therefore not enough to treat them as one note.
  const std::string id = make_note_id(1'700'000'000'000);
  disk.notes = {Note{id, "Theirs", "", {}, false, "workspace", 1'700'000'000'000, 1'700'000'000'000}};
  mine.notes = {Note{id, "Mine", "", {}, false, "workspace", 1'700'000'000'000, 1'700'000'000'000}};
  auto r = merge_workspaces(base, disk, mine);
  ASSERT_EQ(r.merged.notes.size(), 2u);
  EXPECT_TRUE(r.changed);
  const Note* theirs = nullptr;
  const Note* own = nullptr;
  // These pointers refer into r.merged.notes, so r must stay unchanged while they are in use.
  for (const auto& n : r.merged.notes) (n.title == "Theirs" ? theirs : own) = &n;
  ASSERT_TRUE(theirs && own);
  EXPECT_EQ(theirs->id, id);
  // The disk's note keeps its id, as others may already refer to it, and mine moves to the id of
  // the next millisecond.
  EXPECT_EQ(own->id, make_note_id(1'700'000'000'001));
  // The same note on both sides is kept once.
  mine.notes = disk.notes;
  EXPECT_EQ(merge_workspaces(base, disk, mine).merged.notes.size(), 1u);
}

TEST(Merge, CountersTimesAndPacks) {
  const struct {
    // Mine adds its growth since the base to the disk's count: 12 - 10 + 15 = 17. A count below
    // the base adds nothing instead of wrapping around, so 8 against 10 leaves 15, and a sum past
    // the largest value stays at that value.
    std::uint64_t base, mine, disk, want;
  } calls[] = {{10, 12, 15, 17}, {10, 8, 15, 15}, {10, 12, UINT64_MAX, UINT64_MAX}};
  for (const auto& c : calls) {
    Workspace b, d, m;
    b.mcpCalls = c.base, m.mcpCalls = c.mine, d.mcpCalls = c.disk;
    auto r = merge_workspaces(b, d, m);
    EXPECT_EQ(r.merged.mcpCalls, c.want);
    // Counters don't set the flag, even where the merged count differs from mine.
    EXPECT_FALSE(r.changed);
  }
  Workspace b, d, m;
  d.mcpCallTimes = {1, 2, 3};
  m.mcpCallTimes = {3, 4};
  // The time 3 is on both sides and appears once.
  EXPECT_EQ(merge_workspaces(b, d, m).merged.mcpCallTimes, (std::vector<std::int64_t>{1, 2, 3, 4}));
  d.mcpCallTimes.clear();
  m.mcpCallTimes.clear();
  // Odd times go to the disk and even ones to mine, so the sides have 300 each with no overlap. Of
  // the 600, the newest 512 stay, which makes the first one 600 - 512 = 88.
  for (int i = 0; i < 600; ++i) (i % 2 ? d : m).mcpCallTimes.push_back(i);
  auto times = merge_workspaces(b, d, m).merged.mcpCallTimes;
  ASSERT_EQ(times.size(), 512u);
  EXPECT_EQ(times.front(), 88);
  EXPECT_EQ(times.back(), 599);

  d.lastAgentAt = 5;
  // Only one side has a value in each of these two checks, and that value must survive.
  EXPECT_EQ(merge_workspaces(b, d, m).merged.lastAgentAt, 5);
  d.lastAgentAt.reset();
  m.lastAgentAt = 7;
  EXPECT_EQ(merge_workspaces(b, d, m).merged.lastAgentAt, 7);

  // Three different values show that the disk decides: 3 is neither the earliest nor mine.
  b.createdAt = 5, d.createdAt = 3, m.createdAt = 1;
  EXPECT_EQ(merge_workspaces(b, d, m).merged.createdAt, 3);

  d.customPacks = {Pack{"p2", "Zed", "", {}, 170, 0, true}};
  m.customPacks = {Pack{"p1", "Alpha", "", {}, 170, 0, true}};
  auto r = merge_workspaces(b, d, m);
  ASSERT_EQ(r.merged.customPacks.size(), 2u);
  EXPECT_EQ(r.merged.customPacks[0].name, "Alpha");
  // The flag stays false although the result has a pack that mine lacks, so a caller can't use it
  // to learn whether packs differ.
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
  // The first case would go wrong by time alone, as the untouched copy is dated 3,601,000 and my
  // edit 2,000. The third has equal times, where a tie would go to mine and lose the hand edit, so
  // the content has to be compared with the base.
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

namespace orv {
namespace {

// The update time defaults to 1 on all sides, so a pack case that doesn't pass times can't be
// decided by them.
Pack pack(std::string id, std::string name, std::vector<std::string> cells, std::int64_t updated = 1) {
  return Pack{std::move(id), std::move(name), "", std::move(cells), 10, updated, true};
}

// Joining id and name lets one comparison check the identity, name, order and number of packs.
std::vector<std::string> pack_names(const Workspace& w) {
  std::vector<std::string> out;
  for (const auto& p : w.customPacks) out.push_back(p.id + ":" + p.name);
  return out;
}

// Every field by the rule notes follow: the side that left it as the base had it takes the other
// side's value; a field changed on both sides goes to mine, or for a pack to the later time.
TEST(Merge, EveryFieldTakesTheChangeOfTheSideThatMadeIt) {
  using Sides = std::function<void(Workspace& base, Workspace& disk, Workspace& mine)>;
  using Check = std::function<bool(const Workspace&)>;
  const struct {
    const char* what;
    Sides sides;
    Check want;
  } cases[] = {
      {"renamed on disk", [](auto& b, auto& d, auto& m) { b.name = m.name = "old"; d.name = "theirs"; },
       [](const Workspace& w) { return w.name == "theirs"; }},
      {"renamed in mine", [](auto& b, auto& d, auto& m) { b.name = d.name = "old"; m.name = "mine"; },
       [](const Workspace& w) { return w.name == "mine"; }},
      {"renamed on both sides", [](auto& b, auto& d, auto& m) { b.name = "old"; d.name = "theirs"; m.name = "mine"; },
       [](const Workspace& w) { return w.name == "mine"; }},
      {"muted on disk, unmuted in mine",
       [](auto& b, auto& d, auto& m) {
         // Entries merge one by one: the disk added y and mine removed x, so only y is left.
         b.mutedPresets = {"x"};
         d.mutedPresets = {"x", "y"};
         m.mutedPresets = {};
       },
       [](const Workspace& w) { return w.mutedPresets == std::vector<std::string>{"y"}; }},
      {"muted on both sides",
       [](auto&, auto& d, auto& m) {
         // With an empty base all entries are additions. Mine keeps its order, x then z, and the
         // disk's y follows; the shared x is not repeated.
         d.mutedPresets = {"y", "x"};
         m.mutedPresets = {"x", "z"};
       },
       [](const Workspace& w) { return w.mutedPresets == std::vector<std::string>{"x", "z", "y"}; }},
      {"theme picked on disk",
       [](auto&, auto& d, auto&) {
         // Mine still equals the default base, so both values come from the disk.
         d.appearance.theme = "ice";
         d.appearance.accent = "ice";
       },
       [](const Workspace& w) { return w.appearance.theme == "ice" && w.appearance.accent == "ice"; }},
      {"theme picked on both sides",
       [](auto&, auto& d, auto& m) {
         // Theme and accent must come from the same side, or the result would be a pair that
         // nobody picked.
         d.appearance.theme = "ice";
         d.appearance.accent = "ice";
         m.appearance.theme = "ulmere";
         m.appearance.accent = "violet";
       },
       [](const Workspace& w) { return w.appearance.theme == "ulmere" && w.appearance.accent == "violet"; }},
      {"density on disk, motion in mine",
       [](auto&, auto& d, auto& m) {
         // Appearance is merged field by field, so changes to different settings both survive.
         d.appearance.density = "compact";
         m.appearance.reduceMotion = true;
       },
       [](const Workspace& w) { return w.appearance.density == "compact" && w.appearance.reduceMotion; }},
      {"a custom theme recoloured on disk, another added in mine",
       [](auto& b, auto& d, auto& m) {
         // Themes are matched by id: t takes the disk's new colour, and u is kept as an addition.
         b.appearance.customThemes = d.appearance.customThemes = m.appearance.customThemes = {ThemeDef{"t", "T", "", "#000000"}};
         d.appearance.customThemes[0].accent = "#FCA5A5";
         m.appearance.customThemes.push_back(ThemeDef{"u", "U", "", "#111111"});
       },
       [](const Workspace& w) {
         const auto& t = w.appearance.customThemes;
         return t.size() == 2 && t[0].id == "t" && t[0].accent == "#FCA5A5" && t[1].id == "u";
       }},
      {"a cell added to a pack on disk, the pack renamed in mine",
       [](auto& b, auto& d, auto& m) {
         // Inside one pack the cells and the name merge separately, so neither side's edit
         // replaces the whole pack.
         b.customPacks = d.customPacks = m.customPacks = {pack("p", "P", {"a"})};
         d.customPacks[0].skillIds.push_back("b");
         m.customPacks[0].name = "Q";
       },
       [](const Workspace& w) {
         return pack_names(w) == std::vector<std::string>{"p:Q"} &&
                w.customPacks[0].skillIds == std::vector<std::string>{"a", "b"};
       }},
      {"a cell removed in mine, another added on disk",
       [](auto& b, auto& d, auto& m) {
         // Mine removed a and the disk added c, and both take effect: a, b becomes b, c.
         b.customPacks = d.customPacks = m.customPacks = {pack("p", "P", {"a", "b"})};
         d.customPacks[0].skillIds = {"a", "b", "c"};
         m.customPacks[0].skillIds = {"b"};
       },
       [](const Workspace& w) { return w.customPacks[0].skillIds == std::vector<std::string>{"b", "c"}; }},
      {"a pack deleted on disk, edited in mine; another deleted in mine",
       [](auto& b, auto& d, auto& m) {
         // A deletion wins over an edit on the other side, so p goes despite its new cell. The
         // disk left q alone, so mine's deletion of it stands as well.
         b.customPacks = d.customPacks = m.customPacks = {pack("p", "P", {"a"}), pack("q", "Q", {"a"})};
         d.customPacks.erase(d.customPacks.begin());
         m.customPacks[0].skillIds.push_back("b");
         m.customPacks.pop_back();
       },
       [](const Workspace& w) { return w.customPacks.empty(); }},
      {"a pack renamed on both sides: the later one",
       [](auto& b, auto& d, auto& m) {
         // Unlike the workspace name, which goes to mine, a pack name changed on both sides
         // follows the update time, 3 over 2, and the merged pack keeps that time.
         b.customPacks = {pack("p", "P", {"a"}, 1)};
         d.customPacks = {pack("p", "Theirs", {"a"}, 3)};
         m.customPacks = {pack("p", "Mine", {"a"}, 2)};
       },
       [](const Workspace& w) { return pack_names(w) == std::vector<std::string>{"p:Theirs"} && w.customPacks[0].updatedAt == 3; }},
  };
  for (const auto& c : cases) {
    // All three start from defaults, so a field that a case does not set is equal everywhere and
    // can't affect the result.
    Workspace base, disk, mine;
    c.sides(base, disk, mine);
    EXPECT_TRUE(c.want(merge_workspaces(base, disk, mine).merged)) << c.what;
  }
}

// A disk copy put back from a backup since the base lacks what came after the backup: that is no
// removal, and what it holds from its older self is no change; told by the restore's mark or by
// a revision older than the base's.
TEST(Merge, ACopyRestoredSinceTheBaseRemovesNothingAndRevertsNothing) {
  // Each pass gives just one of the two signs. The marked copy has revision 9, newer than the
  // base's 8, so only the mark reveals it; the other has no mark and revision 7.
  for (const bool by_mark : {true, false}) {
    SCOPED_TRACE(by_mark ? "marked" : "older revision");
    Workspace base, disk, mine;
    base.revision = 8;
    base.name = "new";
    base.notes = std::vector<Note>{note("old", 10), note("newest", 20), note("dropped", 5)};
    base.customPacks = {pack("p", "P", {"a", "b"})};
    base.installed = {{"A", 1}, {"B", 2}};
    // Starting from a copy of the base makes the removed note below the only change in mine.
    mine = base;
    mine.notes = std::vector<Note>{note("old", 10), note("newest", 20)};  // mine removed one
    disk.name = "older";
    disk.revision = by_mark ? 9 : 7;
    disk.restoredAt = by_mark ? 1 : 0;
    // The copy lacks "newest", still has "dropped" and holds one note the base never had.
    disk.notes = std::vector<Note>{note("old", 10), note("dropped", 5), note("theirs", 30)};
    disk.customPacks = {pack("p", "P", {"a"})};
    disk.installed = {{"A", 1}};
    const MergeResult r = merge_workspaces(base, disk, mine);
    EXPECT_TRUE(r.restored);
    // This hides the ids helper above, which reads installs, for the rest of the loop body.
    std::vector<std::string> ids;
    for (const auto& n : r.merged.notes) ids.push_back(n.id);
    // "newest" survives because its absence on disk is no removal, "dropped" stays out because
    // mine removed it, and "theirs" counts as new. The order is by time: 30, 20, 10.
    EXPECT_EQ(ids, (std::vector<std::string>{"theirs", "newest", "old"}));
    EXPECT_EQ(r.merged.name, "new");
    // The disk's shorter cell list is its older self, so b is not taken as removed.
    EXPECT_EQ(r.merged.customPacks.at(0).skillIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.merged.installed.size(), 2u);
    // The mark has to pass into the merged workspace with the disk's value, be it 1 or 0.
    EXPECT_EQ(r.merged.restoredAt, disk.restoredAt);
  }
}

}  // namespace
}  // namespace orv
