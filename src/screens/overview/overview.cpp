/*
 * Lays out the Overview from top to bottom: measured tiles, a chart of agent calls, the control
 * plane card, then further cards side by side or stacked by width. The figures are computed afresh
 * from the shared state on each pass and dealt into rows by one helper, which the tiles and the
 * control plane records share. Buttons act at once by navigating or opening the website; a failure
 * to open arrives later and is kept in the overview state.
 */
#include "screens/overview/overview.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "screens/overview/overview_cards.hpp"
#include "screens/overview/overview_model.hpp"
#include "screens/pieces/control_pieces.hpp"
#include "screens/pieces/pieces.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

using screens::Figure;

// Where "Open the website" leads until the project has an address of its own.
constexpr const char* kWebsite = "https://orvelant.example/";

// A clock reading before zero is raised to 0, so the models are not given a negative time.
std::int64_t wall_now(Ui& ui) { return std::max<std::int64_t>(ui.shell().clock().wall_ms(), 0); }

// Deals the records into rows of n equal columns, with `gap` between two rows.
template <class Draw>
void figure_rows(Ui& ui, std::span<const Figure> figures, int n, float gap, Draw&& draw) {
  // n must be at least 1, or first would never advance. Four figures with n = 2 give rows starting
  // at 0 and 2.
  for (std::size_t first = 0; first < figures.size(); first += static_cast<std::size_t>(n)) {
    if (first > 0) ui.space(gap);
    const auto row = figures.subspan(first, std::min<std::size_t>(static_cast<std::size_t>(n), figures.size() - first));
    // The row is split into n columns even when fewer figures remain, so cells of a short last row
    // line up with those above.
    ui.columns(n, [&](std::span<Ui> cols) {
      for (std::size_t k = 0; k < row.size(); ++k) draw(cols[k], row[k]);
    });
  }
}

void overview_tile(Ui& col, const Figure& f) { screens::figure_tile(col, f.kicker, f.figure, f.caption); }

void control_plane_rows(Ui& col, const Figure& f) {
  kv_row(col, f.kicker, f.figure + "  \xC2\xB7  " + f.caption);
}

// Counts the calls into buckets drawn from left to right, the left end labelled as 24 hours ago
// and the right end as now. Bar heights are scaled by the fullest bucket.
void agent_pulse(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "agent pulse \xC2\xB7 24h", [&](Ui& c) {
    const auto buckets = screens::pulse_buckets(state.workspace.mcpCallTimes, wall_now(c));
    const Response chart = c.allocate({c.available_width(), 58}, Sense::Hover, "pulse");
    const Rect& R = chart.rect;
    const Painter& p = c.painter();
    const std::uint32_t largest = *std::max_element(buckets.begin(), buckets.end());
    // The message does not end the drawing: the loop below still runs, with every bucket in the
    // muted colour.
    if (largest == 0) {
      p.text(R.center(), Align2::center(), "No agent calls in the last 24 hours", FontId::prop(11), pc(Slot::Faint));
    }
    const Rgba accent = state.theme_state.palette.accent();
    // 24 bars have 23 gaps of 2 between them, which makes 46. A chart 526 wide gives bars of 20;
    // the last starts at 23 * 22 = 506 and ends exactly at the right edge.
    const float w = (R.width() - 46.0f) / 24.0f;
    for (int i = 0; i < 24; ++i) {
      const float h = screens::pulse_bar_height(buckets[static_cast<std::size_t>(i)], largest, R.height());
      const float x = R.x0 + static_cast<float>(i) * (w + 2.0f);
      p.rect_filled(Rect{x, R.y1 - h, x + w, R.y1}, Rounding::same(1),
                    buckets[static_cast<std::size_t>(i)] > 0 ? with_alpha(accent, 150) : pc(Slot::Surface3));
    }
    c.space(6);
    const Response labels = c.allocate({c.available_width(), 12}, Sense::Hover, "pulse-labels");
    const float y = labels.rect.center().y;
    p.text({labels.rect.x0, y}, Align2::left_center(), "24h ago", FontId::mono(9), pc(Slot::Faint));
    p.text({labels.rect.x1 - 18, y}, Align2::right_center(), "now", FontId::mono(9), pc(Slot::Faint));
  });
}

