#include "screens/brain/idea_graph_layout.hpp"

#include <bit>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "reference_graph_layout.hpp"
#include "store/seed.hpp"

namespace orv {
namespace {

const GraphArea kArea{100, 50, 600, kGraphAreaHeight};

Note note(std::string title, std::string body = "", bool stub = false) {
  return Note{"id-" + title, std::move(title), std::move(body), {}, stub, "", 0, 0};
}

using Edges = std::vector<GraphEdge>;

TEST(IdeaGraphLayout, SettlesWhereTheFiguresSay) {
  const GraphPoint c = kArea.centre();
  const struct {
    const char* what;
    std::vector<Note> notes;
    bool reduce_motion;
    float first_dx;  // first node's final x − centre
  } cases[] = {
      {"one note", {note("A")}, false, 30.4f},
      {"one note, reduced motion", {note("A")}, true, 55.5f},
      {"two notes", {note("A"), note("B")}, false, 50.7f},
      {"two notes linked one way", {note("A", "[[B]]"), note("B")}, false, 43.4f},
  };
  for (const auto& t : cases) {
    const GraphLayout g = layout_graph(t.notes, kArea, t.reduce_motion);
    ASSERT_EQ(g.positions.size(), t.notes.size()) << t.what;
    EXPECT_NEAR(g.positions[0].x - c.x, t.first_dx, 0.05f) << t.what;
    EXPECT_NEAR(g.positions[0].y, c.y, 0.01f) << t.what;
    if (t.notes.size() == 2) {
      EXPECT_NEAR(g.positions[1].x - c.x, -t.first_dx, 0.05f) << t.what;
      EXPECT_NEAR(g.positions[1].y, c.y, 0.5f) << t.what;
    }
  }
}

TEST(IdeaGraphLayout, EdgeRules) {
  const struct {
    const char* what;
    std::vector<Note> notes;
    Edges edges;
  } cases[] = {
      {"a self-link draws nothing", {note("Self", "[[Self]] [[self]]")}, {}},
      {"a missing title draws nothing", {note("A", "[[Nowhere]]"), note("B")}, {}},
      {"equal lower-cased titles take the first", {note("Plan"), note("plan"), note("C", "[[PLAN]]")}, {{2, 0}}},
      {"a link of the second of equal titles to that title", {note("Plan"), note("plan", "[[Plan]]")}, {{1, 0}}},
      {"mutual links are two edges", {note("A", "[[B]]"), note("B", "[[A]]")}, {{0, 1}, {1, 0}}},
      {"links in body order, trimmed, once each", {note("A", "[[ c ]] [[B]] [[c]]"), note("B"), note("C")},
       {{0, 2}, {0, 1}}},
      {"titles are not trimmed", {note(" A"), note("B", "[[ A ]]")}, {}},
      {"full Unicode lower case", {note("\xC3\x9C" "BER"), note("B", "[[\xC3\xBC" "ber]]")}, {{1, 0}}},
  };
  for (const auto& t : cases) EXPECT_EQ(graph_edges(graph_key(t.notes, kArea, false)), t.edges) << t.what;
}

TEST(IdeaGraphLayout, StatisticsLine) {
  const struct {
    std::vector<Note> notes;
    const char* line;
  } cases[] = {
      {{note("A", "[[B]] [[C]]"), note("B", "[[A]]"), note("C"), note("D", "", true), note("E", "", true)},
       "5 nodes \xC2\xB7 3 edges \xC2\xB7 2 open stubs"},
      {seed_workspace(1'000'000'000'000).notes, "6 nodes \xC2\xB7 3 edges \xC2\xB7 1 open stubs"},
      {{note("A", "[[B]]"), note("B", "[[A]]")}, "2 nodes \xC2\xB7 2 edges \xC2\xB7 0 open stubs"},
  };
  for (const auto& t : cases) EXPECT_EQ(graph_stats_line(layout_graph(t.notes, kArea, false)), t.line);
}

TEST(IdeaGraphLayout, TheLaterNodeWinsAClick) {
  std::vector<Note> notes = {note("A"), note("B"), note("S", "", true)};
  GraphLayout g;
  g.positions = {{100, 100}, {108, 100}, {200, 200}};
  const struct {
    GraphPoint pointer;
    std::optional<std::size_t> hit;
  } cases[] = {
      {{104, 100}, 1},  // inside both squares
      {{89, 100}, 0},   // 11 px left of A: its edge
      {{88.9f, 100}, std::nullopt},
      {{119, 111}, 1},  // B's corner
      {{209, 209}, 2},  // a stub reaches 9 px
      {{209.5f, 200}, std::nullopt},
  };
  for (const auto& t : cases) EXPECT_EQ(node_at(g, notes, t.pointer), t.hit) << t.pointer.x << "," << t.pointer.y;
}

TEST(IdeaGraphLayout, LabelSitsBelowEvenNodesAndAboveOddOnesUnlessAtTheTop) {
  EXPECT_EQ(label_offset(0, 300, 50), 16);
  EXPECT_EQ(label_offset(1, 300, 50), -14);
  EXPECT_EQ(label_offset(1, 75.9f, 50), 16);
  EXPECT_EQ(label_offset(1, 76, 50), -14);
}

TEST(IdeaGraphLabels, TheOpenNoteThenItsNeighboursThenTheBestLinkedClaimRoomFirst) {
  GraphLayout g;
  g.positions.resize(6);
  // 0–1, 2–1, 3–4, 3–5, 4–5, 5–0: node 5 has three edges, 1, 3 and 4 two, 0 two, 2 one.
  g.edges = {{0, 1}, {2, 1}, {3, 4}, {3, 5}, {4, 5}, {5, 0}};
  EXPECT_EQ(label_order(g, std::nullopt), (std::vector<std::size_t>{5, 0, 1, 3, 4, 2}));
  EXPECT_EQ(label_order(g, 2), (std::vector<std::size_t>{2, 1, 5, 0, 3, 4}));
  EXPECT_EQ(label_order(g, 3), (std::vector<std::size_t>{3, 5, 4, 0, 1, 2}));
}

TEST(IdeaGraphLabels, ALabelIsDrawnOnlyWhereItOverlapsNoneDrawnBefore) {
  const struct {
    const char* what;
    std::vector<LabelBox> boxes;
    std::vector<std::size_t> order;
    std::vector<bool> drawn;
  } cases[] = {
      {"apart: all", {{0, 0, 10, 5}, {20, 0, 30, 5}, {0, 10, 10, 15}}, {0, 1, 2}, {true, true, true}},
      {"touching edges do not overlap", {{0, 0, 10, 5}, {10, 0, 20, 5}, {0, 5, 10, 10}}, {0, 1, 2}, {true, true, true}},
      {"the first in order wins", {{0, 0, 10, 5}, {5, 2, 15, 7}}, {1, 0}, {false, true}},
      // 1 hides behind 0, so 2 (which only 1 would have covered) shows.
      {"a hidden label covers nothing", {{0, 0, 10, 5}, {8, 0, 18, 5}, {16, 0, 26, 5}}, {0, 1, 2}, {true, false, true}},
      {"far apart, in different cells", {{0, 0, 300, 5}, {1000, 900, 1010, 905}, {290, 4, 1005, 901}}, {0, 1, 2},
       {true, true, false}},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(labels_that_fit(t.boxes, t.order), t.drawn) << t.what;
    std::vector<LabelBox> shown;
    for (std::size_t i = 0; i < t.boxes.size(); ++i) {
      if (t.drawn[i]) shown.push_back(t.boxes[i]);
    }
    EXPECT_EQ(overlapping_boxes(shown), 0u) << t.what;
  }
  EXPECT_EQ(overlapping_boxes({{0, 0, 10, 5}, {5, 2, 15, 7}, {40, 0, 50, 5}}), 2u);
}

bool same_bits(const GraphLayout& a, const GraphLayout& b) {
  if (a.positions.size() != b.positions.size() || a.edges != b.edges || a.stubs != b.stubs) return false;
  for (std::size_t i = 0; i < a.positions.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(a.positions[i].x) != std::bit_cast<std::uint32_t>(b.positions[i].x) ||
        std::bit_cast<std::uint32_t>(a.positions[i].y) != std::bit_cast<std::uint32_t>(b.positions[i].y)) {
      return false;
    }
  }
  return true;
}

// n notes, each linking to a few others (some to titles no note has, some to itself), every
// fifth one a stub.
std::vector<Note> linked_notes(std::size_t n) {
  std::vector<Note> notes;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string body = "[[N" + std::to_string((i * 7 + 3) % n) + "]] [[N" + std::to_string(i) + "]] [[N" +
                             std::to_string(i * 31 % (n + 5)) + "]]";
    notes.push_back(note("N" + std::to_string(i), i % 5 == 4 ? "" : body, i % 5 == 4));
  }
  return notes;
}

