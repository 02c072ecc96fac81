// The idea graph: a fresh layout of a large brain (what every pass paid before the layout was
// kept) against a pass that finds the kept layout still valid; and the whole Brain screen's pass
// through the headless driver, both ways.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "mcp/brain_tools.hpp"
#include "reference_graph_layout.hpp"
#include "screens/brain/idea_graph_layout.hpp"
#include "shell/frame.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "ui_driver.hpp"

namespace {

using namespace orv;

// n notes (1,000 unless said) with 1.5 n links between them, every one of which names a note.
std::vector<Note> large_brain(int n = 1000) {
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

// One whole layout of n notes, the sweep against the reference loop it must equal. Run one
// size and one side at a time (a filter such as BM_GraphLayout/fast/5000) to time them in turn.
void graph_layout(benchmark::State& state, bool fast) {
  const GraphKey key = graph_key(large_brain(static_cast<int>(state.range(0))), kArea, false);
  for (auto _ : state) {
    GraphLayout g = fast ? layout_graph(key) : reference::layout_graph(key);
    benchmark::DoNotOptimize(g.positions.data());
  }
  const double n = static_cast<double>(state.range(0));
  state.counters["pairs_per_s"] =
      benchmark::Counter(90 * n * (n - 1) / 2 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_GraphLayoutFast(benchmark::State& state) { graph_layout(state, true); }
void BM_GraphLayoutReference(benchmark::State& state) { graph_layout(state, false); }
BENCHMARK(BM_GraphLayoutFast)->Name("BM_GraphLayout/fast")->Arg(2000)->Arg(5000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GraphLayoutReference)->Name("BM_GraphLayout/reference")->Arg(2000)->Arg(5000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// Both sides at n notes, and whether every position is the reference's to the bit.
void BM_GraphLayoutEqualsReference(benchmark::State& state) {
  const GraphKey key = graph_key(large_brain(static_cast<int>(state.range(0))), kArea, false);
  bool same = true;
  for (auto _ : state) {
    const GraphLayout fast = layout_graph(key), slow = reference::layout_graph(key);
    same = fast.positions.size() == slow.positions.size() &&
           std::memcmp(fast.positions.data(), slow.positions.data(), fast.positions.size() * sizeof(GraphPoint)) == 0;
  }
  state.counters["positions_equal"] = same ? 1 : 0;
  if (!same) state.SkipWithError("the positions differ from the reference's");
}
BENCHMARK(BM_GraphLayoutEqualsReference)->Arg(2000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GraphCacheHit(benchmark::State& state) {
  const std::vector<Note> notes = large_brain();
  GraphLayoutCache cache;
  cache.layout(notes, kArea.width, kArea.height, false);
  cache.wait_idle(std::chrono::minutes(1));
  for (auto _ : state) {
    const GraphLayout& g = cache.layout(notes, kArea.width, kArea.height, false);
    benchmark::DoNotOptimize(g.positions.data());
  }
  if (!cache.last_was_hit()) state.SkipWithError("the kept layout was not reused");
}
BENCHMARK(BM_GraphCacheHit)->Unit(benchmark::kMicrosecond);

// The Brain screen's pass over the large brain, wide layout. `fresh` drops the kept layout
// before every pass: the pass then takes the layout's input, starts a run on the worker and
// draws the start positions.
void brain_passes(benchmark::State& state, bool fresh) {
  testing::UiDriver d;
  Workspace w = seed_workspace(1'700'000'000'000);
  w.notes = large_brain();
  d.write_file("workspace.json", write_workspace_json(w));
  d.start();
  navigate(d.state(), Screen::Brain);
  d.pass(2);
  for (auto _ : state) {
    if (fresh) d.state().brain.graph_cache.reset();
    d.pass();
  }
  if (!fresh && !d.state().brain.graph_cache->last_was_hit()) state.SkipWithError("the kept layout was not reused");
  state.counters["shapes"] = static_cast<double>(d.shapes().size());
}

void BM_BrainPassCacheHit(benchmark::State& state) { brain_passes(state, false); }
void BM_BrainPassFreshLayout(benchmark::State& state) { brain_passes(state, true); }
BENCHMARK(BM_BrainPassCacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrainPassFreshLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window with 5,000 notes: its first frame on the Brain (building the state included), then
// "Write note" and the passes after it, back to back for two seconds of wall time, while a new
// layout is made. Reports the first frame, the pass that wrote (it also saves the workspace) and
// the longest pass after it.
void BM_BrainWriteNoteAtFiveThousand(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  for (auto _ : state) {
    testing::DriverOptions o;
    o.settle_graph = false;
    testing::UiDriver d(o);
    Workspace w = seed_workspace(1'700'000'000'000);
    w.notes = large_brain(5000);
    d.write_file("workspace.json", write_workspace_json(w));
    const auto t0 = clock::now();
    d.start();
    navigate(d.state(), Screen::Brain);
    d.pass();
    state.counters["first_frame_ms"] = ms(clock::now() - t0);
    d.pass(3);

    AppState& s = d.state();
    s.brain.note_title = "Bench note";
    s.brain.note_body = "leans on [[Note 1]]";
    const auto t1 = clock::now();
    write_note(s.workspace, std::nullopt, s.brain.note_title, s.brain.note_body, {}, 1'800'000'000'000);
    s.dirty = true;
    d.pass();
    state.counters["write_pass_ms"] = ms(clock::now() - t1);
    std::vector<double> passes;
    const auto until = clock::now() + std::chrono::seconds(2);
    while (clock::now() < until) {
      const auto p0 = clock::now();
      d.pass();
      passes.push_back(ms(clock::now() - p0));
    }
    std::sort(passes.begin(), passes.end());
    state.counters["later_pass_median_ms"] = passes[passes.size() / 2];
    state.counters["later_pass_longest_ms"] = passes.back();
    state.counters["later_passes_over_50ms"] =
        static_cast<double>(std::count_if(passes.begin(), passes.end(), [](double t) { return t > 50; }));
    state.counters["passes_in_2s"] = static_cast<double>(passes.size());
    state.counters["layout_still_running"] = d.state().brain.graph_cache->pending() ? 1 : 0;
  }
}
BENCHMARK(BM_BrainWriteNoteAtFiveThousand)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
