// The Pipelines screen: the pipeline grid, the builder of the open draft, the run detail and the
// schedules card. It draws first and acts after, in the same pass.
#include "screens/pipelines/pipelines_screen.hpp"

#include "core/find_by_id.hpp"
#include "screens/pieces/control_pieces.hpp"
#include "screens/pieces/pieces.hpp"
#include "screens/pipelines/pipeline_parts.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/widgets.hpp"

namespace orv {

// The two flags are only ever set here, never cleared, so the caller must start them as false.
void pipeline_list_header(Ui& ui, const ThemeState& theme, const WorkspaceLink& link, bool& new_pipeline,
                          bool& sync_requested) {
  ui.horizontal([&](Ui& row) {
    if (action_button(row, theme, "New pipeline", true).clicked) new_pipeline = true;
    if (action_button(row, theme, "Sync", false).clicked) sync_requested = true;
    if (!link.linked()) {
      row.label_nowrap("cached definitions \u00b7 link the workspace to run", FontId::mono(9), theme.palette.faint());
    }
  });
}

// Draws nothing unless the stored failure belongs to the place asked for. The pipeline id is
// compared for list failures only, so the sync and schedules callers can leave it out.
void pipeline_error_line(Ui& ui, const PipelineFields& fields, PipelineErrorAt at, std::string_view pipeline_id) {
  if (!fields.pipeline_error || fields.pipeline_error_at != at) return;
  if (at == PipelineErrorAt::List && fields.pipeline_error_id != pipeline_id) return;
  screens::action_error_line(ui, *fields.pipeline_error);
}

namespace {

// Cuts the list into rows of one or two cards, depending on the available width. With five
// pipelines at width 1000 the rows start at 0, 2 and 4, and the bounds check in the inner loop
// leaves the second column of the last row empty.
void pipeline_grid(Ui& ui, AppState& state, PipelineListRequests& requests) {
  const std::vector<Pipeline>& pipelines = state.control.pipelines;
  const int columns = ui.available_width() > 980 ? 2 : 1;
  for (std::size_t first = 0; first < pipelines.size(); first += columns) {
    ui.columns(columns, [&](std::span<Ui> cols) {
      for (int c = 0; c < columns && first + c < pipelines.size(); ++c) {
        // The index in the whole list, not the column number, keeps widget ids of different rows
        // apart.
        IdScope id(static_cast<int>(first + c));
        pipeline_card(cols[c], state, pipelines[first + c], requests);
      }
    });
    ui.space(4);
  }
}

// Call this only while a draft is open, since it dereferences `pipeline_draft` at once. The draft
// lives in a local for the pass and is then dropped, handed to `save_draft` or put back.
void builder_part(AppState& state, Ui& ui, const WallClock& clock) {
  // The draft is held here while the builder draws; nothing may read `pipeline_draft` meanwhile.
  Pipeline draft = std::move(*state.pipelines.pipeline_draft);
  // A moved-from optional still holds a value, so this reset is what makes the draft read as
  // absent.
  state.pipelines.pipeline_draft.reset();
  BuilderRequests requests;
  card(ui, state.theme_state, "pipeline builder", [&](Ui& c) {
    pipeline_builder(state, c, draft.name, draft.trigger, draft.steps, requests);
  });
  // Must come before the branches below, which may move the draft and its steps away.
  builder_act(state.pipelines, draft.steps, requests, state.control.catalog.stepKinds, clock());
  // Cancel wins if both requests are set. The draft is not put back, so it ends with this
  // function.
  if (requests.cancel_draft) {
    state.pipelines.selected_step.reset();
  } else if (requests.save_pipeline) {
    save_draft(state, state.pipelines, std::move(draft), clock());
  } else {
    // Without this the builder would close after a single pass.
    state.pipelines.pipeline_draft = std::move(draft);
  }
}

void run_part(AppState& state, Ui& ui) {
  const PipelineRun* found = find_by_id(state.control.runs, *state.pipelines.selected_run);
  // A selected run that the list no longer holds is deselected and nothing is drawn.
  if (!found) {
    state.pipelines.selected_run.reset();
    return;
  }
  // A copy, so the detail keeps a valid run even if `runs` is replaced while it is drawn.
  const PipelineRun run = *found;
  bool close_run = false;
  bool open_approvals = false;
  run_detail(ui, state, run, close_run, open_approvals);
  if (close_run) state.pipelines.selected_run.reset();
  if (open_approvals) navigate(state, Screen::Approvals);
}

}  // namespace

void pipelines_screen(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  // Captures `ui` by reference, so the clock must not be kept beyond this call.
  const WallClock clock = [&ui] { return ui.shell().clock().wall_ms(); };
  screen_header(ui, theme.palette.accent(), "controlled execution", "Pipelines",
                "Validation, executable skills, browser checks and delivery. A run that would reach production "
                "creates an approval request and stops until a person decides.");
  screens::control_notice_line(ui, state, Screen::Pipelines);

  PipelineListRequests requests;
  pipeline_list_header(ui, theme, state.link, requests.new_pipeline, requests.sync_requested);
  pipeline_error_line(ui, state.pipelines, PipelineErrorAt::Sync);
  ui.space(12);
  if (state.control.pipelines.empty()) {
    screens::section_title(ui, "No pipeline yet",
                  "Create one here or on the website. A project usually starts with Release and Nightly QA.");
  } else {
    pipeline_grid(ui, state, requests);
  }
  // Waits until the grid is done, because the cards are drawn from references into the list. It
  // also comes before the draft and run checks below, so a draft or selection set here shows in
  // the same pass.
  act_on_pipeline_list(state, state.pipelines, requests, clock);

  ui.space(14);
  if (state.pipelines.pipeline_draft) builder_part(state, ui, clock);

  ui.space(14);
  if (state.pipelines.selected_run) run_part(state, ui);

  ui.space(14);
  schedules_card(state, ui);

}

}  // namespace orv