TEST(IdeaGraphLayout, TheSweepGivesTheReferencePositionsBitForBit) {
  // Sizes around the sweep's block of rows and its pipeline's fill, areas too narrow or too low
  // for their bounds, and a crowded start where nodes sit closer than 1 px.
  const struct {
    std::size_t n;
    GraphArea area;
    bool reduce_motion;
  } cases[] = {
      {1, kArea, false},   {2, kArea, false},   {3, kArea, true},    {15, kArea, false},
      {16, kArea, false},  {17, kArea, true},   {31, kArea, false},  {32, kArea, false},
      {33, kArea, false},  {48, kArea, true},   {100, kArea, false}, {257, kArea, false},
      {40, {0, 0, 40, kGraphAreaHeight}, false},                     {40, {10, 10, 300, 30}, false},
      {1200, {0, 0, 700, kGraphAreaHeight}, true},
  };
  for (const auto& t : cases) {
    const GraphKey key = graph_key(linked_notes(t.n), t.area, t.reduce_motion);
    const GraphLayout fast = layout_graph(key), slow = reference::layout_graph(key);
    EXPECT_TRUE(same_bits(fast, slow)) << t.n << " notes in " << t.area.width << "x" << t.area.height;
  }
}

constexpr float kWidth = 600;
const GraphArea kLocal{0, 0, kWidth, kGraphAreaHeight};

