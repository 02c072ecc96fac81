// Catalogue build, route plans and search pages: the fast paths and the reference beside them.
// Runs on the embedded catalogue, or on a synthetic one of the same size when the program was
// built without the generated documents.
#include <benchmark/benchmark.h>

#include "catalog/embedded.hpp"
#include "catalog/ranking.hpp"
#include "catalog/route_plan.hpp"
#include "reference_scoring.hpp"
#include "synthetic_catalogue.hpp"

namespace {

using namespace orv;

// The documents are made on the first call and kept for the rest of the run, so later builds read
// the same input.
const synthetic::Documents& synthetic_documents() {
  static const synthetic::Documents docs = synthetic::make_documents(21505, 160);
  return docs;
}

CellCatalogue make_catalogue() {
  if (embedded_documents_generated()) return build_catalogue();
  const auto& d = synthetic_documents();
  return std::move(build_catalogue_from(d.base, d.presets, d.imported)).value();
}

// Built on first use and shared by the query benchmarks, so a fast path and its reference answer
// from the same cells. They take it before their timed loop, which keeps the build out of the
// measured time.
const CellCatalogue& catalogue() {
  static const CellCatalogue cat = make_catalogue();
  return cat;
}

// Picked by the benchmark's argument: DenseRange(0, 4) runs indexes 0 to 4, one for each task
// here. A change in the number of tasks must change those ranges too, or an index could run past
// the end or a task go untimed.
const char* const kTasks[] = {
    "review this diff for a credential leak, then run the tests",
    "make the checkout page fast and reduce latency",
    "refactor the database migration and add regression tests",
    "research the evidence and draft a brief with citations",
    "design a calm settings screen with clear hierarchy",
};

// Calls the builders directly instead of catalogue(), whose static would leave nothing to build
// after the first call.
void BM_BuildCatalogue(benchmark::State& state) {
  for (auto _ : state) {
    if (embedded_documents_generated()) {
      benchmark::DoNotOptimize(build_catalogue());
    } else {
      const auto& d = synthetic_documents();
      benchmark::DoNotOptimize(build_catalogue_from(d.base, d.presets, d.imported));
    }
  }
}
BENCHMARK(BM_BuildCatalogue)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RoutePlan(benchmark::State& state) {
  const auto& cat = catalogue();
  const Workspace ws;
  const char* task = kTasks[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(build_route_plan(cat, task, ws, 8, 32));
}
BENCHMARK(BM_RoutePlan)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Takes the same task, default workspace and limits (8 and 32) as BM_RoutePlan, so the pair can be
// compared. This one reports milliseconds and the fast one microseconds: 2 ms here is 2,000 us
// there.
void BM_RoutePlanReference(benchmark::State& state) {
  const auto& cat = catalogue();
  const Workspace ws;
  const char* task = kTasks[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(reference::build_route_plan(cat, task, ws, 8, 32));
}
BENCHMARK(BM_RoutePlanReference)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchPage(benchmark::State& state) {
  const auto& cat = catalogue();
  const Workspace ws;
  const char* task = kTasks[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(search_cells(cat, task, std::nullopt, false, ws, 20, 0));
}
BENCHMARK(BM_SearchPage)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_SearchPageReference(benchmark::State& state) {
  const auto& cat = catalogue();
  const Workspace ws;
  const char* task = kTasks[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(reference::search_cells(cat, task, std::nullopt, false, ws, 20, 0));
}
BENCHMARK(BM_SearchPageReference)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmptyQueryPage(benchmark::State& state) {
  const auto& cat = catalogue();
  const Workspace ws;
  for (auto _ : state) benchmark::DoNotOptimize(search_cells(cat, "", std::nullopt, false, ws, 40, 0));
}
BENCHMARK(BM_EmptyQueryPage)->Unit(benchmark::kMicrosecond);

// Asks for the same page as BM_EmptyQueryPage with one category set, so the difference between the
// two is the effect of the category filter.
void BM_EmptyQueryFamilyPage(benchmark::State& state) {
  const auto& cat = catalogue();
  const Workspace ws;
  for (auto _ : state) benchmark::DoNotOptimize(search_cells(cat, "", std::string_view("design"), false, ws, 40, 0));
}
BENCHMARK(BM_EmptyQueryFamilyPage)->Unit(benchmark::kMicrosecond);

void BM_EmptyQueryPageReference(benchmark::State& state) {
  const auto& cat = catalogue();
  const Workspace ws;
  for (auto _ : state) benchmark::DoNotOptimize(reference::search_cells(cat, "", std::nullopt, false, ws, 40, 0));
}
BENCHMARK(BM_EmptyQueryPageReference)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
