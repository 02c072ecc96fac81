/*
 * Checks how double-bracket links in note bodies become a graph. The scanner is tested on raw text
 * first; then brain_json turns whole note lists into nodes, which carry outgoing and backlink
 * titles, and into edges between note ids, while backlinks answers for one title. Expected graphs
 * are written as JSON text and parsed before they are compared.
 */
#include "store/brain.hpp"

#include <gtest/gtest.h>

#include "store/seed.hpp"

namespace orv {
namespace {

using Links = std::vector<std::string>;

// A link ends at the first closing pair, so "[[a [[b]] c]]" gives "a [[b". Names are trimmed,
// non-ASCII spaces included; blank ones are dropped and repeats kept once, but A and a stay two
// links.
TEST(NoteLinks, ScanRules) {
  const struct {
    const char* body;
    Links links;
  } cases[] = {
      {"see [[Doctrine]] first", {"Doctrine"}},
      {"[[ a ]] and [[a]]", {"a"}},
      {"[[]] [[   ]]", {}},
      {"[[A]] [[a]]", {"A", "a"}},
      {"[[x]] then [[y", {"x"}},
      {"[[a [[b]] c]]", {"a [[b"}},
      {"[[[x]]", {"[x"}},
      {"[[\xC2\xA0two\nlines\xE2\x80\x83]]", {"two\nlines"}},
  };
  for (const auto& c : cases) EXPECT_EQ(note_links(c.body), c.links) << c.body;
}

TEST(Brain, SeededGraph) {
  const Workspace w = seed_workspace(1'000'000'000'000);
  const json::Value g = brain_json(w.notes);
  EXPECT_EQ(g["edges"], json::Value::parse(R"([{"source": "note_seed_2", "target": "note_seed_1"},
      {"source": "note_seed_3", "target": "note_seed_5"}, {"source": "note_seed_4", "target": "note_seed_2"}])"));
  const auto& nodes = g["nodes"];
  ASSERT_EQ(nodes.size(), 6u);
  EXPECT_EQ(nodes[0]["backlinks"], json::Value::parse(R"(["Dynamic island"])"));
  EXPECT_EQ(nodes[1]["outgoing"], json::Value::parse(R"(["Orvelant"])"));
  EXPECT_EQ(nodes[1]["backlinks"], json::Value::parse(R"(["Second brain"])"));
  EXPECT_EQ(nodes[4]["backlinks"], json::Value::parse(R"(["Reasoning cells"])"));
  EXPECT_EQ(nodes[5]["outgoing"], json::Value::array());
  EXPECT_EQ(nodes[5]["backlinks"], json::Value::array());
  EXPECT_EQ(json::compact(nodes[0]).substr(0, 14), "{\"backlinks\":[");
  EXPECT_EQ(json::compact(brain_json({})), R"({"edges":[],"nodes":[]})");
}

TEST(Brain, TitleMatchingAndStubs) {
  std::vector<Note> notes = {
      Note{"1", "Dynamic Island", "", {}, false, "", 0, 0},
      Note{"2", "Linker", "[[dynamic ISLAND]] [[\xC3\x9C" "ber]]", {}, false, "", 0, 0},
      Note{"3", "\xC3\xBC" "ber", "", {}, false, "", 0, 0},
      Note{"4", "Stub", "[[Dynamic Island]]", {}, true, "", 0, 0},
      Note{"5", "Dynamic Island", "[[dynamic island]]", {}, false, "", 0, 0},
  };
  EXPECT_EQ(backlinks(notes, "Dynamic Island"), Links{"Linker"});  // no stub, never itself
  EXPECT_TRUE(backlinks(notes, "\xC3\xBC" "ber").empty());         // non-ASCII must match exactly
  const json::Value g = brain_json(notes);
  // Notes 1 and 5 share a title and the link resolves to the first, so note 5 gets an edge to 1.
  // The stub's edge is listed here although backlinks leaves stubs out.
  EXPECT_EQ(g["edges"], json::Value::parse(R"([{"source": "2", "target": "1"}, {"source": "4", "target": "1"},
      {"source": "5", "target": "1"}])"));
}

}  // namespace
}  // namespace orv
