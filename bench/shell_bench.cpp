// One idle pass of the window through the headless driver: the frame pass, the dispatcher and the
// screen, with the full catalogue loaded. The window repaints every 120 ms when idle; a pass
// should stay well under 2 ms.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "catalog/ranking.hpp"
#include "shell/frame_snapshot.hpp"
#include "shell/widgets.hpp"
#include "synthetic_brain.hpp"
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
  search_field(ui, state.hub.hub_query, "Search cells", ui.available_width());
  const json::Value page =
      search_cells(state.catalogue, state.hub.hub_query, std::nullopt, state.hub.active_only, state.workspace, 40, 0);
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

// The Brain with a thousand notes, as the window passes it: no shapes recorded, and the frame
// compared with the one on screen (the second figure is that comparison alone).
void BM_IdlePass_Brain1000(benchmark::State& st) {
  testing::UiDriver d(testing::DriverOptions::starting_on(Screen::Brain));
  d.start();
  d.state().workspace.notes = synthetic::brain(7, 1000);
  d.shell().set_recording(false);
  d.pass(3);
  FrameSnapshot on_screen;
  std::size_t skipped = 0;
  for (auto _ : st) {
    d.pass();
    ImGui::SetCurrentContext(d.shell().context());
    skipped += on_screen.same_as_kept(*ImGui::GetDrawData(), 1440, 900) ? 1 : 0;
  }
  st.counters["skipped"] = benchmark::Counter(static_cast<double>(skipped), benchmark::Counter::kAvgIterations);
}

void BM_FrameCompare_Brain1000(benchmark::State& st) {
  testing::UiDriver d(testing::DriverOptions::starting_on(Screen::Brain));
  d.start();
  d.state().workspace.notes = synthetic::brain(7, 1000);
  d.pass(3);
  ImGui::SetCurrentContext(d.shell().context());
  const ImDrawData& data = *ImGui::GetDrawData();
  FrameSnapshot on_screen;
  on_screen.same_as_kept(data, 1440, 900);
  std::size_t bytes = 0;
  for (int i = 0; i < data.CmdListsCount; ++i) bytes += data.CmdLists[i]->VtxBuffer.size_in_bytes();
  for (auto _ : st) benchmark::DoNotOptimize(on_screen.same_as_kept(data, 1440, 900));
  st.counters["vertex_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_IdlePass_Brain1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCompare_Brain1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_Overview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_SkillHub)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePass_HubSearchAnd40Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
