// Tool calls through the frame: counting, saving, and the local tools' answers.

#include "platform/file_lock.hpp"
#ifndef _WIN32
// Writers forked from this process, and a full disk made by a resource limit: neither exists on
// Windows, where these two cases are left out.
#include "support/children.hpp"
#include "support/file_size_limit.hpp"
#endif
#include "mcp_fixture.hpp"
#include "mcp/brain_tools.hpp"
#include "store/note_id.hpp"
#include "store/save.hpp"

namespace orv {
namespace {

using testing::McpTest;

// A call is counted even when no tool has its name. Both calls here fail, one of them with an
// empty name, and both must reach the counter and the list of times on disk.
TEST_F(McpTest, EveryCallIsCountedAndSaved) {
  const auto unknown = call("no_such_tool");
  EXPECT_TRUE(unknown.isError);
  EXPECT_EQ(unknown.text, "Unknown tool: no_such_tool");
  // Goes to call_tool directly to see the whole response with its id, where the fixture's call
  // gives only the tool's outcome. Object keys come out in alphabetical order, so the text can be
  // compared as a whole.
  const json::Value response = call_tool(server, 7, "", json::Value::object());
  EXPECT_EQ(json::compact(response),
            R"({"id":7,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool: ","type":"text"}],"isError":true}})");
  const Workspace w = disk();
  EXPECT_EQ(w.mcpCalls, 2u);
  EXPECT_EQ(w.mcpCallTimes.size(), 2u);
  EXPECT_EQ(w.lastAgentAt, w.mcpCallTimes.back());
}

TEST_F(McpTest, CallTimesKeepTheNewest512) {
  Workspace w = disk();
  // The times are 0 to 599 and the call below adds one more, which makes 601. Keeping 512 drops
  // the oldest 89, the values 0 to 88, so the first one left is 89.
  for (int i = 0; i < 600; ++i) w.mcpCallTimes.push_back(i);
  ASSERT_TRUE(write_workspace_file(dir.path(), w));
  call("brain_tags");
  const Workspace after = disk();
  ASSERT_EQ(after.mcpCallTimes.size(), 512u);
  EXPECT_EQ(after.mcpCallTimes.front(), 89);
}

TEST_F(McpTest, ArgumentsAreReadLeniently) {
  // None of these is a JSON integer of zero or more: 5.0 and 1e2 are floating-point numbers to the
  // parser although their values are whole. Each is passed over without an error, and since the
  // workspace has 8 runs, the default returns all of them.
  for (const char* limit : {"5.0", "-1", "\"5\"", "null", "1e2"}) {
    const auto page = call_json("list_runs", json::Value::parse(std::string(R"({"limit": )") + limit + "}"));
    EXPECT_EQ(page["returned"], 8) << limit;  // the default of 20 applies
  }
  EXPECT_EQ(call_json("list_runs", json::Value::parse(R"({"limit": 5})"))["returned"], 5);
  // Arguments that are an array instead of an object are treated as if none had been given.
  EXPECT_EQ(call_json("list_runs", json::Value::parse("[1]"))["returned"], 8);
}

TEST_F(McpTest, SelectionTools) {
  EXPECT_EQ(call("install_skill").text, "skillId is required");
  EXPECT_EQ(call("install_skill", {{"skillId", "nope"}}).text, "No cell with id nope");
  EXPECT_EQ(call("install_skill", {{"skillId", "cache-layer"}}).text,
            "cache-layer installed. It is active in this workspace and may be run.");
  EXPECT_EQ(call("install_skill", {{"skillId", "cache-layer"}}).text, "cache-layer is already selected in this workspace.");
  const Workspace after_two = disk();
  // The second install answered without an error, so the row count is what shows that it added no
  // duplicate.
  EXPECT_EQ(std::count_if(after_two.installed.begin(), after_two.installed.end(),
                          [](const Install& i) { return i.skillId == "cache-layer"; }), 1);
  const auto preset = call("uninstall_skill", {{"skillId", "mission-complete"}});
  EXPECT_TRUE(preset.isError);
  EXPECT_EQ(preset.text, "mission-complete is a preset. Mute it in Settings \xE2\x86\x92 Presets instead of uninstalling it.");
  EXPECT_EQ(call("uninstall_skill", {{"skillId", "cache-layer"}}).text, "cache-layer is no longer installed.");
  const auto absent = call("uninstall_skill", {{"skillId", "cache-layer"}});
  EXPECT_TRUE(absent.isError);
  EXPECT_EQ(absent.text, "cache-layer is not installed in this workspace.");
}

