/*
 * Draws the Overview's lower cards afresh on each call, taking the numbers from the functions in
 * screens:: and keeping the drawing here. Per-family results are vectors indexed by a family's
 * position in the catalogue, so the totals, the installed counts and the family list must stay in
 * the same order. The totals are kept in the app state after the first count, while installed
 * counts, pack progress and recent runs are computed again whenever their card is drawn. Button
 * clicks take effect at once through navigate.
 */
#include "screens/overview/overview_cards.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "screens/overview/overview_model.hpp"
#include "screens/pieces/pieces.hpp"
#include "screens/pieces/text_rules.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

// Makes sure the count has run, then returns a reference into the app state, so a caller may draw
// from it in any order without copying the vector.
const std::vector<std::uint32_t>& family_totals(AppState& state) {
  count_family_cells(state);
  return state.overview.family_totals;
}

}  // namespace

void count_family_cells(AppState& state) {
  // The flag tells "counted" from "empty": a catalogue without families has an empty vector that
  // is nevertheless complete. Nothing here clears the flag, so a catalogue replaced later would
  // keep the old counts.
  if (state.overview.family_totals_ready) return;
  state.overview.family_totals = screens::family_totals(state.catalogue);
  state.overview.family_totals_ready = true;
}

namespace {

void quick_links(AppState& state, Ui& row) {
  if (action_button(row, state.theme_state, "Skill Hub", false).clicked) navigate(state, Screen::SkillHub);
  if (action_button(row, state.theme_state, "Workbench", false).clicked) navigate(state, Screen::Workbench);
}

// Expects one entry in installed for each catalogue family, in catalogue order, because f indexes
// the families, the totals and installed without a bounds check.
void family_rows(AppState& state, Ui& ui, const std::vector<std::uint32_t>& installed) {
  const auto& totals = family_totals(state);
  const Rgba accent = state.theme_state.palette.accent();
  for (std::size_t f = 0; f < state.catalogue.families.size(); ++f) {
    // Every row uses the same "family-row" name, so the position is what tells their ids apart.
    const IdScope id(static_cast<int>(f));
    const Response row = ui.allocate({std::max(ui.available_width() - 12.0f, 0.0f), 22}, Sense::Hover, "family-row");
    const Rect& R = row.rect;
    const float mid = R.center().y;
    const Painter& p = ui.painter();
    p.text({R.x0, mid}, Align2::left_center(), state.catalogue.families[f].label, FontId::prop(12), pc(Slot::Dim));
    p.text({R.x1 - 2, mid}, Align2::right_center(), fmt::format("{} / {}", installed[f], totals[f]),
           FontId::mono(9.5f), pc(Slot::Faint));
    // The track leaves 150 units on the left for the label and 78 on the right for the count. A
    // row 400 wide gets a track of 172, and a family half installed fills 86 of it.
    const Rect track{R.x0 + 150, mid - 2, R.x1 - 78, mid + 2};
    p.rect_filled(track, Rounding::same(2), pc(Slot::Surface3));
    const float fill = screens::coverage_fraction(installed[f], totals[f]);
    p.rect_filled(Rect{track.x0, mid - 2, track.x0 + track.width() * fill, mid + 2}, Rounding::same(2),
                  with_alpha(accent, 170));
  }
}

// Draws name and description stacked at the left and the active/total count at the right edge; the
// progress bar below comes from packs_next_card.
void pack_next_row(const screens::PackNext& next, Ui& row) {
  row.vertical([&](Ui& v) {
    v.label(next.pack.name, FontId::prop(13.5f), pc(Slot::Text));
    v.label(next.pack.description, FontId::prop(12), pc(Slot::Dim));
  });
  row.right_to_left([&](Ui& rest) {
    rest.label(fmt::format("{}/{}", next.active, next.total), FontId::mono(10), pc(Slot::Faint));
  });
}

void recent_run_row(const Run& run, Ui& row) {
  row.label(run.skillName, FontId::prop(12.5f), pc(Slot::Text));
  // The prompt gives way to the duration: a long one ends in "…" before it.
  const std::string duration = screens::duration_text(run.durationMs);
  // The duration is measured before the prompt is drawn, in the same font it is drawn with below;
  // another font here would reserve the wrong width.
  const float duration_w = row.painter().layout_text(duration, FontId::mono(9.5f)).size.x;
  // By now the skill name has taken its share, so this is the rest of the row less the duration
  // and two item gaps. It may go negative in a narrow column, hence the clamp to 0 on the next
  // line.
  const float room = row.available_width() - duration_w - 2 * kItemSpacingX;
  row.label(row.painter().fit_text(run.prompt, FontId::prop(12), std::max(room, 0.0f)), FontId::prop(12), pc(Slot::Dim));
  row.right_to_left([&](Ui& rest) { rest.label(duration, FontId::mono(9.5f), pc(Slot::Faint)); });
}

}  // namespace

// Needs at least two columns, since cols[0] and cols[1] are used unchecked.
void overview_columns(AppState& state, std::span<Ui> cols) {
  first_run_checklist(state, cols[0]);
  cols[0].space(16);
  constellation_card(state, cols[0]);
  family_coverage_card(state, cols[1]);
}

