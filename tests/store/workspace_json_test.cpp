/*
 * Pins the JSON form of a workspace in both directions: the exact bytes written, and what the
 * reader accepts, fills in or refuses. Golden files hold the expected bytes, and a table of bad
 * inputs holds the exact error texts with their positions. Migration is checked apart from
 * reading, on records built in memory.
 */
#include "store/workspace_json.hpp"

#include <gtest/gtest.h>

#include "store/seed.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

const std::string kGolden = std::string(ORV_TEST_SOURCE_DIR) + "/store/golden/";

// Turns a read into one comparable text, so accepted and refused inputs can share the same kind of
// check.
std::string error_of(std::string_view text) {
  auto r = read_workspace_json(text);
  return r ? "ok" : r.error();
}

// The smallest file the reader accepts.
constexpr const char* kMinimal =
    R"({"schemaVersion": 2, "revision": 4, "name": "W", "createdAt": 5, "installed": [], "runs": [], "notes": []})";

// The creation time is passed in, so the seed comes out the same on each run. The comparison is of
// bytes: a change of key order, spacing or seed content must come with a new golden file.
TEST(WorkspaceJson, SeededWorkspaceIsWrittenByteForByte) {
  EXPECT_EQ(write_workspace_json(seed_workspace(1'000'000'000'000)), testing::read_text_file(kGolden + "seed.json"));
}

TEST(WorkspaceJson, FullWorkspaceRoundTrips) {
  const std::string text = testing::read_text_file(kGolden + "full.json");
  auto w = read_workspace_json(text);
  ASSERT_TRUE(w) << w.error();
  // Reading and writing again must lose nothing. The checks after this one look at the values
  // themselves, which a matching pair of mistakes in reader and writer could otherwise hide.
  EXPECT_EQ(write_workspace_json(*w), text);
  EXPECT_EQ(w->customPacks.at(0).custom, true);
  EXPECT_EQ(w->customPacks.at(1).custom, false);
  // A theme's colour is kept as the text it was, even when it is no colour at all.
  EXPECT_EQ(w->appearance.customThemes.at(0).accent, "oops");
  EXPECT_EQ(w->notes.at(0).title, "ti\xC3\xA9\x7F \x01");
}

TEST(WorkspaceJson, MissingKeysTakeTheirDefaults) {
  auto w = read_workspace_json(kMinimal);
  ASSERT_TRUE(w) << w.error();
  EXPECT_TRUE(w->mutedPresets.empty());
  EXPECT_TRUE(w->customPacks.empty());
  EXPECT_EQ(w->mcpCalls, 0u);
  EXPECT_FALSE(w->lastAgentAt);
  // With the whole `appearance` object absent the default one is used, and that one names a theme.
  // An object that is present but has no `theme` key is treated differently, as the next input
  // shows.
  EXPECT_EQ(w->appearance, Appearance{});
  EXPECT_EQ(w->appearance.theme, "phosphor");
  // Defaults are written out rather than left out: an absent time becomes an explicit null and an
  // empty list stays a list.
  const std::string out = write_workspace_json(*w);
  EXPECT_NE(out.find("\"lastAgentAt\": null"), std::string::npos);
  EXPECT_NE(out.find("\"mutedPresets\": [],"), std::string::npos);

  auto a = read_workspace_json(
      R"({"schemaVersion": 2, "revision": 4, "name": "W", "createdAt": 5, "installed": [], "runs": [], "notes": [],
          "appearance": {"accent": "violet", "density": "compact", "reduceMotion": true}})");
  ASSERT_TRUE(a) << a.error();
  EXPECT_FALSE(a->appearance.theme);  // an older file keeps using its accent
  EXPECT_TRUE(a->appearance.customThemes.empty());

  // The install is given as an array, the others as objects with their optional keys left out. A
  // note without `source` gets an empty one, although a run without it is refused. The hue is the
  // largest value a u16 holds; 65536 is among the refusals.
  auto records = read_workspace_json(
      R"({"schemaVersion": 2, "revision": 4, "name": "W", "createdAt": 5, "installed": [["a", 1]],
          "runs": [{"id": "r", "skillId": "a", "skillName": "A", "prompt": "", "status": "success", "durationMs": 3,
                    "createdAt": 1, "source": "workspace"}],
          "notes": [{"id": "n", "title": "T", "body": "", "createdAt": 1, "updatedAt": 2}],
          "customPacks": [{"id": "p", "name": "P", "description": "", "hue": 65535}]})");
  ASSERT_TRUE(records) << records.error();
  EXPECT_FALSE(records->runs[0].tokens);
  EXPECT_FALSE(records->runs[0].completion);
  EXPECT_TRUE(records->notes[0].tags.empty());
  EXPECT_FALSE(records->notes[0].stub);
  EXPECT_EQ(records->notes[0].source, "");
  EXPECT_EQ(records->customPacks[0].hue, 65535);
  EXPECT_EQ(records->customPacks[0].updatedAt, 0);
}

// A record may also be an array with its fields in order. The reported length is the position,
// counted from 0, of the first required element that is absent, not the number given. With five
// elements, position 5 takes its default and position 6 is required, so the error says 6; with
// seven, position 7 is the one lacking. Eight are enough, and a fourteenth is trailing.
TEST(WorkspaceJson, TopLevelArrayForm) {
  EXPECT_EQ(error_of(R"([2, 1, "W", 5, [], [], [], []])"), "ok");
  EXPECT_EQ(error_of(R"([2, 1, "W", 5, []])"),
            "invalid length 6, expected struct Workspace with 13 elements at line 1 column 18");
  EXPECT_EQ(error_of(R"([2, 1, "W", 5, [], [], []])"),
            "invalid length 7, expected struct Workspace with 13 elements at line 1 column 26");
  EXPECT_EQ(error_of(R"([2, 1, "W", 5, [], [], [], [], [], 0, [], null,
                         ["phosphor", null, "comfortable", false], 9])"),
            "trailing characters at line 2 column 68");
}