TEST_F(McpTest, RunSkillHandsOutInstructionsOfActiveCellsOnly) {
  const auto inactive = call("run_skill", {{"skillId", "cache-layer"}});
  EXPECT_TRUE(inactive.isError);
  EXPECT_EQ(inactive.text, "cache-layer is not active in this workspace. Call install_skill first.");
  // The prompt has blanks and a newline around it. The answer below has "Task: finish it", so it
  // is trimmed before it is put in.
  const auto preset = call("run_skill", {{"skillId", "mission-complete"}, {"prompt", "  finish it \n"}});
  ASSERT_FALSE(preset.isError);
  // rfind with position 0 tests only the start of the text. The doctrine lines that follow are
  // left open, so their wording can change without breaking this.
  EXPECT_EQ(preset.text.rfind("# Mission Complete \xE2\x80\x94 Finish the mission.\n\nHold to the goal until it is verified.\n\n"
                              "Capabilities: restate the goal, verify before stop\n\nExample: Finish the migration.\n\n"
                              "Task: finish it\n\n## Doctrine\n\n- ", 0), 0u);
  EXPECT_NE(preset.text.find("\n\nNo model runs on the server: apply these instructions in your own reasoning. No run row was recorded.\n"),
            std::string::npos);
  // A prompt of nothing but white space counts as no prompt. The whole text is compared here, so a
  // stray Task line, or an empty Capabilities or Example line, would fail.
  const auto installed = call("run_skill", {{"skillId", "rust"}, {"prompt", " \n "}});
  EXPECT_EQ(installed.text, "# Rust \xE2\x80\x94 Borrow checker eyes.\n\nRead ownership and lifetimes.\n\n"
                            "No model runs on the server: apply these instructions in your own reasoning. No run row was recorded.\n");
}

TEST_F(McpTest, ListRunsPages) {
  // Of 8 runs, offset 6 leaves 2. The limit of 3 is not filled, so hasMore is false, while total
  // still counts all the runs and not just the page.
  const auto page = call_json("list_runs", {{"limit", 3}, {"offset", 6}});
  EXPECT_EQ(page["returned"], 2);
  EXPECT_EQ(page["hasMore"], false);
  EXPECT_EQ(page["total"], 8);
  EXPECT_EQ(page["items"][0]["tokens"], nullptr);
  // An offset past the end gives an empty page, not an error.
  EXPECT_EQ(call_json("list_runs", {{"offset", 10}})["items"].size(), 0u);
  // Zero is a valid limit and does not fall back to the default: nothing is returned, and hasMore
  // is true because all 8 runs are still ahead.
  const auto none = call_json("list_runs", {{"limit", 0}});
  EXPECT_EQ(none["returned"], 0);
  EXPECT_EQ(none["hasMore"], true);
}

