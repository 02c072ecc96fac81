// The idea graph: a fresh layout of a large brain (what every pass paid before the layout was
// kept) against a pass that finds the kept layout still valid; and the whole Brain screen's pass
// through the headless driver, both ways.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "screens/idea_graph_layout.hpp"
#include "shell/frame.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "ui_driver.hpp"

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

// The Brain screen's pass over the large brain, wide layout. `fresh` drops the kept layout
// before every pass, as a pass without the cache would compute it.
void brain_passes(benchmark::State& state, bool fresh) {
  testing::UiDriver d;
  Workspace w = seed_workspace(1'700'000'000'000);
  w.notes = large_brain();
  d.write_file("workspace.json", write_workspace_json(w));
  d.start();
  navigate(d.state(), Screen::Brain);
  d.pass(2);
  for (auto _ : state) {
    if (fresh) d.state().graph_cache.reset();
    d.pass();
  }
  if (!fresh && !d.state().graph_cache->last_was_hit()) state.SkipWithError("the kept layout was not reused");
  state.counters["shapes"] = static_cast<double>(d.shapes().size());
}

void BM_BrainPassCacheHit(benchmark::State& state) { brain_passes(state, false); }
void BM_BrainPassFreshLayout(benchmark::State& state) { brain_passes(state, true); }
BENCHMARK(BM_BrainPassCacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrainPassFreshLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
