// The pipeline cards of the grid and the run detail card.
#include <fmt/format.h>

#include "core/time_format.hpp"
#include "screens/pieces/text_rules.hpp"
#include "screens/pipelines/pipeline_parts.hpp"
#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

// Dim leaves the switch for the shared return, so a value outside the enum gets the dim colour as
// well.
Rgba status_color(StatusTone tone, const ThemeState& theme) {
  switch (tone) {
    case StatusTone::Accent:
      return theme.palette.accent();
    case StatusTone::Warning:
      return kWarning;
    case StatusTone::Failure:
      return kDangerText;
    case StatusTone::Dim:
      break;
  }
  return theme.palette.dim();
}

// Draws one pipeline with the state of its latest run. The buttons only record the pipeline's id.
// act_on_pipeline_list acts on it later, because deleting or syncing can replace the list that
// `pipeline` refers to, and the card still reads from it after the buttons.
void pipeline_card(Ui& ui, AppState& state, const Pipeline& pipeline, PipelineListRequests& requests) {
  const ThemeState& theme = state.theme_state;
  const Palette& pal = theme.palette;
  const PipelineRun* latest = nullptr;
  // The search stops at the first run that matches, so this is the latest one only as long as the
  // list holds newer runs first. Runs without a pipeline id are passed over.
  for (const PipelineRun& run : state.control.runs) {
    if (run.pipelineId && *run.pipelineId == pipeline.id) {
      latest = &run;
      break;
    }
  }
  card(ui, theme, std::nullopt, [&](Ui& c) {
    // pipeline_card_head
    c.horizontal([&](Ui& row) {
      // The name gives way to the status at the right end.
      const std::string status = latest ? run_status_text(latest->status) : std::string("never run");
      // Measured in the font the status is drawn with below; if the two differ, the name gets the
      // wrong room. With 300 points free and a status 60 wide, the name may take 240 less two item
      // gaps, and never less than one point.
      const float status_w = row.painter().layout_text(status, FontId::mono(8.5f)).size.x;
      row.label_fit(pipeline.name, FontId::prop(14.5f), pal.text(),
                    std::max(1.0f, row.available_width() - status_w - 2 * kItemSpacingX));
      row.right_to_left([&](Ui& right) {
        if (latest) {
          right.label_nowrap(run_status_text(latest->status), FontId::mono(8.5f),
                             status_color(card_run_tone(latest->status), theme));
        } else {
          right.label_nowrap("never run", FontId::mono(8.5f), pal.faint());
        }
      });
    });
    c.label(fmt::format("{} \u00b7 {}", pipeline.trigger, screens::count_text(pipeline.steps.size(), "step", "steps")), FontId::mono(8.5f),
            pal.faint());
    c.space(5);
    // step_kind_chips
    c.horizontal_wrapped([&](Ui& row) {
      for (const Step& step : pipeline.steps) chip(row, step.kind);
    });
    c.space(7);
    // pipeline_card_actions
    c.horizontal([&](Ui& row) {
      if (action_button(row, theme, "Run", true).clicked) requests.run_request = pipeline.id;
      if (action_button(row, theme, "Edit", false).clicked) requests.edit_request = pipeline.id;
      if (action_button(row, theme, "Delete", false).clicked) requests.delete_request = pipeline.id;
    });
    // An error of the list is stored with the id of the pipeline it concerns, so the card passes
    // its own along.
    pipeline_error_line(c, state.pipelines, PipelineErrorAt::List, pipeline.id);
  });
}

// The two flags are only ever raised here, never lowered, so the caller must set them to false
// before each pass.
void run_detail(Ui& ui, AppState& state, const PipelineRun& run, bool& close_run, bool& open_approvals) {
  const ThemeState& theme = state.theme_state;
  const Palette& pal = theme.palette;
  card(ui, theme, fmt::format("run \u00b7 {}", run.pipelineName), [&](Ui& c) {
    // run_head_row
    c.horizontal([&](Ui& row) {
      row.label_nowrap(run_status_text(run.status), FontId::mono(10), status_color(detail_run_tone(run.status), theme));
      // A run without a duration is shown as still going.
      const std::string duration = run.durationMs ? fmt::format("{} ms", *run.durationMs) : std::string("in flight");
      row.label_nowrap(fmt::format("{} \u00b7 {} \u00b7 {}", run.trigger, format_timestamp(run.createdAt), duration),
                       FontId::mono(9), pal.faint());
      row.right_to_left([&](Ui& right) {
        if (action_button(right, theme, "Close", false).clicked) close_run = true;
        // The status is tested first, so the button is not even drawn unless the run waits for an
        // approval.
        if (run.status == "waiting_approval" && action_button(right, theme, "Review approval", true).clicked) {
          open_approvals = true;
        }
      });
    });
    if (!run.error.empty()) c.label_wrapped(run.error, FontId::prop(11.5f), kDangerText);
    c.space(7);
    int index = 0;
    for (const RunStep& step : run.steps) {
      IdScope id(index++);
      // run_step_row
      c.horizontal([&](Ui& row) {
        // Ordinals count from 0 and shown positions from 1. Widening to size_t comes before the
        // addition, so the largest ordinal of a narrower type does not wrap to 0.
        row.label_nowrap(step_position(std::size_t{step.ordinal} + 1), FontId::mono(9), pal.faint());
        // The fixed width of 160 lines up the statuses of all steps, however long their names are.
        row.cell_label({160, 18}, step.name, FontId::prop(12), pal.text());
        row.label_nowrap(step.status, FontId::mono(8.5f), status_color(run_step_tone(step.status), theme));
      });
      // The leading spaces set the detail in under its step; a step without detail takes no extra
      // line.
      if (!step.detail.empty()) c.label_wrapped("    " + step.detail, FontId::prop(11), pal.dim());
      c.space(3);
    }
  });
}

}  // namespace orv
