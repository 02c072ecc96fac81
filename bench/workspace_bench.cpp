// A grown workspace on the paths that pay for its size: tool-call round trips and the window's
// save, each beside the floor that any save of a file that size pays (write, flush, rename,
// flush of the folder) measured in the same run, and the save taken apart step by step.
//
// The round trips report medians of 20: call_ms, floor_ms, tool_ms (the tool alone on a workspace
// in memory) and over_ms = call_ms - (1.5 * floor_ms + the tool's allowance: 1 ms for a search,
// 3 ms for a route plan). over_ms at or below zero meets the target.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "mcp/server.hpp"
#include "mcp/tool_frame.hpp"
#include "platform/files.hpp"
#include "shell/save_all.hpp"
#include "store/load.hpp"
#include "store/merge.hpp"
#include "store/save.hpp"
#include "store/workspace_json.hpp"
#include "support/generated_workspace.hpp"
#include "ui_driver.hpp"

namespace {

using namespace orv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 20;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

fs::path fresh_folder(const std::string& tag) {
  const fs::path dir = fs::temp_directory_path() / ("orv-ws-bench-" + std::to_string(::getpid()) + "-" + tag);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The floor: a durable replace of `bytes` bytes, done by hand.
double durable_replace_ms(const fs::path& dir, const std::string& bytes) {
  const fs::path tmp = dir / "floor.tmp";
  const fs::path target = dir / "floor.json";
  const auto t = Clock::now();
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  ::rename(tmp.c_str(), target.c_str());
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dfd);
  ::close(dfd);
  return ms_since(t);
}

const Workspace& workspace_of(std::size_t notes) {
  static std::vector<std::pair<std::size_t, Workspace>> made;
  for (const auto& [n, w] : made) {
    if (n == notes) return w;
  }
  made.emplace_back(notes, notes == 0 ? seed_workspace(1'700'000'000'000) : testing::generated_workspace(notes));
  return made.back().second;
}

struct Figures {
  std::vector<double> call, floor;
};

void report(benchmark::State& state, const Figures& f, double tool_ms, double allowance_ms, std::size_t bytes) {
  const double call = median(f.call), floor = median(f.floor);
  state.counters["call_ms"] = call;
  state.counters["floor_ms"] = floor;
  state.counters["tool_ms"] = tool_ms;
  state.counters["x_floor"] = call / floor;
  state.counters["over_ms"] = call - (1.5 * floor + allowance_ms);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void tool_round_trip(benchmark::State& state, const std::string& tool, const json::Value& args, double allowance) {
  const std::size_t notes = static_cast<std::size_t>(state.range(0));
  const fs::path dir = fresh_folder(tool + std::to_string(notes));
  (void)write_workspace_file(dir, workspace_of(notes));
  const std::string text = write_workspace_json(workspace_of(notes));
  McpServerPtr server = new_mcp_server(dir);
  server->sidecar.baseUrl = "http://127.0.0.1:9";  // nothing listens: the rules classify
  const json::Value request = {
      {"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", tool}, {"arguments", args}}}};
  (void)handle_message(*server, request);  // the first call reads the file; so does every call today

  Figures f;
  std::vector<double> tool_alone;
  for (auto _ : state) {
    for (int k = 0; k < kRounds; ++k) {
      f.floor.push_back(durable_replace_ms(dir, text));
      const auto t = Clock::now();
      benchmark::DoNotOptimize(handle_message(*server, request));
      f.call.push_back(ms_since(t));
      Workspace w = workspace_of(notes);
      const auto t2 = Clock::now();
      benchmark::DoNotOptimize(dispatch_tool(*server, tool, args, w, 1'700'000'000'000));
      tool_alone.push_back(ms_since(t2));
    }
  }
  report(state, f, median(tool_alone), allowance, text.size());
  server.reset();
  fs::remove_all(dir);
}

