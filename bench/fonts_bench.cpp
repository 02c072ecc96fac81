// The font atlas: the first bake with the program's fixed set and the catalogue's code points,
// and a rebuild once a brain brings 2,000 CJK ideographs (what `update` runs beside the passes).
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "catalog/catalogue.hpp"
#include "shell/fonts.hpp"

namespace {

std::vector<char32_t> with_cjk(std::vector<char32_t> points, int count) {
  for (int i = 0; i < count; ++i) points.push_back(static_cast<char32_t>(0x4E00 + i * 7));
  return points;
}

void run(benchmark::State& st, int cjk) {
  static const orv::CellCatalogue catalogue = orv::build_catalogue();
  const std::vector<char32_t> points = with_cjk(orv::glyph_code_points(&catalogue), cjk);
  int w = 0, h = 0;
  for (auto _ : st) {
    orv::FontRegistry fonts;
    fonts.build(points);
    unsigned char* px = nullptr;
    fonts.atlas()->GetTexDataAsRGBA32(&px, &w, &h);
    benchmark::DoNotOptimize(px);
  }
  st.counters["atlas_w"] = w;
  st.counters["atlas_h"] = h;
}

void BM_AtlasFixedSet(benchmark::State& st) { run(st, 0); }
void BM_AtlasWith2000Cjk(benchmark::State& st) { run(st, 2000); }
BENCHMARK(BM_AtlasFixedSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtlasWith2000Cjk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
