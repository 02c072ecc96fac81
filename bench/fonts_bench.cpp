// The font atlas: the first bake with the program's fixed set and the catalogue's code points,
// the same bake holding 2,000 CJK ideographs, and the rebuild that `update` runs beside the
// passes once a brain brings 2,000 code points the atlas lacks.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "catalog/catalogue.hpp"
#include "shell/fonts.hpp"

namespace {

std::vector<char32_t> with_cjk(std::vector<char32_t> points, int count) {
  for (int i = 0; i < count; ++i) points.push_back(static_cast<char32_t>(0x4E00 + i * 7));
  return points;
}

const std::vector<char32_t>& fixed_set() {
  static const orv::CellCatalogue catalogue = orv::build_catalogue();
  static const std::vector<char32_t> points = orv::glyph_code_points(&catalogue);
  return points;
}

void run(benchmark::State& st, int cjk) {
  const std::vector<char32_t> points = with_cjk(fixed_set(), cjk);
  int w = 0, h = 0;
  for (auto _ : st) {
    orv::FontRegistry fonts;
    fonts.build(points);
    const orv::FontAtlas::Pixels px = fonts.atlas().rgba();
    w = px.width;
    h = px.height;
    benchmark::DoNotOptimize(px.data);
  }
  st.counters["atlas_w"] = w;
  st.counters["atlas_h"] = h;
}

void BM_AtlasFixedSet(benchmark::State& st) { run(st, 0); }
void BM_AtlasWith2000Cjk(benchmark::State& st) { run(st, 2000); }

// A mix of what a brain in many languages brings: ideographs, Hangul, Devanagari, Thai, Arabic.
std::vector<char32_t> new_points(int count) {
  static constexpr char32_t kStarts[] = {0x4E00, 0xAC00, 0x0900, 0x0E01, 0x0620, 0x3041};
  static constexpr int kSpans[] = {1200, 500, 100, 80, 60, 60};
  std::vector<char32_t> out;
  for (std::size_t r = 0; r < std::size(kStarts) && static_cast<int>(out.size()) < count; ++r) {
    for (int i = 0; i < kSpans[r] && static_cast<int>(out.size()) < count; ++i) {
      out.push_back(kStarts[r] + static_cast<char32_t>(i * (r < 2 ? 3 : 1)));
    }
  }
  return out;
}

void BM_AtlasRebuildWith2000New(benchmark::State& st) {
  const std::vector<char32_t> extra = new_points(2000);
  for (auto _ : st) {
    st.PauseTiming();
    auto fonts = std::make_unique<orv::FontRegistry>();
    fonts->build(fixed_set());
    for (char32_t c : extra) fonts->want(c);
    st.ResumeTiming();
    fonts->update();
    fonts->finish();
    st.PauseTiming();
    fonts.reset();
    st.ResumeTiming();
  }
  st.counters["new_points"] = static_cast<double>(extra.size());
}

BENCHMARK(BM_AtlasFixedSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtlasWith2000Cjk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtlasRebuildWith2000New)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
