/*
 * Draws the Skill Hub's list and applies what the user does to it. Search text, family,
 * active-only and order live in the hub state; each pass asks the page cache for the matching page
 * and rebuilds the typed rows only when the page version or the order has changed. Rows are drawn
 * before the keys are applied, because a key move needs their rectangles to scroll to. Mouse and
 * keyboard share one highlighted index and one pending cell id, which finally becomes the selected
 * cell.
 */
#include "screens/hub/skill_hub.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "mcp/selection_tools.hpp"
#include "screens/hub/hub_model.hpp"
#include "screens/pieces/pieces.hpp"
#include "screens/pieces/text_rules.hpp"
#include "shell/app_state.hpp"
#include "shell/save_all.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

using screens::HubHit;

// Scales alpha along with the colour channels. The factor must lie between 0 and 1 for the result
// to fit a byte: 200 at 0.35 gives 70.
Rgba scaled(Rgba c, float k) {
  auto ch = [k](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * k)); };
  return Rgba{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// A dot for the cell, ringed; accent when the cell is active in the workspace.
void cell_marker(const Painter& p, Vec2 centre, bool active, Rgba accent) {
  if (active) {
    p.circle_filled(centre, 3, accent);
    p.circle_stroke(centre, 6, 1, scaled(accent, 0.35f));
  } else {
    p.circle_filled(centre, 3, pc(Slot::Surface3));
    p.circle_stroke(centre, 6, 1, pc(Slot::Line));
  }
}


// The search field's text edit is the next toolkit item its widget submits, so this hands it the
// keyboard (shown from the next pass).
void request_search_focus() { ImGui::SetKeyboardFocusHere(); }

void catalogue_search_bar(AppState& state, Ui& row) {
  // Keeps 240 for the two pills but does not let the field fall below 220: a row of 600 gives 360,
  // a row of 400 gives 220.
  const float width = std::max(row.available_width() - 240.0f, 220.0f);
  // The request applies to the next item submitted, so nothing may come between it and the field.
  // Clearing the flag makes it happen once; otherwise the field would take the keyboard back on
  // each pass.
  if (state.focus_search) {
    request_search_focus();
    state.focus_search = false;
  }
  const Response field = search_field(row, state.hub.hub_query, "Search 21,505 cells  ( / )", width);
  // Another query means other rows, so the highlight returns to the top.
  if (field.changed) state.hub.list_index = 0;
  row.space(6);
  const ThemeState& theme = state.theme_state;
  if (pill_choice(row, theme, "active only", state.hub.active_only).clicked)
    state.hub.active_only = !state.hub.active_only;
  if (pill_choice(row, theme, screens::hub_sort_label(state.hub.hub_sort), true).clicked) {
    // Steps through name, family and status and back: 0, 1, 2, 0.
    state.hub.hub_sort = static_cast<std::uint8_t>((state.hub.hub_sort + 1) % 3);
  }
}

void family_filter_chips(AppState& state, Ui& row) {
  const ThemeState& theme = state.theme_state;
  if (pill_choice(row, theme, "all families", !state.hub.family_filter).clicked) {
    state.hub.family_filter.reset();
    state.hub.list_index = 0;
  }
  for (std::size_t f = 0; f < state.catalogue.families.size(); ++f) {
    const Family& family = state.catalogue.families[f];
    const IdScope id(static_cast<int>(f));  // two families may share a label
    const bool selected = state.hub.family_filter && *state.hub.family_filter == family.key;
    if (pill_choice(row, theme, family.label, selected).clicked) {
      // Clicking the chosen family again removes the filter, the same as "all families".
      if (selected) state.hub.family_filter.reset();
      else state.hub.family_filter = family.key;
      state.hub.list_index = 0;
    }
  }
}

void hub_hint_row(Ui& row, std::uint64_t total, const ThemeState& theme) {
  kicker_label(row, screens::count_text(total, "cell", "cells"), theme.palette.accent());
  row.right_to_left([&](Ui& rest) {
    const bool wide = rest.available_width() > 520.0f;
    rest.label(wide ? "j / k select  \xC2\xB7  enter open  \xC2\xB7  i install" : "enter open", FontId::mono(9),
               pc(Slot::Faint));
  });
}

// The highlighted row's keys are read straight from the pass's input: the palette owns the
// keyboard in a pass that began with it open or that opened or closed it.
bool palette_owns_keys(const AppState& state, const InputTable& in) {
  // The open flag alone misses a pass in which the palette was just closed or is about to open, so
  // the keys that do this are checked as well. An Enter or letter in that pass then cannot also
  // act on the list.
  return state.palette_open || (in.command_held() && in.pressed(Key::K)) || in.pressed(Key::Escape);
}

// Draws one row and returns its rectangle for scrolling. A click is reported through open instead
// of changing the screen at once, so the remaining rows are still drawn from the same list.
Rect hub_row(AppState& state, Ui& ui, const HubHit& hit, std::size_t i, std::optional<std::string>& open) {
  const ThemeState& theme = state.theme_state;
  const Rgba accent = theme.palette.accent();
  const IdScope id(static_cast<int>(i));
  const Response row = ui.allocate({ui.available_width(), theme.compact ? 34.0f : 44.0f}, Sense::Click, "hub-row");
  const Rect& r = row.rect;
  const float w = r.width(), L = r.x0, R = r.x1, cy = r.center().y;
  const Painter& base = ui.painter();
  if (i == state.hub.list_index) base.rect_filled(r, Rounding::same(8), with_alpha(accent, 22));
  else if (row.hovered) base.rect_filled(r, Rounding::same(8), pc(Slot::Surface2));
  // Clipped to the row within the clip already in force, so text cannot spill into neighbouring
  // rows or out of a scrolled area.
  const Painter p = base.with_clip(base.clip().intersect(r));

  cell_marker(p, {L + 14, cy}, hit.active, accent);

  // The name column ends 12 short of the tagline, which starts at 44% of the row. In a row 800
  // wide it gets 308, room for 46 characters at about 6.6 each, and the tagline starts at 352.
  const float nw = std::max(0.44f * w - 44.0f, 60.0f);
  // Character widths are an estimate, so wide letters could still overrun; this second clip cuts
  // them at the column's edge.
  const Painter name_p = p.with_clip(p.clip().intersect(Rect{r.x0, r.y0, L + 32 + nw, r.y1}));
  name_p.text({L + 32, cy}, Align2::left_center(),
              screens::truncate_chars(hit.name, static_cast<std::size_t>(std::floor(nw / 6.6f))), FontId::prop(13),
              hit.active ? pc(Slot::Text) : pc(Slot::Dim));

  const float T = L + 0.44f * w;
  // The last 168 are kept for the two right-hand columns: at 800 wide, 280 remain, or 45
  // characters. The lower bound of 0 matters in narrow rows, since converting a negative float to
  // an unsigned size is undefined.
  const float tagline_chars = std::floor(std::max((R - 168.0f - T) / 6.1f, 0.0f));
  p.text({T, cy}, Align2::left_center(), screens::truncate_chars(hit.tagline, static_cast<std::size_t>(tagline_chars)),
         FontId::prop(12), pc(Slot::Faint));

  // Each right-hand column shows one text: "preset" takes the place of the family, and "installed"
  // that of the status.
  if (hit.preset) p.text({R - 76, cy}, Align2::right_center(), "preset", FontId::mono(9.5f), accent);
  else p.text({R - 76, cy}, Align2::right_center(), hit.family, FontId::mono(9.5f), pc(Slot::Faint));
  if (hit.installed) p.text({R - 8, cy}, Align2::right_center(), "installed", FontId::mono(9.5f), accent);
  else p.text({R - 8, cy}, Align2::right_center(), hit.status, FontId::mono(9.5f), pc(Slot::Faint));

  if (row.clicked) {
    state.hub.list_index = i;
    open = hit.id;
  }
  // Only a pointer that moves takes the highlight: one resting over the list would otherwise take
  // it back from J and K on every pass.
  if (row.hovered && ui.shell().pointer_moved()) state.hub.list_index = i;
  return r;
}

}  // namespace


