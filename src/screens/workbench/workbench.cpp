/*
 * Draws the Workbench screen from top to bottom in one call: chips to pick an installed cell, the
 * prompt with its button, the pass plan beside the last result, and the recent runs. The chosen
 * cell, the prompt and the last result live in `state.workbench`, so they outlast the pass. A
 * click on the button hands cell and prompt to `perform_dry_pass`, which appends a run to the
 * workspace; the lines it returns become the result drawn further down. With no installed cell,
 * the screen ends after a short notice.
 */
#include "screens/workbench/workbench.hpp"

#include <fmt/format.h>

#include "core/unicode.hpp"
#include "screens/collections/collections_model.hpp"
#include "screens/pieces/pieces.hpp"
#include "screens/workbench/dry_pass.hpp"
#include "shell/app_state.hpp"
#include "shell/save_all.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

constexpr std::string_view kPromptHint = "What should this cell reason about?";
constexpr float kPromptFontSize = 13;
constexpr std::size_t kRecentRuns = 4;

void prompt_field(AppState& state, Ui& c) {
  // The field edits a copy, so the prompt changes only when the field says it did.
  std::string copy = state.workbench.workbench_prompt;
  TextEditOptions o = text_field("workbench_prompt", kPromptHint);
  o.font = FontId::prop(kPromptFontSize);
  // Room for three lines of text, 3 * 13 = 39, plus the padding above and below.
  o.height = 3 * kPromptFontSize + 2 * kButtonPaddingY;
  const Response r = c.text_edit_multiline(copy, o);
  if (r.changed) state.workbench.workbench_prompt = std::move(copy);
  // The toolkit's multi-line edit shows no hint of its own.
  if (state.workbench.workbench_prompt.empty()) {
    // This tests the stored prompt after the write-back above, so the hint goes in the same pass
    // as the first typed character. The clip keeps it inside the field when the field is narrow.
    c.painter()
        .with_clip(r.rect)
        .text({r.rect.x0 + kButtonPaddingX, r.rect.y0 + kButtonPaddingY}, Align2::left_top(), kPromptHint,
              FontId::prop(kPromptFontSize), palette_color(Slot::Faint));
  }
}

void run_row(Ui& c, const Run& run, Rgba accent, int index) {
  // Every row asks for the same id, "run"; the index is what tells their hover areas apart.
  IdScope id(index);
  const Response r = c.allocate({c.available_width(), 30}, Sense::Hover, c.make_id("run"));
  const Rect rect = r.rect;
  const Painter p = c.painter().with_clip(rect);
  if (r.hovered) p.rect_filled(rect, Rounding::same(8), palette_color(Slot::Surface2));
  const float mid = (rect.y0 + rect.y1) / 2;
  p.text({rect.x0, mid}, Align2::left_center(), run.skillName, FontId::prop(12.5f), palette_color(Slot::Text));
  // The duration ends 60 short of the right edge, which leaves that strip to the status: in a row
  // from 20 to 420 it ends at 360 and the status at 420.
  p.text({rect.x1 - 60, mid}, Align2::right_center(), screens::duration_text(run.durationMs), FontId::mono(9.5f),
         accent);
  p.text({rect.x1, mid}, Align2::right_center(), run.status, FontId::mono(9), palette_color(Slot::Faint));
}

}  // namespace

void workbench_screen(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  screen_header(ui, theme.palette.accent(), "dry run", "Workbench",
                "A timed dry run. No model reads the task: this records the pass plan and the wall clock, and says so.");

  const std::vector<screens::CellRow> rows = screens::installed_cell_rows(state.catalogue, state.workspace);
  if (rows.empty()) {
    screens::section_title(ui, "Nothing is installed",
                           "A dry run needs an active cell. Pick one in the Skill Hub and install it first.");
    return;
  }
  // Only a missing choice gets the first row, which exists because an empty list returned above.
  // An earlier choice is left as it is.
  if (!state.workbench.workbench_cell) state.workbench.workbench_cell = rows.front().id;

  card(ui, theme, "cell", [&](Ui& c) {
    c.horizontal_wrapped([&](Ui& row) {
      workbench_cell_chips(row, rows, theme, state.workbench.workbench_cell, state.workbench.last_dry_pass);
    });
  });
  ui.space(16);

  card(ui, theme, "task", [&](Ui& c) {
    prompt_field(state, c);
    c.space(8);
    c.horizontal([&](Ui& row) { record_dry_run(state, row); });
  });
  ui.space(16);

  // Drawn after the button, so a pass timed in this call already shows its lines here.
  ui.columns(2, [&](std::span<Ui> cols) { dry_run_plan(theme, state.workbench.last_dry_pass, cols); });
  ui.space(16);

  card(ui, theme, "this workspace's runs", [&](Ui& c) {
    const std::vector<Run> runs = screens::own_runs_newest_first(state.workspace.runs, kRecentRuns);
    if (runs.empty()) {
      c.label("The eight sample rows are excluded here.", FontId::prop(12), palette_color(Slot::Faint));
      return;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) run_row(c, runs[i], theme.palette.accent(), static_cast<int>(i));
  });
}

