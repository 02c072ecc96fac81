// One idle pass of the window through the headless driver: the frame pass, the dispatcher and the
// screen, with the full catalogue loaded. The window repaints every 120 ms when idle; a pass
// should stay well under 2 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "catalog/ranking.hpp"
#include "shell/widgets.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

void idle_passes(benchmark::State& st, testing::DriverOptions options) {
  testing::UiDriver d(std::move(options));
  d.start().pass(3);
  for (auto _ : st) d.pass();
  st.counters["shapes"] = static_cast<double>(d.shapes().size());
  st.counters["cells"] = static_cast<double>(d.state().catalogue.cells.size());
}

void BM_IdlePass_Overview(benchmark::State& st) { idle_passes(st, testing::DriverOptions::starting_on(Screen::Overview)); }
void BM_IdlePass_SkillHub(benchmark::State& st) { idle_passes(st, testing::DriverOptions::starting_on(Screen::SkillHub)); }

// The Skill Hub's work per pass in the shape of the screen: a search over all cells with no
// cache, then one interactive row per hit (at most 40), drawn through the layout layer.
void hub_like(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "catalogue", "Skill Hub", "The whole catalogue.");
  search_field(ui, state.hub_query, "Search cells", ui.available_width());
  const json::Value page = search_cells(state.catalogue, state.hub_query, std::nullopt, state.active_only,
                                        state.workspace, 40, 0);
  int i = 0;
  for (const json::Value& item : page["items"]) {
    IdScope id(i++);
    const Response row = ui.allocate({ui.available_width(), 44}, Sense::Click, ui.make_id("row"));
    const Painter& p = ui.painter();
    if (row.hovered) p.rect_filled(row.rect, Rounding::same(10), palette_color(Slot::Surface3));
    p.text({row.rect.x0 + 14, row.rect.y0 + 14}, Align2::left_center(), item["name"].get<std::string>(),
           FontId::prop(13.5f), palette_color(Slot::Text));
    p.text({row.rect.x0 + 14, row.rect.y0 + 31}, Align2::left_center(), item["tagline"].get<std::string>(),
           FontId::prop(11.5f), palette_color(Slot::Dim));
    p.text({row.rect.x1 - 14, row.rect.center().y}, Align2::right_center(), item["family"].get<std::string>(),
           FontId::mono(9.5f), palette_color(Slot::Faint));
  }
}

void BM_IdlePass_HubSearchAnd40Rows(benchmark::State& st) { idle_passes(st, testing::DriverOptions::drawing(hub_like)); }

BENCHMARK(BM_IdlePass_Overview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_SkillHub)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_HubSearchAnd40Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
