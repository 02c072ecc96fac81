/*
 * Draws the run history: summary tiles, the user's own runs, recent pipeline runs and the sample
 * history. `summarize_runs` splits the workspace runs once per pass, and both the tiles and the
 * two tables read that one summary, so figures and rows agree. Pipeline runs come from the control
 * state instead and are not part of the figures. Clicking one stores its id as the selected run
 * and switches to the Pipelines screen, which draws its detail.
 */
#include "screens/runs/runs.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "screens/pieces/pieces.hpp"
#include "screens/runs/runs_model.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

// The three arrays are matched by index, so a new tile needs an entry in each, the loop's bound
// and the quarter width below.
void runs_summary_tiles(Ui& ui, const screens::RunsSummary& s) {
  const std::string figures[4] = {fmt::format("{}", s.own.size()), fmt::format("{}", s.succeeded),
                                  fmt::format("{}", s.failed), screens::wall_clock_text(s)};
  static constexpr std::string_view kickers[4] = {"your runs", "succeeded", "failed", "wall clock"};
  static constexpr std::string_view captions[4] = {"sample rows excluded", "status success", "kept, not hidden",
                                                   "sum of your dry runs"};
  ui.horizontal_top([&](Ui& row) {
    const float W = row.available_width();
    for (int k = 0; k < 4; ++k) {
      // An unclipped region of fixed width: the tile's 78-high figure overhangs the 70 given.
      const Rect r = Rect::from_min_size(row.cursor(), {W * 0.25f - 8.0f, 70.0f});
      // At a row width of 832 each tile is 832 * 0.25 - 8 = 200 wide.
      Ui tile = row.child(r);
      tile.set_width(r.width());
      screens::figure_tile(tile, kickers[k], figures[k], captions[k]);
      // Claims what the tile really covered, not the 70 reserved, so that content below starts
      // clear of the overhang.
      row.claim(tile.min_rect());
    }
  });
}

// Lists runs in stored order, up to `kPipelineRunsShown`, without sorting them here.
void pipeline_runs_card(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "pipeline runs \xC2\xB7 validation \xE2\x86\x92 review \xE2\x86\x92 delivery", [&](Ui& c) {
    const auto& runs = state.control.runs;
    if (runs.empty()) {
      c.label("No pipeline runs yet. Open Pipelines, pick one and choose Run pipeline.", FontId::prop(12),
              pc(Slot::Dim));
      return;
    }
    // Holds the clicked id until the loop is over, so the selection and the screen change happen
    // after the last row is drawn.
    std::optional<std::string> picked;
    for (std::size_t i = 0; i < runs.size() && i < screens::kPipelineRunsShown; ++i) {
      const IdScope id(static_cast<int>(i));  // identical lines must stay apart
      if (c.selectable(false, screens::pipeline_run_line(runs[i])).clicked) picked = runs[i].id;
      c.label(screens::pipeline_run_detail(runs[i]), FontId::prop(11), pc(Slot::Faint));
      c.space(4);
    }
    if (picked) {
      // Set together with the navigation, because the Pipelines screen shows a run detail only
      // while `selected_run` holds an id.
      state.pipelines.selected_run = *picked;
      navigate(state, Screen::Pipelines);
    }
  });
}

}  // namespace

void runs_page(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  const Rgba accent = theme.palette.accent();
  screen_header(ui, accent, "history", "Runs",
                "Every execution, newest first. Sample rows are labelled and never counted as yours.");
  const screens::RunsSummary summary = screens::summarize_runs(state.workspace.runs);
  runs_summary_tiles(ui, summary);
  ui.space(14);
  section_divider(ui, theme);
  ui.space(12);
  if (!summary.own.empty()) {
    // Both tables on this page come from `runs_table`, so each gets its own id scope to keep their
    // widgets apart.
    const IdScope id("own runs");
    screens::runs_table(accent, ui, summary.own);
    ui.space(16);
  } else {
    screens::section_title(ui, "No runs of your own",
                           "The sample history below is labelled and excluded from every figure above. Time a dry "
                           "pass in the Workbench.");
  }
  pipeline_runs_card(state, ui);
  ui.space(12);
  // Drawn even when the user has runs, and always from `summary.sample`, so sample rows never mix
  // with the table above.
  card(ui, theme, "sample history \xC2\xB7 excluded from measurements",
       [&](Ui& c) {
         const IdScope id("sample runs");
         screens::runs_table(accent, c, summary.sample);
       });
}

}  // namespace orv