// Messages are compared whole, so wording and position are both part of what is pinned. Numbers
// are judged by how they are written: `3.0` and `1e3` are refused for whole-number fields. Key
// names are case-sensitive, so `skillID` does not stand in for `skillId`.
TEST(WorkspaceJson, Refusals) {
  // This prefix is 82 characters long with its last space, and the columns below count from its
  // start. For the null `mutedPresets`, 82 + 12 + 13 + 16 + 4 gives 127, the last letter of
  // `null`. Changing the prefix moves the columns of the cases built on it.
  const std::string head = R"({"schemaVersion": 2, "revision": 4, "name": "W", "createdAt": 5, "installed": [], )";
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {R"({"schemaVersion": 2, "revision": 4, "name": "W", "createdAt": 5, "installed": [], "notes": []})",
       "missing field `runs` at line 1 column 94"},
      {R"({"schemaVersion": 2, "revision": 4, "createdAt": 5, "installed": [], "notes": []})",
       "missing field `name` at line 1 column 81"},
      {head + R"("runs": [], "notes": [], "mutedPresets": null})",
       "invalid type: null, expected a sequence at line 1 column 127"},
      {head + R"("runs": [], "notes": [], "name": "W"})", "duplicate field `name` at line 1 column 113"},
      {R"({"schemaVersion": 2, "revision": 3.0})", "invalid type: floating point `3.0`, expected u64 at line 1 column 36"},
      {head + R"("runs": [], "notes": [], "mcpCalls": 1e3})",
       "invalid type: floating point `1000.0`, expected u64 at line 1 column 122"},
      {head + R"("runs": [{"id": "r", "skillId": "a", "skillName": "A", "prompt": "", "status": "", "durationMs": -5}], "notes": []})",
       "invalid value: integer `-5`, expected u64 at line 1 column 181"},
      {head + R"("runs": [{"id": "r", "skillId": "a", "skillName": "A", "prompt": "", "status": "", "durationMs": 1, "createdAt": 1}], "notes": []})",
       "missing field `source` at line 1 column 197"},
      {head + R"("runs": [], "notes": [], "customPacks": [{"id": "p", "name": "P", "description": "", "hue": 65536}]})",
       "invalid value: integer `65536`, expected u16 at line 1 column 179"},
      {head + R"("runs": [], "notes": [], "customPacks": [{"id": "p", "name": "P", "description": ""}]})",
       "missing field `hue` at line 1 column 166"},
      {R"({"schemaVersion": 2, "revision": 4, "name": "W", "createdAt": 5, "installed": [{"skillID": "a", "installedAt": 1}]})",
       "missing field `skillId` at line 1 column 113"},
      {R"({"schemaVersion": 2, "revision": 4, "name": "W", "createdAt": 5, "installed": [7]})",
       "invalid type: integer `7`, expected struct Install at line 1 column 80"},
      {head + R"("runs": [], "notes": [], "appearance": {}})", "missing field `accent` at line 1 column 123"},
      {head + R"("runs": [], "notes": [], "appearance": null})",
       "invalid type: null, expected struct Appearance at line 1 column 125"},
      {head + R"("runs": [], "notes": [], "appearance": {"accent": "a", "density": "d", "reduceMotion": false, "customThemes": null}})",
       "invalid type: null, expected a sequence at line 1 column 196"},
      {head + R"("runs": [], "notes": [], "appearance": {"accent": "a", "density": "d", "reduceMotion": false, "customThemes": [{"id": "x", "name": "X"}]}})",
       "missing field `background` at line 1 column 217"},
      {"\"workspace\"", "invalid type: string \"workspace\", expected struct Workspace at line 1 column 11"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {std::string(kMinimal) + " {}", "trailing characters at line 1 column 108"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
  // White space around the document is accepted, unlike the second value and the byte order mark
  // refused above.
  EXPECT_EQ(error_of(std::string("\n\t ") + kMinimal + " \r\n"), "ok");
}

TEST(WorkspaceJson, MigrationRaisesOldRecords) {
  const struct {
    std::uint32_t schema;
    std::string name;
    std::int64_t created;
    std::uint32_t want_schema;
    std::string want_name;
  } cases[] = {{0, "", 7, 2, "Orvelant"}, {1, " ", 7, 2, " "}, {5, "W", -1, 5, "W"}};
  // The schema is raised to 2 but not lowered, so 5 stays 5. Only an empty name is replaced; a
  // single space counts as a name. A creation time already set is kept, even the negative one.
  for (const auto& c : cases) {
    Workspace w;
    w.schemaVersion = c.schema;
    w.name = c.name;
    w.createdAt = c.created;
    migrate_workspace(w);
    EXPECT_EQ(w.schemaVersion, c.want_schema);
    EXPECT_EQ(w.name, c.want_name);
    EXPECT_EQ(w.createdAt, c.created);
  }
  // A default-built record ends up with a creation time in milliseconds. Only a lower bound is
  // checked, since the test does not supply the time.
  Workspace fresh;
  migrate_workspace(fresh);
  EXPECT_GT(fresh.createdAt, 1'700'000'000'000);
}

}  // namespace
}  // namespace orv