// The finished layout of `notes`: asked for, then asked again once the worker is done. The wait
// only guards against a worker that never ends: a loaded machine can take many times the layout's
// own CPU time to give it.
const GraphLayout& settled(GraphLayoutCache& cache, const std::vector<Note>& notes, GraphArea area = kLocal,
                           bool reduce = false) {
  cache.layout(notes, area.width, area.height, reduce);
  EXPECT_TRUE(cache.wait_idle(std::chrono::seconds(120)));
  return cache.layout(notes, area.width, area.height, reduce);
}

TEST(IdeaGraphLayoutCache, TheWorkersLayoutIsTheFreshRunBitForBit) {
  std::vector<Note> notes = seed_workspace(1'000'000'000'000).notes;
  GraphLayoutCache cache;
  // The first pass draws the start positions while the run goes on.
  const GraphLayout& first = cache.layout(notes, kWidth, kGraphAreaHeight, false);
  EXPECT_FALSE(cache.last_was_hit());
  ASSERT_EQ(first.positions.size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(first.positions[i], start_position(i, notes.size(), kLocal));
  EXPECT_EQ(first.edges, layout_graph(notes, kLocal, false).edges);
  EXPECT_TRUE(same_bits(settled(cache, notes), layout_graph(notes, kLocal, false)));
  EXPECT_TRUE(cache.last_was_hit());
  EXPECT_EQ(cache.layout_runs(), 1u);

  // What the layout does not read keeps it; each thing it reads starts a run whose result is
  // the fresh run's, bit for bit.
  notes[0].body += " more words";
  notes[0].tags.push_back("x");
  notes[0].updatedAt += 5;
  notes[1].title = "DYNAMIC ISLAND";
  cache.layout(notes, kWidth, kGraphAreaHeight, false);
  EXPECT_TRUE(cache.last_was_hit());
  EXPECT_EQ(cache.layout_runs(), 1u);

  const auto renews = [&](auto change) {
    std::vector<Note> changed = notes;
    GraphArea area = kLocal;
    bool reduce = false;
    change(changed, area, reduce);
    const std::uint64_t runs = cache.layout_runs();
    cache.layout(changed, area.width, area.height, reduce);
    const bool started = !cache.last_was_hit() && cache.layout_runs() == runs + 1;
    const bool equal = same_bits(settled(cache, changed, area, reduce), layout_graph(changed, area, reduce));
    return started && equal && cache.last_was_hit();
  };
  EXPECT_TRUE(renews([](auto& n, auto&, auto&) { n[2].title = "Other"; }));
  EXPECT_TRUE(renews([](auto& n, auto&, auto&) { n[0].body += " [[Doctrine]]"; }));
  EXPECT_TRUE(renews([](auto& n, auto&, auto&) { n[5].stub = false; }));
  EXPECT_TRUE(renews([](auto& n, auto&, auto&) { n.push_back(note("New")); }));
  EXPECT_TRUE(renews([](auto& n, auto&, auto&) { std::swap(n[0], n[1]); }));
  EXPECT_TRUE(renews([](auto&, auto& a, auto&) { a.width += 1; }));
  EXPECT_TRUE(renews([](auto&, auto& a, auto&) { a.height += 1; }));
  EXPECT_TRUE(renews([](auto&, auto&, auto& r) { r = true; }));
}

TEST(IdeaGraphLayoutCache, ANewerChangeSupersedesTheRunUnderWayAndNotesKeepTheirPlaces) {
  std::vector<Note> notes;
  for (int i = 0; i < 300; ++i) notes.push_back(note("n" + std::to_string(i), i ? "[[n0]]" : ""));
  GraphLayoutCache cache;
  const GraphLayout before = settled(cache, notes);

  // While the run for the added note goes on, the old notes stay where they were and the new
  // one starts on the ellipse; edges and stubs are the new input's.
  std::vector<Note> one_more = notes;
  one_more.insert(one_more.begin(), note("Fresh", "[[n1]]", true));
  const GraphLayout& interim = cache.layout(one_more, kWidth, kGraphAreaHeight, false);
  EXPECT_TRUE(cache.pending());
  EXPECT_EQ(interim.positions[0], start_position(0, one_more.size(), kLocal));
  for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(interim.positions[i + 1], before.positions[i]);
  EXPECT_EQ(interim.edges.size(), notes.size());
  EXPECT_EQ(interim.stubs, 1u);

  // A newer change before that run ends: only the newest input's layout is ever shown.
  std::vector<Note> newest = one_more;
  newest.push_back(note("Last"));
  cache.layout(newest, kWidth, kGraphAreaHeight, false);
  EXPECT_EQ(cache.layout_runs(), 3u);
  EXPECT_TRUE(same_bits(settled(cache, newest), layout_graph(newest, kLocal, false)));

  // Back to an input whose layout is the finished one: shown at once, no run (unless the run
  // for the step between finished in the moment between the two calls, which then renews it).
  cache.layout(one_more, kWidth, kGraphAreaHeight, false);
  const GraphLayout& back = cache.layout(newest, kWidth, kGraphAreaHeight, false);
  if (cache.layout_runs() == 4u) {
    EXPECT_TRUE(cache.last_was_hit());
    EXPECT_FALSE(cache.pending());
    EXPECT_TRUE(same_bits(back, layout_graph(newest, kLocal, false)));
  }
  EXPECT_TRUE(same_bits(settled(cache, newest), layout_graph(newest, kLocal, false)));
}

TEST(IdeaGraphLayoutCache, APausedRunWaitsWhereItIsAndEndsAsTheFreshRunBitForBit) {
  std::vector<Note> notes;
  for (int i = 0; i < 1500; ++i) notes.push_back(note("n" + std::to_string(i), "[[n" + std::to_string(i / 2) + "]]"));
  const CowVector<Note> shared(notes);
  GraphLayoutCache cache;
  cache.layout(shared, kWidth, kGraphAreaHeight, false);
  cache.pause();
  EXPECT_TRUE(cache.paused());
  // Held: the run neither ends nor starts again, however long the screen stays away.
  EXPECT_FALSE(cache.wait_idle(std::chrono::milliseconds(300)));
  EXPECT_TRUE(cache.pending());
  EXPECT_EQ(cache.layout_runs(), 1u);
  // Paused and resumed several times over, the run goes on from where it stood.
  for (int k = 0; k < 3; ++k) {
    const GraphLayout& interim = cache.layout(shared, kWidth, kGraphAreaHeight, false);
    EXPECT_FALSE(cache.paused());
    EXPECT_EQ(interim.positions[7], start_position(7, notes.size(), kLocal));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cache.pause();
  }
  const GraphLayout& done = settled(cache, notes);
  EXPECT_EQ(cache.layout_runs(), 1u);
  EXPECT_TRUE(same_bits(done, layout_graph(notes, kLocal, false)));
}

TEST(IdeaGraphLayoutCache, NotesSharedWithTheCallerAreNotCompared) {
  const CowVector<Note> shared(seed_workspace(1'000'000'000'000).notes);
  GraphLayoutCache cache;
  cache.layout(shared, kWidth, kGraphAreaHeight, false);
  ASSERT_TRUE(cache.wait_idle(std::chrono::seconds(30)));
  cache.layout(shared, kWidth, kGraphAreaHeight, false);
  const std::uint64_t version = cache.shown_version();
  cache.layout(shared, kWidth, kGraphAreaHeight, false);
  EXPECT_TRUE(cache.last_was_hit());
  EXPECT_EQ(cache.shown_version(), version);
  // An equal copy of its own is taken in once, then shared.
  const CowVector<Note> equal(std::vector<Note>(shared.get()));
  cache.layout(equal, kWidth, kGraphAreaHeight, false);
  EXPECT_TRUE(cache.last_was_hit());
  const std::uint64_t taken = cache.shown_version();
  cache.layout(equal, kWidth, kGraphAreaHeight, false);
  EXPECT_EQ(cache.shown_version(), taken);
  EXPECT_EQ(cache.layout_runs(), 1u);
}

TEST(IdeaGraphLayout, NarrowAreasHoldNodesAtTheCentre) {
  const std::vector<Note> notes = {note("A", "[[B]]"), note("B"), note("C"), note("D", "", true)};
  for (const float width : {0.0f, 40.0f, 51.0f, 52.0f}) {
    const GraphArea area{10, 20, width, kGraphAreaHeight};
    const GraphLayout g = layout_graph(notes, area, false);
    ASSERT_EQ(g.positions.size(), notes.size());
    for (const auto& p : g.positions) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << width;
      EXPECT_EQ(p.x, area.centre().x) << width;
      EXPECT_GE(p.y, area.top + 20) << width;
      EXPECT_LE(p.y, area.top + area.height - 20) << width;
    }
  }
  EXPECT_TRUE(layout_graph({}, GraphArea{0, 0, 0, 0}, false).positions.empty());
}

TEST(IdeaGraphLayout, NodesStayInsideTheBounds) {
  std::vector<Note> notes;
  for (int i = 0; i < 40; ++i) notes.push_back(note("n" + std::to_string(i), i ? "[[n0]]" : ""));
  const GraphLayout g = layout_graph(notes, kArea, false);
  for (const auto& p : g.positions) {
    EXPECT_GE(p.x, kArea.left + 26);
    EXPECT_LE(p.x, kArea.left + kArea.width - 26);
    EXPECT_GE(p.y, kArea.top + 20);
    EXPECT_LE(p.y, kArea.top + kArea.height - 20);
  }
}

}  // namespace
}  // namespace orv
