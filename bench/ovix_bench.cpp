// The Ovix screen over a 100,000-line ovix.log: whole headless passes with the log tail cached
// by size and modification time and read afresh, and the tail alone, with the plain full split
// beside them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "reference_log_tail.hpp"
#include "shell/app_state.hpp"
#include "sidecar/log_tail.hpp"
#include "ui_driver.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& big_log() {
  static const fs::path path = [] {
    fs::path p = fs::temp_directory_path() / ("orv-bench-ovix-" + std::to_string(::getpid()) + ".log");
    std::ofstream out(p, std::ios::binary);
    for (int i = 1; i <= 100000; ++i) {
      out << "2026-12-16 01:02:03 ovix-serve: classified request " << i << " in 12 ms (family engineering)\n";
    }
    return p;
  }();
  return path;
}

void BM_LogTail_Cached(benchmark::State& state) {
  orv::LogTailCache cache;
  for (auto _ : state) benchmark::DoNotOptimize(cache.tail(big_log()));
}
BENCHMARK(BM_LogTail_Cached);

void BM_LogTail_Uncached(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orv::read_log_tail(big_log()));
}
BENCHMARK(BM_LogTail_Uncached);

void BM_LogTail_ReferenceFullSplit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orv::reference::log_tail(big_log()));
}
BENCHMARK(BM_LogTail_ReferenceFullSplit);

// A busy log: one line appended before every look. The cache reads on from where it stopped;
// the full read splits the whole file each time.
fs::path busy_log() {
  const fs::path p = fs::temp_directory_path() / ("orv-bench-busy-" + std::to_string(::getpid()) + ".log");
  fs::copy_file(big_log(), p, fs::copy_options::overwrite_existing);
  return p;
}

void BM_LogTail_Appended_Cached(benchmark::State& state) {
  const fs::path p = busy_log();
  orv::LogTailCache cache;
  std::ofstream out(p, std::ios::binary | std::ios::app);
  for (auto _ : state) {
    out << "2026-12-16 01:02:03 ovix-serve: classified another request in 12 ms\n" << std::flush;
    benchmark::DoNotOptimize(cache.tail(p));
  }
  fs::remove(p);
}
BENCHMARK(BM_LogTail_Appended_Cached);

void BM_LogTail_Appended_FullRead(benchmark::State& state) {
  const fs::path p = busy_log();
  std::ofstream out(p, std::ios::binary | std::ios::app);
  for (auto _ : state) {
    out << "2026-12-16 01:02:03 ovix-serve: classified another request in 12 ms\n" << std::flush;
    benchmark::DoNotOptimize(orv::read_log_tail(p));
  }
  fs::remove(p);
}
BENCHMARK(BM_LogTail_Appended_FullRead);

// A megabyte line without a break, looked at again on every pass of an idle screen.
void BM_OvixPass_MegabyteLine(benchmark::State& state) {
  orv::testing::UiDriver d(orv::testing::DriverOptions::starting_on(orv::Screen::Ovix));
  d.start();
  d.write_file("ovix.log", "started\n" + std::string(std::size_t{1} << 20, 'x') + "\nready\n");
  d.pass();
  for (auto _ : state) d.pass();
}
BENCHMARK(BM_OvixPass_MegabyteLine)->Unit(benchmark::kMicrosecond);

// One driver for both pass benchmarks: building the state (catalogue, fonts) is not what is
// measured.
std::unique_ptr<orv::testing::UiDriver> g_window;

orv::testing::UiDriver& ovix_window() {
  if (!g_window) {
    g_window = std::make_unique<orv::testing::UiDriver>(orv::testing::DriverOptions::starting_on(orv::Screen::Ovix));
    fs::copy_file(big_log(), g_window->folder() / "ovix.log", fs::copy_options::overwrite_existing);
    g_window->start().pass();
  }
  return *g_window;
}

void BM_OvixPass_Cached(benchmark::State& state) {
  auto& d = ovix_window();
  for (auto _ : state) d.pass();
}
BENCHMARK(BM_OvixPass_Cached)->Unit(benchmark::kMicrosecond);

void BM_OvixPass_Uncached(benchmark::State& state) {
  auto& d = ovix_window();
  for (auto _ : state) {
    d.state().ovix.ovix_log_tail = orv::LogTailCache{};
    d.pass();
  }
}
BENCHMARK(BM_OvixPass_Uncached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_window.reset();
  std::error_code ec;
  fs::remove(big_log(), ec);
  return 0;
}
