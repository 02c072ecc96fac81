// The Ovix screen's log tail over a 100,000-line ovix.log: the cache keyed by size and
// modification time, a fresh read on every pass, and the plain full split beside them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "reference_log_tail.hpp"
#include "catalog/log_tail.hpp"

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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove(big_log(), ec);
  return 0;
}