void workbench_cell_chips(Ui& row, const std::vector<screens::CellRow>& rows, const ThemeState& theme,
                          std::optional<std::string>& workbench_cell, std::vector<std::string>& last_dry_pass) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Cell names repeat; the position keeps each chip apart.
    IdScope id(static_cast<int>(i));
    // Read before the click is handled: with chip 0 chosen and chip 2 clicked, chip 2 is passed as
    // selected from the next pass on.
    const bool selected = workbench_cell && *workbench_cell == rows[i].id;
    if (pill_choice(row, theme, rows[i].name, selected).clicked) {
      workbench_cell = rows[i].id;
      // The shown lines belong to the cell chosen before. A click on the chip already chosen
      // empties them too.
      last_dry_pass.clear();
    }
  }
}

void record_dry_run(AppState& state, Ui& row) {
  // A prompt of blanks alone counts as empty. The trimmed text serves this test only; the run gets
  // the prompt as typed.
  const bool ready =
      !unicode::trim(state.workbench.workbench_prompt).empty() && state.workbench.workbench_cell.has_value();
  // `ready` is tested again beside the click because the cell is dereferenced below.
  if (action_button(row, state.theme_state, "Time a dry pass", ready).clicked && ready) {
    Shell& shell = row.shell();
    // The readings come from the shell's clock, so a stepped shell clock steps the dry pass too.
    // Both functions hold `shell` by reference and are used only within this block.
    const screens::DryPassClock clock{[&shell] { return shell.clock().wall_ms(); },
                                      [&shell] { return shell.clock().monotonic_ns(); }};
    // Nothing comes back when the catalogue lacks the cell; the last result then stays and nothing
    // is saved.
    if (auto lines = screens::perform_dry_pass(state.workspace, state.catalogue, *state.workbench.workbench_cell,
                                               state.workbench.workbench_prompt, clock)) {
      state.workbench.last_dry_pass = std::move(*lines);
      // The new run is only in memory so far. The flag is set before the save, so that a save that
      // fails leaves the run marked as unsaved.
      state.dirty = true;
      save_all(state);
    }
  }
  row.label_nowrap("the reasoning stays with your agent", FontId::mono(9), palette_color(Slot::Faint));
}

void dry_run_plan(const ThemeState& theme, const std::vector<std::string>& last_dry_pass, std::span<Ui> columns) {
  card(columns[0], theme, "pass plan", [&](Ui& c) {
    for (const auto& pass : screens::dry_run_passes) {
      IdScope id(pass.number);
      c.horizontal([&](Ui& row) { pass_row(row, pass.number, pass.name, pass.text, theme); });
      c.space(6);
    }
  });
  card(columns[1], theme, "result", [&](Ui& c) {
    if (last_dry_pass.empty()) {
      c.label("No dry run in this session yet.", FontId::prop(12), palette_color(Slot::Faint));
      return;
    }
    for (const auto& line : last_dry_pass) {
      c.label_wrapped(line, FontId::prop(12), palette_color(Slot::Dim));
      c.space(3);
    }
  });
}

void pass_row(Ui& row, int number, std::string_view name, std::string_view text, const ThemeState& theme) {
  // Two digits keep the texts aligned: pass 1 shows as "01".
  row.label_nowrap(fmt::format("{:02}", number), FontId::mono(10), theme.palette.accent());
  row.vertical([&](Ui& stack) {
    stack.label(name, FontId::prop(12.5f), palette_color(Slot::Text));
    stack.label(text, FontId::prop(11.5f), palette_color(Slot::Dim));
  });
}

}  // namespace orv