TEST_F(McpTest, BrainWriteMakesNotesAndStubs) {
  EXPECT_EQ(call("brain_write", {{"body", "x"}}).text, "title is required");
  EXPECT_EQ(call("brain_write", {{"title", "x"}}).text, "body is required");
  // One link goes to a note that exists and one to a title that does not. The second makes a stub,
  // so the 6 seeded notes become 8, and both links are counted in the answer. The tag 3 is no
  // string and is dropped without an error.
  const auto out = call("brain_write", {{"title", "Plans"}, {"body", "See [[Doctrine]] and [[Open ends]]."}, {"tags", {"a", 3, "b"}}});
  ASSERT_FALSE(out.isError) << out.text;
  const auto answer = json::Value::parse(out.text);
  EXPECT_EQ(out.text, json::compact(answer));
  EXPECT_EQ(answer["links"], 2);
  EXPECT_EQ(answer["ok"], true);
  const Workspace w = disk();
  ASSERT_EQ(w.notes.size(), 8u);
  const Note& stub = *std::find_if(w.notes.begin(), w.notes.end(), [](const Note& n) { return n.title == "Open ends"; });
  EXPECT_TRUE(stub.stub);
  EXPECT_EQ(stub.source, "workspace");
  const Note& note = *std::find_if(w.notes.begin(), w.notes.end(), [](const Note& n) { return n.title == "Plans"; });
  EXPECT_EQ(note.tags, (std::vector<std::string>{"a", "b"}));
  // The id of the stub is made from the creation time of the note that links to it plus 7, not
  // from a clock reading of its own.
  EXPECT_EQ(stub.id, make_note_id(note.createdAt + 7));

  // Updating by title in another ASCII case keeps the id and clears tags that are not sent.
  const auto again = json::Value::parse(call("brain_write", {{"title", "  PLANS "}, {"body", "   "}}).text);
  // The title was sent with blanks around it and in capitals, and it still finds the note "Plans",
  // so titles are trimmed and compared without regard to ASCII case before a new note is made.
  EXPECT_EQ(again["id"], note.id);
  const Workspace after = disk();
  const Note& updated = *std::find_if(after.notes.begin(), after.notes.end(), [&](const Note& n) { return n.id == note.id; });
  // The title is replaced with the trimmed text that was sent, capitals included. A body of only
  // blanks turns the note back into a stub.
  EXPECT_EQ(updated.title, "PLANS");
  EXPECT_TRUE(updated.stub);
  EXPECT_TRUE(updated.tags.empty());
}

TEST_F(McpTest, NoteIdsAreNeverReused) {
  // Two notes made at times 97 × 10000 ms apart share the id form; the second moves on.
  Workspace w = disk();
  const std::int64_t now = 1'700'000'000'000;
  w.notes.push_back(Note{make_note_id(now), "Taken", "", {}, false, "workspace", now, now});
  ASSERT_TRUE(write_workspace_file(dir.path(), w));
  Workspace loaded = disk();
  // The id for this time is taken, so write_note goes on to the next millisecond: now + 970001
  // gives the first free id.
  const Note n = write_note(loaded, std::nullopt, "Fresh", "", {}, now + 970000);
  // Checks that the two times really clash. If the form of the ids changed, the test would
  // otherwise pass without ever meeting a taken id.
  EXPECT_EQ(make_note_id(now + 970000), make_note_id(now));
  EXPECT_NE(n.id, make_note_id(now));
  EXPECT_EQ(n.id, make_note_id(now + 970001));
}

TEST_F(McpTest, BrainReadSearchTagsGraph) {
  EXPECT_EQ(call("brain_read").text, "id is required");
  EXPECT_EQ(call("brain_read", {{"id", "nope"}}).text, "No note with id nope");
  const auto doctrine = call_json("brain_read", {{"id", "note_seed_5"}});
  // Backlinks are given as the titles of the linking notes, not as their ids.
  EXPECT_EQ(doctrine["backlinks"], json::Value::parse(R"(["Reasoning cells"])"));
  const auto all = call_json("brain_search");
  EXPECT_EQ(all["total"], 6);
  EXPECT_EQ(all["items"][0]["id"], "note_seed_1");  // most recently updated first
  const auto hit = call_json("brain_search", {{"query", "capsule"}});
  EXPECT_EQ(hit["items"][0]["id"], "note_seed_2");
  EXPECT_EQ(hit["items"][0]["excerpt"].get<std::string>().size() > 140, true);
  const auto tags = call_json("brain_tags");
  EXPECT_EQ(tags[0], json::Value::parse(R"({"count": 1, "tag": "brain"})"));
  const auto graph = call_json("brain_graph");
  EXPECT_EQ(graph["edges"].size(), 3u);
}

