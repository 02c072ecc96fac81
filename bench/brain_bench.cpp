// The idea graph: a fresh layout of a large brain (what every pass paid before the layout was
// kept) against a pass that finds the kept layout still valid.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "screens/idea_graph_layout.hpp"

namespace {

using namespace orv;

// 1,000 notes with 1,500 links between them, every one of which names a note.
std::vector<Note> large_brain() {
  constexpr int n = 1000;
  std::vector<Note> notes;
  notes.reserve(n);
  for (int i = 0; i < n; ++i) {
    std::string body = "An idea about part " + std::to_string(i) + " that leans on [[Note " +
                       std::to_string((i * 7 + 1) % n) + "]]";
    if (i % 2 == 0) body += " and answers [[Note " + std::to_string((i * 13 + 6) % n) + "]]";
    body += ". It keeps a paragraph of ordinary prose so the body is not only links.";
    notes.push_back(
        Note{"note_" + std::to_string(i), "Note " + std::to_string(i), body, {"bench"}, false, "workspace", 0, 0});
  }
  return notes;
}

const GraphArea kArea{24, 180, 620, kGraphAreaHeight};

void BM_GraphFreshLayout(benchmark::State& state) {
  const std::vector<Note> notes = large_brain();
  std::size_t edges = 0;
  for (auto _ : state) {
    GraphLayout g = layout_graph(notes, kArea, false);
    edges = g.edges.size();
    benchmark::DoNotOptimize(g.positions.data());
  }
  state.counters["edges"] = static_cast<double>(edges);
}
BENCHMARK(BM_GraphFreshLayout)->Unit(benchmark::kMillisecond);

void BM_GraphCacheHit(benchmark::State& state) {
  const std::vector<Note> notes = large_brain();
  GraphLayoutCache cache;
  cache.layout(notes, kArea, false);
  for (auto _ : state) {
    const GraphLayout& g = cache.layout(notes, kArea, false);
    benchmark::DoNotOptimize(g.positions.data());
  }
  if (!cache.last_was_hit()) state.SkipWithError("the kept layout was not reused");
}
BENCHMARK(BM_GraphCacheHit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
