// The "scheduled pipelines" card: one row per hosted schedule, and the row that adds one.
#include <fmt/format.h>

#include "core/find_by_id.hpp"
#include "core/time_format.hpp"
#include "screens/pipelines/pipeline_parts.hpp"
#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

// Changes no schedule itself. It fills `requests`, which `schedules_card` carries out once the
// card is drawn.
void schedule_row(Ui& ui, const ThemeState& theme, std::string_view pipeline_name, const Schedule& schedule,
                  ScheduleRequests& requests) {
  const Palette& pal = theme.palette;
  ui.horizontal([&](Ui& row) {
    // Shows the stored value: a toggle that is not carried out springs back next pass.
    bool enabled = schedule.enabled;
    // The checkbox writes into the local, so the pair carries the wanted value and not the stored
    // one.
    if (row.checkbox(enabled, "").changed) requests.toggle = {schedule.id, enabled};
    row.cell_label({160, 18}, pipeline_name, FontId::prop(12), pal.text());
    // A `nextRun` of 0 means that no time is known, so it is not formatted as a date.
    const std::string next = schedule.nextRun == 0 ? std::string("unknown") : format_timestamp(schedule.nextRun);
    row.label_nowrap(fmt::format("{} \u00b7 next {}", schedule.label, next), FontId::mono(9), pal.faint());
    row.right_to_left([&](Ui& right) {
      if (action_button(right, theme, "\u00d7", false).clicked) requests.remove = schedule.id;
    });
  });
}

void schedule_panel(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  ui.horizontal([&](Ui& row) {
    const auto& pipelines = state.control.pipelines;
    // Null when nothing is chosen or the chosen pipeline has left the list. Both cases show the
    // prompt text, though in the second the old id stays stored.
    const Pipeline* chosen = find_by_id(pipelines, state.pipelines.schedule_pipeline_id);
    row.combo("schedule-pipeline", chosen ? std::string_view(chosen->name) : "choose a pipeline", 200, [&](Ui& list) {
      int index = 0;
      for (const Pipeline& p : pipelines) {
        // Pipelines may share a name, so the index keeps their entries apart.
        IdScope id(index++);
        if (list.selectable(p.id == state.pipelines.schedule_pipeline_id, p.name).clicked)
          state.pipelines.schedule_pipeline_id = p.id;
      }
    });
    row.text_edit(state.pipelines.schedule_cron, text_field("schedule-cron", "0 9 * * *", 140));
    // Keep this last in the row: the call may replace the pipeline list, and `chosen` and the
    // combo's entries refer into it.
    if (action_button(row, theme, "Add schedule", false).clicked) add_schedule_now(state, state.pipelines);
  });
}

}  // namespace

// Draws the rows and the add row, then carries out toggles and removals. Rows only look up their
// pipeline for its name, so a schedule whose pipeline is gone still appears and can be removed.
void schedules_card(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  const Palette& pal = theme.palette;
  ScheduleRequests requests;
  card(ui, theme, "scheduled pipelines", [&](Ui& c) {
    c.label_wrapped(
        "Due schedules start when the workspace opens. Every scheduled run still stops at the approval gate before "
        "production.",
        FontId::prop(11.5f), pal.dim());
    c.space(8);
    // Preselects the first pipeline only while the id is empty, so a choice already made is never
    // overwritten.
    if (state.pipelines.schedule_pipeline_id.empty() && !state.control.pipelines.empty()) {
      state.pipelines.schedule_pipeline_id = state.control.pipelines.front().id;
    }
    // Copies: "Add schedule" below may replace both lists while the card is drawn.
    const std::vector<Schedule> schedules = state.control.schedules;
    if (schedules.empty()) c.label("No schedule yet.", FontId::prop(11.5f), pal.faint());
    int index = 0;
    for (const Schedule& s : schedules) {
      IdScope id(index++);
      // The name is a view into the live pipeline list. That holds because the rows are finished
      // before `schedule_panel` can trigger a replacement.
      const Pipeline* p = find_by_id(state.control.pipelines, s.pipelineId);
      schedule_row(c, theme, p ? std::string_view(p->name) : "removed pipeline", s, requests);
      c.space(3);
    }
    c.space(8);
    schedule_panel(state, c);
    // Drawn after the add row, so a failed "Add schedule" shows in the same pass. A failed toggle
    // or removal is acted on below and shows in the next one.
    pipeline_error_line(c, state.pipelines, PipelineErrorAt::Schedules);
  });
  act_on_schedules(state, state.pipelines, requests);
}

}  // namespace orv
