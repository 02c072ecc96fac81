// The workspace writer against the reference that escapes one byte at a time: the same bytes
// for generated workspaces of many shapes, for texts whose escapes fall at every offset of the
// writer's scan and around the edges of its buffer, and for saves that copy the notes they leave
// unchanged from the text of the save before.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "reference_workspace_json.hpp"
#include "store/load.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "support/generated_workspace.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

// Checks the writer against the reference, and once more writing into the memory of the text it
// wrote before (longer or shorter, its old bytes left in place), as a save does. Each test has its
// own, first holding a long text of stray bytes.
struct SameBytes {
  std::string previous = std::string(256 * 1024, '#');

  void operator()(const Workspace& w, const std::string& what) {
    const std::string fast = write_workspace_json(w);
    const std::string slow = reference::write_workspace_json(w);
    ASSERT_EQ(fast.size(), slow.size()) << what;
    EXPECT_TRUE(fast == slow) << what << ": first difference at byte "
                              << std::mismatch(fast.begin(), fast.end(), slow.begin()).first - fast.begin();
    std::string reused = write_workspace_json(w, std::move(previous));
    EXPECT_TRUE(reused == slow) << what << ", written into an earlier text";
    previous = std::move(reused);
  }
};

TEST(WorkspaceWriterDifferential, GeneratedWorkspacesGiveTheReferenceBytes) {
  SameBytes expect_same;
  expect_same(Workspace{}, "an empty record");
  expect_same(seed_workspace(1'000'000'000'000), "the seed");
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    expect_same(testing::generated_workspace(seed * 7, seed), "generated " + std::to_string(seed));
  }
  expect_same(testing::generated_workspace(1'000, 99), "1,000 notes");
}

TEST(WorkspaceWriterDifferential, EscapesAtEveryOffsetGiveTheReferenceBytes) {
  SameBytes expect_same;
  Workspace w = seed_workspace(1'000'000'000'000);
  w.notes.clear();
  auto add = [&](std::string body) { w.notes.push_back(seed_note("n", "t", std::move(body), {}, false, 1)); };
  // Every byte value once, in one text and each alone: controls, the two escaped marks, DEL and
  // bytes above 0x7F (which a signed comparison would take for controls).
  std::string all;
  for (int c = 0; c < 256; ++c) {
    all += static_cast<char>(c);
    add(std::string("ab") + static_cast<char>(c) + "cd");
  }
  add(all);
  // One escape at every offset of texts up to three scan widths long.
  for (const char special : {'\n', '"', '\\', '\x1F', '\x7F', '\x80', ' '}) {
    for (std::size_t len = 1; len <= 48; ++len) {
      for (std::size_t at = 0; at < len; ++at) {
        std::string body(len, 'x');
        body[at] = special;
        add(std::move(body));
      }
    }
  }
  // Runs that end just before, at and after the edge of the writer's buffer, alone and after
  // others; and one long run.
  for (std::size_t run = 490; run <= 520; ++run) {
    add(std::string(run, 'y') + "\n");
    add("\t\t" + std::string(run, 'y') + "\"" + std::string(run / 2, 'z') + "\\");
  }
  std::string dense;
  for (int k = 0; k < 2'000; ++k) dense += "\n\"";
  add(dense);
  add(std::string(100'000, 'w'));
  expect_same(w, "escape table");
}

TEST(WorkspaceWriterDifferential, EachNotesSpanIsItsObjectFromBraceToBrace) {
  const Workspace w = testing::generated_workspace(30, 5);
  std::vector<NoteSpan> spans;
  const std::string text = write_workspace_json(w, {}, nullptr, spans);
  EXPECT_EQ(text, reference::write_workspace_json(w));
  ASSERT_EQ(spans.size(), w.notes.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::string_view object = std::string_view(text).substr(spans[i].begin, spans[i].end - spans[i].begin);
    EXPECT_EQ(object.front(), '{');
    EXPECT_EQ(object.back(), '}');
    EXPECT_NE(object.find("\"id\": \"" + w.notes[i].id + "\""), std::string_view::npos) << i;
    if (i > 0) {
      EXPECT_GT(spans[i].begin, spans[i - 1].end);
    }
  }
}

// One process saving again and again, as the window and the server do (the base of each save is
// the workspace of the save before), with every kind of change to its notes in between and
// another writer's save among them: each file holds the reference bytes of its workspace.
TEST(WorkspaceWriterDifferential, SavesThatCopyUnchangedNotesGiveTheReferenceBytes) {
  testing::TempFolder dir;
  WorkspaceStore store{dir.path()};
  Workspace w = testing::generated_workspace(40, 3);
  (void)write_workspace_file(dir.path(), w);
  w = load_workspace(store);
  Workspace base = w;
  auto note = [](Workspace& ws, std::size_t i) -> Note& { return ws.notes.edit()[i]; };
  const std::vector<std::pair<std::string, std::function<void(Workspace&)>>> changes = {
      {"the first save, after a load", [](Workspace& ws) { ws.mcpCalls += 1; }},
      {"only the count of calls", [](Workspace& ws) { ws.mcpCalls += 1; }},
      // Saves that leave every note as it was rewrite the text around them: before them (the
      // head grows and shrinks, so the notes move both ways) and after them.
      {"a longer name", [](Workspace& ws) { ws.name += " \xF0\x9F\xA7\xA0 with \"more\" words"; }},
      {"a shorter name", [](Workspace& ws) { ws.name = "N"; }},
      {"a run added before the notes",
       [](Workspace& ws) { ws.runs.push_back(orv::Run{"r1", "s", "S", "p\n", "ok", 5, 7, std::nullopt, 11, "mcp"}); }},
      {"many calls counted after them",
       [](Workspace& ws) {
         for (int k = 0; k < 600; ++k) ws.mcpCallTimes.push_back(1'700'000'000'000 + k);
         ws.lastAgentAt = 1'700'000'000'600;
       }},
      {"the calls' times cut back", [](Workspace& ws) { ws.mcpCallTimes.resize(2); }},
      {"one body longer", [&](Workspace& ws) { note(ws, 7).body += " and \"more\"\n"; }},
      {"one body shorter", [&](Workspace& ws) { note(ws, 8).body.resize(3); }},
      {"a note added first",
       [](Workspace& ws) { ws.notes.edit().insert(ws.notes.edit().begin(), seed_note("n_first", "First", "x", {}, false, 9)); }},
      {"a note added last", [](Workspace& ws) { ws.notes.push_back(seed_note("n_last", "Last", "y\tz", {"t"}, false, 9)); }},
      {"a note removed", [](Workspace& ws) { ws.notes.erase(ws.notes.begin() + 12); }},
      {"two notes swapped", [](Workspace& ws) { std::swap(ws.notes.edit()[2], ws.notes.edit()[30]); }},
      {"tags changed", [&](Workspace& ws) { note(ws, 4).tags = {"alpha", "\xF0\x9F\x9A\x80"}; }},
      {"an id changed", [&](Workspace& ws) { note(ws, 5).id = "note_renamed"; }},
      {"another note's text under a new id",
       [](Workspace& ws) {
         Note copy = ws.notes[3];
         copy.id = "note_twin";
         ws.notes.push_back(copy);
       }},
      {"every note an equal copy of its own", [](Workspace& ws) { ws.notes = std::vector<Note>(ws.notes.get()); }},
      {"another writer saved meanwhile",
       [&](Workspace& ws) {
         WorkspaceStore other{dir.path()};
         Workspace theirs = load_workspace(other);
         const Workspace their_base = theirs;
         theirs.notes.edit()[10].body = "their text";
         theirs.notes.edit()[10].updatedAt += 1'000;
         ASSERT_TRUE(save_workspace(other, theirs, their_base).written);
         note(ws, 11).title = "mine";
       }},
      {"after the merge", [&](Workspace& ws) { note(ws, 1).body = "again"; }},
      {"the first note gone and one more last",
       [](Workspace& ws) {
         ws.notes.erase(ws.notes.begin());
         ws.notes.push_back(seed_note("n_end", "End", "e", {}, false, 9));
       }},
      {"a count after it", [](Workspace& ws) { ws.mcpCalls += 1; }},
      {"a note added first and the last one longer by far",
       [](Workspace& ws) {
         ws.notes.edit().insert(ws.notes.edit().begin(), seed_note("n_head", "Head", "h", {}, false, 9));
         ws.notes.edit().back().body = std::string(200'000, 'L');
       }},
      {"the long body short again", [&](Workspace& ws) { ws.notes.edit().back().body = "s"; }},
      {"all notes gone", [](Workspace& ws) { ws.notes.clear(); }},
      {"notes again", [](Workspace& ws) { ws.notes = {seed_note("n_only", "Only", "z", {}, false, 3)}; }},
  };
  for (const auto& [what, change] : changes) {
    change(w);
    const SaveOutcome out = save_workspace(store, w, base);
    ASSERT_TRUE(out.written) << what << ": " << out.error;
    base = w;
    const std::string file = dir.read("workspace.json");
    EXPECT_TRUE(file == reference::write_workspace_json(w)) << what;
    EXPECT_EQ(store.save_text, file) << what;
  }
}

// The text spliced in place from the one before, over many edits in a row, against the writer
// that writes it whole: the same bytes, the same spans.
TEST(WorkspaceWriterDifferential, SplicedTextsGiveTheWritersBytes) {
  std::mt19937 rng(7);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  Workspace w = testing::generated_workspace(60, 11);
  std::vector<NoteSpan> spans, scratch;
  NoteSpan notes_at;
  std::string text = write_workspace_json(w, {}, nullptr, spans, &notes_at);
  json::RecordWriter side{std::string(), 0};
  for (int round = 0; round < 300; ++round) {
    const Workspace before = w;
    const std::size_t n = w.notes.size();
    std::string what;
    switch (pick(n == 0 ? 1 : 7)) {
      case 0:
        what = "a note added";
        w.notes.edit().insert(w.notes.edit().begin() + static_cast<std::ptrdiff_t>(pick(n + 1)),
                              seed_note("n_" + std::to_string(round), "New", std::string(pick(3'000), 'n'), {}, false, round));
        break;
      case 1: what = "a note removed"; w.notes.erase(w.notes.begin() + static_cast<std::ptrdiff_t>(pick(n))); break;
      case 2: what = "a body longer"; w.notes.edit()[pick(n)].body += std::string(pick(5'000), '"'); break;
      case 3: what = "a body shorter"; w.notes.edit()[pick(n)].body.resize(pick(20)); break;
      case 4: what = "two notes swapped"; std::swap(w.notes.edit()[pick(n)], w.notes.edit()[pick(n)]); break;
      case 5: what = "the head longer"; w.name += std::string(pick(400), 'h'); break;
      default: what = "only the count"; w.mcpCalls += 1; break;
    }
    what += " in round " + std::to_string(round);
    text = splice_workspace_json(w, std::move(text), before.notes, spans, notes_at, scratch, side);
    std::vector<NoteSpan> whole_spans;
    NoteSpan whole_notes_at;
    const std::string whole = write_workspace_json(w, {}, nullptr, whole_spans, &whole_notes_at);
    ASSERT_TRUE(text == whole) << what << ": first difference at byte "
                               << std::mismatch(text.begin(), text.end(), whole.begin()).first - text.begin();
    ASSERT_EQ(spans.size(), whole_spans.size()) << what;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].begin, whole_spans[i].begin) << what << ", note " << i;
      EXPECT_EQ(spans[i].end, whole_spans[i].end) << what << ", note " << i;
    }
    EXPECT_EQ(notes_at.begin, whole_notes_at.begin) << what;
    EXPECT_EQ(notes_at.end, whole_notes_at.end) << what;
  }
}

}  // namespace
}  // namespace orv