// Shows one step at a time, chosen by checklist_state from the installed list and the last day's
// calls. The same call count picks the step and appears in the last step's text, so the two agree.
void first_run_checklist(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "start here", [&](Ui& c) {
    // A wall clock before the epoch is read as 0, which keeps the time passed on from being
    // negative.
    const std::size_t calls = screens::calls_in_last_day(state.workspace.mcpCallTimes,
                                                         std::max<std::int64_t>(c.shell().clock().wall_ms(), 0));
    const screens::Checklist step = screens::checklist_state(state.workspace, calls);
    auto say = [&](std::string_view heading, std::string_view body) {
      c.label(heading, FontId::prop(15), pc(Slot::Text));
      c.label(body, FontId::prop(12.5f), pc(Slot::Dim));
      c.space(10);
    };
    switch (step) {
      case screens::Checklist::ChooseFirstCell:
        say("Choose the first cell",
            "Installed is selection: an agent only sees the cells you have selected. Start with one that matches the "
            "work in front of you.");
        if (action_button(c, state.theme_state, "Open the Skill Hub", true).clicked) navigate(state, Screen::SkillHub);
        break;
      case screens::Checklist::ConnectAgent:
        say("Connect an agent",
            "The catalogue is installed, but no agent has called this server in the last day. The Connect screen "
            "prints the exact block for each client.");
        if (action_button(c, state.theme_state, "Open Connect", true).clicked) navigate(state, Screen::Connect);
        break;
      case screens::Checklist::NextMoves:
        // The formatted string is a temporary that lives until say returns, which is long enough
        // because say draws from the view during the call.
        say("Next moves", fmt::format("{} tool calls in the last day. Keep the active set small enough that every "
                                      "cell earns its place.",
                                      calls));
        c.horizontal([&](Ui& row) { quick_links(state, row); });
        break;
    }
  });
}

// Places one dot per family around the chart's centre. Size and distance follow the family's total
// cells, and brightness with an outer ring tells whether at least one of its cells is installed.
void constellation_card(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "constellation", [&](Ui& c) {
    const auto& totals = family_totals(state);
    const auto installed = screens::installed_per_family(state.catalogue, state.workspace);
    const Response chart = c.allocate({c.available_width(), 120}, Sense::Hover, "constellation");
    const Vec2 centre = chart.rect.center();
    const Painter& p = c.painter();
    const Rgba accent = state.theme_state.palette.accent();
    const std::size_t n = state.catalogue.families.size();
    for (std::size_t f = 0; f < n; ++f) {
      const screens::Dot dot = screens::constellation_dot(f, n, totals[f]);
      // constellation_dot returns offsets from the centre, so they are moved to the chart's place
      // on screen here.
      const Vec2 at{centre.x + dot.dx, centre.y + dot.dy};
      if (installed[f] == 0) {
        p.circle_filled(at, dot.radius, with_alpha(accent, 60));
      } else {
        p.circle_filled(at, dot.radius, with_alpha(accent, 190));
        p.circle_stroke(at, dot.radius + 3, 1, with_alpha(accent, 70));
      }
    }
    // Drawn after the families, so the centre mark stays on top of a dot that reaches it.
    p.circle_filled(centre, 2, accent);
  });
}

void family_coverage_card(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "family coverage", [&](Ui& c) {
    family_rows(state, c, screens::installed_per_family(state.catalogue, state.workspace));
  });
}

void packs_next_card(AppState& state, Ui& ui, std::size_t keep) {
  // Ranked and cut to keep before the card opens; the loop below only draws, in the order it
  // receives.
  const auto packs = screens::packs_worth_next(state.catalogue, state.workspace, keep);
  card(ui, state.theme_state, "packs worth installing next", [&](Ui& c) {
    for (std::size_t i = 0; i < packs.size(); ++i) {
      const IdScope id(static_cast<int>(i));
      c.horizontal([&](Ui& row) { pack_next_row(packs[i], row); });
      c.space(4);
      // A pack without entries divides by 1 instead of 0 and shows an empty bar; 3 active of 12
      // give 0.25.
      const float fraction =
          static_cast<float>(packs[i].active) / static_cast<float>(std::max<std::size_t>(packs[i].total, 1));
      screens::progress_bar(c, state.theme_state.palette.accent(), fraction, 2);
      c.space(10);
    }
  });
}

void recent_work_card(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "recent work", [&](Ui& c) {
    const std::vector<Run> runs = screens::recent_own_runs(state.workspace.runs, 5);
    if (runs.empty()) {
      screens::section_title(c, "No runs of your own yet",
                             "The eight sample rows are labelled and excluded here. Time a dry pass in the Workbench "
                             "and it lands in this list.");
      // Leaves only the card's body; the card itself is still drawn around the message.
      return;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const IdScope id(static_cast<int>(i));
      c.horizontal([&](Ui& row) { recent_run_row(runs[i], row); });
      c.space(4);
    }
  });
}

}  // namespace orv
