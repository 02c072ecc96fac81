// Every screen's idle pass through the headless driver: the Skill Hub's with its page cache on and off,
// and the Overview's family counts kept against counting every cell on every pass.
#include <benchmark/benchmark.h>

#include "screens/overview/overview_model.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

void idle_passes(benchmark::State& st, Screen screen, bool cache, const char* query = "") {
  testing::UiDriver d(testing::DriverOptions::starting_on(screen));
  d.start();
  d.state().hub.hub_page_cache.enabled = cache;
  d.state().hub.hub_query = query;
  d.pass(3);
  for (auto _ : st) d.pass();
  st.counters["searches/pass"] = benchmark::Counter(static_cast<double>(d.state().hub.hub_page_cache.searches),
                                                    benchmark::Counter::kAvgIterations);
}

void BM_IdlePass_SkillHub_CacheOn(benchmark::State& st) { idle_passes(st, Screen::SkillHub, true); }
void BM_IdlePass_SkillHub_CacheOff(benchmark::State& st) { idle_passes(st, Screen::SkillHub, false); }
// A typed query: every cell holding one of its tokens is scored.
constexpr const char* kQuery = "review the release plan for security risks";
void BM_IdlePass_SkillHubQuery_CacheOn(benchmark::State& st) { idle_passes(st, Screen::SkillHub, true, kQuery); }
void BM_IdlePass_SkillHubQuery_CacheOff(benchmark::State& st) { idle_passes(st, Screen::SkillHub, false, kQuery); }
void BM_IdlePass_Overview(benchmark::State& st) { idle_passes(st, Screen::Overview, true); }

// Every screen at rest, as the window draws it some eight times a second while nothing changes.
void BM_IdlePass_Screen(benchmark::State& st) {
  const auto i = static_cast<std::size_t>(st.range(0));
  st.SetLabel(std::string(kScreens[i].name));
  idle_passes(st, kScreens[i].screen, true);
}

// The family figures as counted on every pass by scanning the catalogue once per family, for the
// constellation and again for the coverage rows (the plain reading of the screen).
void BM_FamilyFigures_ScanPerPass(benchmark::State& st) {
  const CellCatalogue& cat = testing::shared_catalogue();
  Workspace w;
  for (std::size_t k = 0; k < 12; ++k) w.installed.push_back({cat.cells[k * 1000].id, 1});
  for (auto _ : st) {
    std::uint64_t sum = 0;
    for (int twice = 0; twice < 2; ++twice) {
      for (const Family& f : cat.families) {
        for (const Cell& c : cat.cells) sum += c.category == f.key;
        for (const Install& i : w.installed) {
          const Cell* c = find_cell(cat, i.skillId);
          sum += c && c->category == f.key;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

// Totals kept from the catalogue's build; installed rows swept once per card.
void BM_FamilyFigures_KeptAndSwept(benchmark::State& st) {
  const CellCatalogue& cat = testing::shared_catalogue();
  const auto totals = screens::family_totals(cat);
  Workspace w;
  for (std::size_t k = 0; k < 12; ++k) w.installed.push_back({cat.cells[k * 1000].id, 1});
  for (auto _ : st) {
    std::uint64_t sum = 0;
    for (int twice = 0; twice < 2; ++twice) {
      for (std::uint32_t n : screens::installed_per_family(cat, w)) sum += n;
      for (std::uint32_t t : totals) sum += t;
    }
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(BM_IdlePass_SkillHub_CacheOn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_SkillHub_CacheOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_SkillHubQuery_CacheOn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_SkillHubQuery_CacheOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_Overview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_Screen)->DenseRange(0, static_cast<int>(kScreenCount) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FamilyFigures_ScanPerPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FamilyFigures_KeptAndSwept)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