void control_plane_links(AppState& state, std::size_t pending, Ui& row) {
  const ThemeState& theme = state.theme_state;
  if (action_button(row, theme, "Contract", false).clicked) navigate(state, Screen::Contract);
  if (action_button(row, theme, "Integrations", false).clicked) navigate(state, Screen::Integrations);
  if (action_button(row, theme, "Pipelines", false).clicked) navigate(state, Screen::Pipelines);
  // The count is tested first, so with nothing pending the button is not drawn at all.
  if (pending > 0 && action_button(row, theme, "Review approvals", true).clicked) navigate(state, Screen::Approvals);
}

void link_prompt_buttons(AppState& state, Ui& row) {
  if (action_button(row, state.theme_state, "Link a workspace", true).clicked) navigate(state, Screen::Workspace);
  if (action_button(row, state.theme_state, "Open the website", false).clicked) {
    // Clears the previous failure before the new attempt, so an old message is not taken for its
    // result. control_plane_card collects the new one.
    state.overview.website_error.reset();
    row.shell().host().open_url(kWebsite);
  }
}

void control_plane_card(AppState& state, Ui& ui) {
  // Read once, so the title and the body of the card agree within a pass.
  const bool linked = state.control.account.linked;
  card(ui, state.theme_state, linked ? "control plane \xC2\xB7 linked" : "control plane \xC2\xB7 optional", [&](Ui& c) {
    if (!linked) {
      c.label("The desktop app already holds the catalogue and the contract locally. Link a workspace to share the "
              "same contract, integrations, pipelines and approvals with the website.",
              FontId::prop(12), pc(Slot::Dim));
      c.space(8);
      c.horizontal([&](Ui& row) { link_prompt_buttons(state, row); });
      // The opener answers later: its failure shows under the button that asked for it.
      if (auto failed = c.shell().host().take_open_failure()) state.overview.website_error = std::move(failed);
      // Drawn from the stored state, not from the answer itself, so the message remains on later
      // passes.
      if (state.overview.website_error) screens::action_error_line(c, *state.overview.website_error);
      return;
    }
    const std::array<Figure, 4> records = screens::control_plane_figures(state.control);
    const std::size_t pending = screens::pending_approvals(state.control);
    // The four records fill one row above a width of 760, and two rows of two at 760 or below.
    const int n = c.available_width() > 760.0f ? 4 : 2;
    figure_rows(c, records, n, 4, control_plane_rows);
    c.space(8);
    c.horizontal_wrapped([&](Ui& row) { control_plane_links(state, pending, row); });
  });
}

}  // namespace

void overview_screen(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  screen_header(ui, theme.palette.accent(), "workstation", "Overview",
                "Every figure here is measured from this workspace's own rows. A measurement that does not exist is an "
                "em dash.");
  const std::array<Figure, 4> tiles = screens::overview_figures(state.catalogue, state.workspace, wall_now(ui));
  // Four tiles in one row above 980, otherwise two rows of two; a width of exactly 980 counts as
  // narrow.
  figure_rows(ui, tiles, ui.available_width() > 980.0f ? 4 : 2, 10, overview_tile);
  ui.space(14);
  section_divider(ui, theme);
  ui.space(12);
  agent_pulse(state, ui);
  ui.space(16);
  control_plane_card(state, ui);
  ui.space(16);
  // Decides both the arrangement of the next cards and the number passed to packs_next_card, so
  // the two change at the same width.
  const bool wide = ui.available_width() > 980.0f;
  if (wide) {
    ui.columns(2, [&](std::span<Ui> cols) { overview_columns(state, cols); });
  } else {
    first_run_checklist(state, ui);
    ui.space(16);
    constellation_card(state, ui);
    ui.space(16);
    family_coverage_card(state, ui);
  }
  ui.space(16);
  packs_next_card(state, ui, wide ? 3 : 2);
  ui.space(16);
  recent_work_card(state, ui);
}

}  // namespace orv