void skill_hub_list(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  screen_header(ui, theme.palette.accent(), "catalogue", "Skill Hub",
                "The whole catalogue. Installed is selection: what is not selected is an option, never an instruction.");
  ui.horizontal([&](Ui& row) { catalogue_search_bar(state, row); });
  ui.space(10);
  ui.horizontal_wrapped([&](Ui& row) { family_filter_chips(state, row); });
  ui.space(12);

  // Read from the page before anything can act: the page lives in the cache, which a save's
  // merge may invalidate. The rows are read and sorted again only for another page or order.
  std::uint64_t total = 0;
  {
    SearchPageCache& cache = state.hub.hub_page_cache;
    const json::Value& page =
        cache.page(state.catalogue, state.hub.hub_query, state.hub.family_filter.value_or(std::string()),
                   state.hub.active_only, state.workspace, screens::kHubPageSize);
    total = screens::page_total(page);
    // The version stands for the page's content, so comparing it avoids comparing the JSON. The
    // order is checked separately because changing it leaves the page itself the same.
    if (state.hub.hub_hits_page != cache.version() || state.hub.hub_hits_sort != state.hub.hub_sort) {
      state.hub.hub_hits = screens::page_hits(page, state.hub.hub_sort);
      state.hub.hub_hits_page = cache.version();
      state.hub.hub_hits_sort = state.hub.hub_sort;
    }
  }
  const std::vector<HubHit>& hits = state.hub.hub_hits;

  ui.horizontal([&](Ui& row) { hub_hint_row(row, total, theme); });
  ui.space(6);
  if (hits.empty()) {
    screens::section_title(ui, "Nothing matched",
                           "Clear the search or the family filter. A task that matches nothing is still a task: run it "
                           "without a cell rather than forcing one.");
    return;
  }

  std::optional<std::string> open;
  std::vector<Rect> rows;
  rows.reserve(hits.size());
  // Hovering or clicking may move the highlight here, so the keys below start from the index the
  // pointer has left.
  for (std::size_t i = 0; i < hits.size(); ++i) rows.push_back(hub_row(state, ui, hits[i], i, open));

  Shell& shell = ui.shell();
  const InputTable& in = shell.input();
  const screens::HubKeys keys{in.pressed(Key::J), in.pressed(Key::K),
                              in.pressed(Key::Enter) || in.pressed(Key::KeypadEnter), in.pressed(Key::I)};
  const auto moved = screens::apply_hub_keys(state.hub.list_index, hits.size(), keys, shell.field_focus(),
                                             palette_owns_keys(state, in));
  // Scrolls only when a key moved the highlight; a move by the pointer is already in view. The
  // bound check protects the lookup in rows.
  if (moved.list_index != state.hub.list_index && moved.list_index < rows.size())
    ui.scroll_to_show(rows[moved.list_index]);
  state.hub.list_index = moved.list_index;
  if (moved.open) open = hits[*moved.open].id;
  if (moved.install) {
    // Copied, so the id does not depend on the hit list while the workspace is changed and saved.
    const std::string id = hits[*moved.install].id;
    if (find_cell(state.catalogue, id) && !is_installed(state.workspace.installed, id)) {
      install_cell(state.workspace, id, std::max<std::int64_t>(shell.clock().wall_ms(), 0));
      state.dirty = true;
      save_all(state);
    }
  }
  // Set after the keys have been handled, so when a click and Enter fall in one pass, the row
  // chosen by key wins.
  if (open) state.hub.selected_cell = *open;

  ui.space(10);
  if (action_button(ui, theme, "Clear filters", false).clicked) {
    // Resets the query, family and active-only filters along with the highlight; the chosen order
    // stays as it is.
    state.hub.hub_query.clear();
    state.hub.family_filter.reset();
    state.hub.active_only = false;
    state.hub.list_index = 0;
  }
}

}  // namespace orv