void BM_SearchSkills(benchmark::State& state) {
  tool_round_trip(state, "search_skills", {{"query", "cache layer for a slow service"}}, 1.0);
}
BENCHMARK(BM_SearchSkills)->Arg(0)->Arg(1'000)->Arg(5'000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RouteTask(benchmark::State& state) {
  tool_round_trip(state, "route_task", {{"task", "Design a cache in front of a slow service and prove it works"}},
                  3.0);
}
BENCHMARK(BM_RouteTask)->Arg(0)->Arg(1'000)->Arg(5'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The window's save after an install click (save_all, as the Skill Hub's button calls it).
void BM_WindowSaveAfterInstall(benchmark::State& state) {
  const std::size_t notes = static_cast<std::size_t>(state.range(0));
  testing::UiDriver d;
  const std::string text = write_workspace_json(workspace_of(notes));
  d.write_file("workspace.json", text);
  d.start();
  AppState& s = d.state();
  Figures f;
  for (auto _ : state) {
    for (int k = 0; k < kRounds; ++k) {
      f.floor.push_back(durable_replace_ms(d.folder(), text));
      const auto t = Clock::now();
      if (k % 2 == 0) {
        s.workspace.installed.push_back({"cache-layer-" + std::to_string(k), 1'700'000'000'000 + k});
      } else {
        s.workspace.installed.pop_back();
      }
      s.dirty = true;
      save_all(s);
      f.call.push_back(ms_since(t));
    }
  }
  report(state, f, 0, 1.0, text.size());
}
BENCHMARK(BM_WindowSaveAfterInstall)->Arg(5'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the save, step by step, on the 5,000-note workspace ----

void BM_Step_Serialise(benchmark::State& state) {
  const Workspace& w = workspace_of(5'000);
  for (auto _ : state) benchmark::DoNotOptimize(write_workspace_json(w));
}
BENCHMARK(BM_Step_Serialise)->Unit(benchmark::kMillisecond);

// The same after a save of this process, where the unchanged notes are copied from its text:
// 0, the notes still shared with the saved workspace (a call that left them alone); 1, one note
// edited, so that the list is a copy of its own and each note is compared with the saved one.
void BM_Step_SerialiseReusingNotes(benchmark::State& state) {
  const Workspace& w = workspace_of(5'000);
  std::vector<NoteSpan> spans, next_spans;
  const std::string earlier_text = write_workspace_json(w, {}, nullptr, spans);
  const EarlierText earlier{earlier_text, w.notes, spans};
  Workspace changed = w;
  changed.installed.push_back({"cache-layer", 1});
  if (state.range(0) == 1) changed.notes.edit()[2'500].body += " edited";
  std::string buffer;
  for (auto _ : state) {
    buffer = write_workspace_json(changed, std::move(buffer), &earlier, next_spans);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Step_SerialiseReusingNotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Step_Parse(benchmark::State& state) {
  const std::string text = write_workspace_json(workspace_of(5'000));
  for (auto _ : state) benchmark::DoNotOptimize(read_workspace_json(text));
}
BENCHMARK(BM_Step_Parse)->Unit(benchmark::kMillisecond);

void BM_Step_Copy(benchmark::State& state) {
  const Workspace& w = workspace_of(5'000);
  for (auto _ : state) benchmark::DoNotOptimize(clone_workspace(w));
}
BENCHMARK(BM_Step_Copy)->Unit(benchmark::kMillisecond);

// What a tool call pays before its tool runs and after: its copy of the workspace, made over the
// previous call's copy, and the comparison that tells whether the tool changed anything.
void BM_Step_CopyOverPrevious(benchmark::State& state) {
  const Workspace& w = workspace_of(5'000);
  Workspace scratch = w;
  for (auto _ : state) {
    scratch = w;
    benchmark::DoNotOptimize(scratch);
  }
}
BENCHMARK(BM_Step_CopyOverPrevious)->Unit(benchmark::kMillisecond);

// Notes of two copies that no longer share them, compared note by note.
void BM_Step_CompareNotes(benchmark::State& state) {
  const Workspace& w = workspace_of(5'000);
  Workspace copy = w;
  copy.notes = std::vector<Note>(w.notes.get());
  for (auto _ : state) benchmark::DoNotOptimize(copy.notes == w.notes);
}
BENCHMARK(BM_Step_CompareNotes)->Unit(benchmark::kMillisecond);

void BM_Step_Merge(benchmark::State& state) {
  const Workspace& base = workspace_of(5'000);
  Workspace disk = base, mine = base;
  disk.revision += 1;
  disk.notes.edit()[3].body += " theirs";
  disk.notes.edit()[3].updatedAt += 1;
  mine.installed.push_back({"cache-layer", 1});
  for (auto _ : state) benchmark::DoNotOptimize(merge_workspaces(base, disk, mine));
}
BENCHMARK(BM_Step_Merge)->Unit(benchmark::kMillisecond);

void BM_Step_Load(benchmark::State& state) {
  const fs::path dir = fresh_folder("load");
  (void)write_workspace_file(dir, workspace_of(5'000));
  WorkspaceStore store{dir};
  for (auto _ : state) benchmark::DoNotOptimize(load_workspace(store));
  fs::remove_all(dir);
}
BENCHMARK(BM_Step_Load)->Unit(benchmark::kMillisecond);

// A save over a file nobody else changed since this process wrote it.
void BM_Step_SaveUnchangedFile(benchmark::State& state) {
  const fs::path dir = fresh_folder("save");
  (void)write_workspace_file(dir, workspace_of(5'000));
  WorkspaceStore store{dir};
  Workspace w = load_workspace(store);
  Workspace base = clone_workspace(w);
  for (auto _ : state) {
    w.mcpCalls += 1;
    (void)save_workspace(store, w, base);
    state.PauseTiming();
    base = clone_workspace(w);
    state.ResumeTiming();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_Step_SaveUnchangedFile)->Unit(benchmark::kMillisecond)->Iterations(20);

// What a save adds when the file's version was taken within one step of its clock: the whole
// file compared with the text of this process's last save.
void BM_Step_ConfirmContent(benchmark::State& state) {
  const fs::path dir = fresh_folder("confirm");
  const std::string text = write_workspace_json(workspace_of(5'000));
  (void)platform::write_file(dir / "workspace.json", text);
  for (auto _ : state) benchmark::DoNotOptimize(platform::file_holds(dir / "workspace.json", text));
  fs::remove_all(dir);
}
BENCHMARK(BM_Step_ConfirmContent)->Unit(benchmark::kMillisecond);

void BM_Step_DurableReplace(benchmark::State& state) {
  const fs::path dir = fresh_folder("floor");
  const std::string text = write_workspace_json(workspace_of(5'000));
  for (auto _ : state) benchmark::DoNotOptimize(durable_replace_ms(dir, text));
  fs::remove_all(dir);
}
BENCHMARK(BM_Step_DurableReplace)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
