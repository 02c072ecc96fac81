// Each step of the start of `--mcp`, as new_mcp_server and the first requests take them, beside
// the run-time build from the documents that the embedded image replaces (read from the build
// folder, as the program holds only the image).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "catalog/embedded.hpp"
#include "catalog/route_plan.hpp"
#include "mcp/instructions.hpp"
#include "mcp/server.hpp"
#include "sidecar/settings.hpp"
#include "store/load.hpp"
#include "support/catalogue_documents.hpp"

namespace {

using namespace orv;

// Gives a path that does not exist yet; nothing here creates the folder, so that is left to the
// code under test. The process id keeps two running benches apart and the counter keeps calls
// within one process apart. The removal clears what an earlier process with the same id may have
// left, which would otherwise turn a first start into a later one.
std::filesystem::path fresh_folder() {
  static int n = 0;
  auto dir = std::filesystem::temp_directory_path() / ("orv-startup-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  std::filesystem::remove_all(dir);
  return dir;
}

void BM_OpenEmbeddedImage(benchmark::State& state) {
  // DoNotOptimize keeps the otherwise unused result, so the call cannot be dropped as dead work.
  for (auto _ : state) benchmark::DoNotOptimize(build_catalogue());
}
BENCHMARK(BM_OpenEmbeddedImage)->Unit(benchmark::kMillisecond);

// What every start did before: parse, read and index the documents.
void BM_BuildFromDocuments(benchmark::State& state) {
  // Read once, before the loop, so the figure covers building from text in memory and not reading
  // the files from disk.
  const auto d = testing::read_catalogue_documents();
  for (auto _ : state) benchmark::DoNotOptimize(build_catalogue_from(d.base, d.presets, d.imported));
}
// A fixed count of three replaces the library's own search for a suitable number of passes.
BENCHMARK(BM_BuildFromDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadSeededWorkspace(benchmark::State& state) {
  const auto dir = fresh_folder();
  WorkspaceStore store{dir, {}};
  (void)load_workspace(store);  // seeds it
  // The call above has already met the empty folder, so each timed pass loads a workspace that
  // exists. The seeding case is timed on its own below.
  for (auto _ : state) benchmark::DoNotOptimize(load_workspace(store));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadSeededWorkspace)->Unit(benchmark::kMicrosecond);

// A folder can be seeded only once, so each pass needs a new one and a new store over it. Making
// and removing the folder happen with the clock paused, which leaves the first load as the work
// measured.
void BM_SeedWorkspace(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto dir = fresh_folder();
    WorkspaceStore store{dir, {}};
    state.ResumeTiming();
    benchmark::DoNotOptimize(load_workspace(store));
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SeedWorkspace)->Unit(benchmark::kMicrosecond);

void BM_ReadOvixSettings(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_ovix_settings());
}
BENCHMARK(BM_ReadOvixSettings)->Unit(benchmark::kMicrosecond);

void BM_ServerInstructions(benchmark::State& state) {
  // Built outside the loop, so that only the making of the instructions is timed.
  const CellCatalogue cat = build_catalogue();
  for (auto _ : state) benchmark::DoNotOptimize(server_instructions(cat));
}
BENCHMARK(BM_ServerInstructions)->Unit(benchmark::kMicrosecond);

// All passes share one folder, so whatever the first server leaves there is met by the later ones.
// The returned server is a temporary, so its teardown is part of each pass.
void BM_NewMcpServer(benchmark::State& state) {
  const auto dir = fresh_folder();
  for (auto _ : state) benchmark::DoNotOptimize(new_mcp_server(dir));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NewMcpServer)->Unit(benchmark::kMillisecond);

// Called before the loops, so the timed part starts from a parsed message and leaves out the
// parsing of the request text.
json::Value request(const char* text) { return json::Value::parse(text); }

void BM_InitializeAnswer(benchmark::State& state) {
  const auto dir = fresh_folder();
  auto server = new_mcp_server(dir);
  const json::Value msg = request(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  // The result is dereferenced unchecked, so the message must be one that gets an answer. It
  // carries an id, which in JSON-RPC marks a request and not a notification. Writing the answer as
  // text is timed too.
  for (auto _ : state) benchmark::DoNotOptimize(json::compact(*handle_message(*server, msg)));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_InitializeAnswer)->Unit(benchmark::kMicrosecond);

void BM_ToolsListAnswer(benchmark::State& state) {
  const auto dir = fresh_folder();
  // One server serves every pass, and tools/list is the first message it gets: no initialize goes
  // before it.
  auto server = new_mcp_server(dir);
  const json::Value msg = request(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  for (auto _ : state) benchmark::DoNotOptimize(json::compact(*handle_message(*server, msg)));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ToolsListAnswer)->Unit(benchmark::kMicrosecond);

// The route plan of the first route_task on a catalogue just opened: its pages are touched for
// the first time here.
void BM_FirstRoutePlan(benchmark::State& state) {
  const Workspace ws;
  for (auto _ : state) {
    state.PauseTiming();
    // Opened again for each pass with the clock paused. A catalogue kept across passes would have
    // its pages touched by the first plan, and the later passes would no longer measure a first
    // use.
    CellCatalogue cat = build_catalogue();
    state.ResumeTiming();
    benchmark::DoNotOptimize(build_route_plan(cat, "review this diff for a credential leak, then run the tests", ws, 8, 32));
  }
}
BENCHMARK(BM_FirstRoutePlan)->Unit(benchmark::kMillisecond);

void BM_RouteTaskCall(benchmark::State& state) {
  const auto dir = fresh_folder();
  // Unlike the first plan above, the server and its catalogue live through all passes, so this
  // mostly shows repeated calls, with the message handling and the answer's text included.
  auto server = new_mcp_server(dir);
  server->sidecar.baseUrl = "http://127.0.0.1:9";  // nothing listens there: the rules classify
  const json::Value msg = request(
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"route_task","arguments":{"task":"review this diff for a credential leak, then run the tests","install":false}}})");
  for (auto _ : state) benchmark::DoNotOptimize(json::compact(*handle_message(*server, msg)));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RouteTaskCall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