// An answer whose pretty text would pass 8 MiB is the compact text of the same value; a smaller
// one stays pretty.
TEST_F(McpTest, AnswersPastEightMiBAreCompact) {
  const std::string body(kPrettyAnswerMax, 'x');  // the body alone fits; with the rest it passes
  const auto written = call_json("brain_write", {{"title", "Large"}, {"body", body}});
  // The raw text is needed here, because call_json would parse it and lose the spacing that this
  // test is about.
  const std::string large = call("brain_read", {{"id", written["id"]}}).text;
  const json::Value value = json::Value::parse(large);
  EXPECT_EQ(value["body"], body);
  // Parsing and writing the value again gives the same bytes only if the answer was compact to
  // begin with. The size check after it proves that the pretty form really would have passed the
  // limit.
  EXPECT_EQ(large, json::compact(value));
  EXPECT_GT(json::pretty(value).size(), kPrettyAnswerMax);

  const std::string small = call("brain_read", {{"id", "note_seed_5"}}).text;
  EXPECT_EQ(small, json::pretty(json::Value::parse(small)));
}

#ifndef _WIN32
// Two servers write a note in the same millisecond (a clock the test sets) and queue at the
// lock: both notes are kept, each answer names the id its own note has on disk, and an edit by
// that id changes that note only.
TEST_F(McpTest, NotesOfOneMillisecondAnswerTheIdsTheyWereSavedUnder) {
  const std::int64_t t = 1'700'000'000'000;
  server.store.clock = [t] { return t; };
  // This process takes the lock before the writers start, so that neither of them can save until
  // both have loaded the same workspace.
  auto held = platform::acquire_lock(dir.path() / "workspace.json.lock");
  ASSERT_TRUE(held);
  std::vector<pid_t> writers;
  for (const char* who : {"A", "B"}) {
    // Each writer is a forked process with its own copy of the server, so its answer cannot come
    // back through memory. It is written to a file in the shared folder and read after the writer
    // has ended.
    writers.push_back(testing::spawn([&, who] {
      const ToolOutcome o = call("brain_write", {{"title", std::string("From ") + who}, {"body", std::string("text ") + who}});
      dir.write(std::string("answer-") + who, o.text);
      return o.isError ? 1 : 0;
    }));
  }
  // Both have loaded and written their note once both wait at the lock.
  auto waiting = [&](pid_t pid) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      // A process waiting for the lock shows itself by a temporary file with its pid in the name.
      if (e.path().filename().string().rfind("workspace.json.lock.tmp." + std::to_string(pid), 0) == 0) return true;
    }
    return false;
  };
  // Letting go of the lock any earlier could allow one writer to save before the other had loaded.
  // The second would then see the first note, and no clash of ids would be tested.
  ASSERT_TRUE(testing::eventually([&] { return waiting(writers[0]) && waiting(writers[1]); }));
  held->release();
  for (pid_t p : writers) ASSERT_EQ(testing::wait_child(p), 0);

  const std::string id_a = json::Value::parse(dir.read("answer-A")).at("id").get<std::string>();
  const std::string id_b = json::Value::parse(dir.read("answer-B")).at("id").get<std::string>();
  EXPECT_NE(id_a, id_b);
  // Reads the workspace from disk at each call, so it also sees the edit made further down. An
  // unknown id gives an empty Note, whose title and body then fail the comparisons.
  auto note = [&](const std::string& id) {
    for (const auto& n : disk().notes) {
      if (n.id == id) return n;
    }
    return Note{};
  };
  EXPECT_EQ(note(id_a).title, "From A");
  EXPECT_EQ(note(id_b).title, "From B");

  const auto edited = call_json("brain_write", {{"id", id_b}, {"title", "From B"}, {"body", "edited"}});
  EXPECT_EQ(edited.at("id"), id_b);
  EXPECT_EQ(note(id_b).body, "edited");
  EXPECT_EQ(note(id_a).body, "text A");
  EXPECT_EQ(note(id_a).title, "From A");
}

TEST_F(McpTest, AChangeThatCannotBeSavedIsAnError) {
  testing::FileSizeLimit full_disk(400);  // a lock fits, the workspace does not
  // The cell could be added in memory, but the save fails. The answer must be that error and not
  // the usual "installed" text, or the agent would rely on a change that is not on disk.
  const auto out = call("install_skill", {{"skillId", "cache-layer"}});
  EXPECT_TRUE(out.isError);
  EXPECT_EQ(out.text.rfind("the workspace could not be saved: ", 0), 0u) << out.text;
  // A tool that changes nothing beyond the counters still answers.
  EXPECT_FALSE(call("brain_tags").isError);
}
#endif

}  // namespace
}  // namespace orv
