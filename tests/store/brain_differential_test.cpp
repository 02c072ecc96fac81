// The indexed link functions against the reference that re-reads every body: identical JSON,
// links and backlinks over brains of many shapes.
#include <gtest/gtest.h>

#include "reference_brain.hpp"
#include "store/brain.hpp"
#include "store/seed.hpp"
#include "synthetic_brain.hpp"

namespace orv {
namespace {

void expect_same(const std::vector<Note>& notes, const std::string& what) {
  EXPECT_EQ(json::compact(brain_json(notes)), json::compact(reference::brain_json(notes))) << what;
  const std::string pretty = json::pretty(reference::brain_json(notes));
  EXPECT_EQ(brain_json_text(notes), pretty) << what;
  EXPECT_EQ(brain_json_text(notes, /*compact=*/true), json::compact(reference::brain_json(notes))) << what;
  // The layout turns compact exactly when the pretty text would pass the bound.
  for (const std::size_t bound : {pretty.size(), pretty.size() - 1}) {
    json::RecordWriter w(0);
    write_brain_json(w, notes, bound);
    EXPECT_EQ(w.text(), bound < pretty.size() ? brain_json_text(notes, true) : pretty) << what << ", bound " << bound;
    EXPECT_FALSE(w.compact()) << what;
  }
  const BrainLinks index(notes);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(note_links(notes[i].body), reference::note_links(notes[i].body)) << what;
    EXPECT_EQ(index.links_of(i), reference::note_links(notes[i].body)) << what;
    EXPECT_EQ(backlinks(notes, notes[i].title), reference::backlinks(notes, notes[i].title)) << what;
  }
  for (const char* title : {"", "DOCTRINE", "nothing links here", "cache", "\xC3\x9C" "BER"}) {
    EXPECT_EQ(index.backlinks_of(title), reference::backlinks(notes, title)) << what << ": " << title;
    EXPECT_EQ(backlinks(notes, title), reference::backlinks(notes, title)) << what << ": " << title;
  }
}

TEST(BrainDifferential, SameAnswersAsTheReference) {
  expect_same({}, "no notes");
  expect_same(seed_workspace(1'000'000'000'000).notes, "the seed");
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    expect_same(synthetic::brain(seed, 1 + seed % 40, 1 + seed % 7), "brain " + std::to_string(seed));
  }
  // Many notes linking few titles, and one note linking many.
  const auto many = synthetic::brain(99, 400, 3);
  const json::Value graph = brain_json(many);
  EXPECT_GT(graph["edges"].size(), 100u);  // the brains do link, in several letter cases
  expect_same(many, "400 notes");
  auto wide = synthetic::brain(7, 50, 2);
  for (int k = 0; k < 300; ++k) wide[3].body += "[[t" + std::to_string(k % 250) + "]] ";
  expect_same(wide, "one wide note");
}

}  // namespace
}  // namespace orv
