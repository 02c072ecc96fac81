// The workspace file on the hot path of every tool call (load, then a locked, merging save), and
// the brain graph of a large brain: the indexed links against the reference beside them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "reference_brain.hpp"
#include "store/brain.hpp"
#include "store/load.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"
#include "synthetic_brain.hpp"

namespace {

using namespace orv;
namespace fs = std::filesystem;

Workspace large_workspace() {
  Workspace w = seed_workspace(1'700'000'000'000);
  for (int i = 0; i < 1'000; ++i) {
    w.notes.push_back(seed_note("note_b" + std::to_string(i), "Note " + std::to_string(i),
                                "A body of a few sentences that links to [[Note " + std::to_string((i * 7) % 1000) +
                                    "]] and talks about the work at some length, as notes do.",
                                {"tag"}, false, 1'600'000'000'000 + i));
    w.runs.push_back(seed_run("run_b" + std::to_string(i), "mission-complete", "Mission Complete",
                              "Prove the migration is complete.", i % 7 ? "success" : "failed", 1200 + i,
                              i % 7 ? 100 : 60, 1'600'000'000'000 + i));
  }
  return w;
}

// One tool call's file work: load, change one note, save (the disk copy moved on meanwhile, so
// the save merges).
void BM_LoadAndSave1000Notes1000Runs(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("orv-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  WorkspaceStore store{dir};
  Workspace w = large_workspace();
  (void)write_workspace_file(dir, w);
  int k = 0;
  for (auto _ : state) {
    Workspace loaded = load_workspace(store);
    const Workspace base = clone_workspace(loaded);
    loaded.notes.edit()[0].body = "edit " + std::to_string(k++);
    const SaveOutcome out = save_workspace(store, loaded, base);
    benchmark::DoNotOptimize(out.revision);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadAndSave1000Notes1000Runs)->Unit(benchmark::kMillisecond);

const std::vector<Note>& brain_6000() {
  static const std::vector<Note> notes = synthetic::brain(6'000, 6'000, 4);
  return notes;
}

void BM_BrainGraph6000Notes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(brain_json(brain_6000()));
}
BENCHMARK(BM_BrainGraph6000Notes)->Unit(benchmark::kMillisecond);

void BM_BrainGraph6000NotesReference(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(reference::brain_json(brain_6000()));
}
BENCHMARK(BM_BrainGraph6000NotesReference)->Unit(benchmark::kMillisecond)->Iterations(1);

// The brain_graph answer at 50,000 notes: written straight as text, and as it was written before,
// through the JSON value (the same bytes; a test compares them).
const std::vector<Note>& brain_50000() {
  static const std::vector<Note> notes = synthetic::brain(50'000, 50'000, 4);
  return notes;
}

void BM_BrainGraphText50000Notes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(brain_json_text(brain_50000()));
}
BENCHMARK(BM_BrainGraphText50000Notes)->Unit(benchmark::kMillisecond);

void BM_BrainGraphThroughTheValue50000Notes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(json::pretty(brain_json(brain_50000())));
}
BENCHMARK(BM_BrainGraphThroughTheValue50000Notes)->Unit(benchmark::kMillisecond);

std::string wide_body(int links) {
  std::string body;
  for (int k = 0; k < links; ++k) body += "[[Title " + std::to_string(k) + "]] ";
  return body;
}

void BM_NoteLinks8000Titles(benchmark::State& state) {
  const std::string body = wide_body(8'000);
  for (auto _ : state) benchmark::DoNotOptimize(note_links(body));
}
BENCHMARK(BM_NoteLinks8000Titles)->Unit(benchmark::kMillisecond);

void BM_NoteLinks8000TitlesReference(benchmark::State& state) {
  const std::string body = wide_body(8'000);
  for (auto _ : state) benchmark::DoNotOptimize(reference::note_links(body));
}
BENCHMARK(BM_NoteLinks8000TitlesReference)->Unit(benchmark::kMillisecond);

// 6,000 notes of which one links 8,000 titles: the graph that blocked the server.
void BM_BrainGraphWithOneWideNote(benchmark::State& state) {
  std::vector<Note> notes = brain_6000();
  notes[10].body += wide_body(8'000);
  for (auto _ : state) benchmark::DoNotOptimize(brain_json(notes));
}
BENCHMARK(BM_BrainGraphWithOneWideNote)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
