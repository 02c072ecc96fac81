/*
 * Draws one cell's page from top to bottom and carries out its two clicks on the spot. The cell is
 * looked up by id and its standing in the workspace is read once, before anything is drawn; the
 * button, the word beside it and the doctrine card all follow from that one reading. An action
 * changes the workspace, marks the state dirty and saves, while going back only clears the hub's
 * selection, so the rest of the page is still drawn in that pass.
 */
#include "screens/cell/cell_detail.hpp"

#include <string>

#include "catalog/manifest.hpp"
#include "core/time_format.hpp"
#include "screens/cell/cell_model.hpp"
#include "screens/pieces/pieces.hpp"
#include "shell/app_state.hpp"
#include "shell/save_all.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

using screens::CellFlags;

// The category comes from the catalogue's cell, not from the selection, so the label can still be
// drawn after a click has cleared the selection.
void back_to_hub(AppState& state, Ui& row, const std::string& category) {
  if (row.small_button("back").clicked) state.hub.selected_cell.reset();
  row.space(6);
  kicker_label(row, screens::family_label(state.catalogue, category), state.theme_state.palette.accent());
}

// The flags were read before the click, so in the pass that installs or mutes a cell the word
// beside the button still shows the old standing; the next pass reads them afresh.
void cell_actions(AppState& state, Ui& row, const std::string& id, const CellFlags& flags) {
  const ThemeState& theme = state.theme_state;
  const screens::CellAction action = screens::cell_action(flags);
  if (action_button(row, theme, screens::cell_action_label(action), screens::cell_action_is_primary(action)).clicked) {
    // A clock before the epoch counts as 0, so no negative time reaches the workspace.
    screens::perform_cell_action(state.workspace, action, id, std::max<std::int64_t>(row.shell().clock().wall_ms(), 0));
    state.dirty = true;
    save_all(state);
  }
  row.space(8);
  if (flags.active) row.label("active", FontId::mono(10), theme.palette.accent());
  else row.label("option", FontId::mono(10), pc(Slot::Faint));
}

// An empty value reads as the empty time does: an em dash, not a row that looks cut off.
std::string_view or_dash(std::string_view value) { return value.empty() ? std::string_view("\u2014") : value; }

// The source and licence rows appear only for a cell that has a source; the other rows are drawn
// even when their value is empty.
void cell_record_card(AppState& state, const Cell& cell, Ui& ui) {
  card(ui, state.theme_state, std::nullopt, [&](Ui& c) {
    kicker_label(c, "record", pc(Slot::Faint));
    c.space(6);
    kv_row(c, "family", or_dash(cell.category));
    kv_row(c, "status", or_dash(cell.status));
    kv_row(c, "model", or_dash(cell.model));
    kv_row(c, "added", format_timestamp(cell.updatedAt));
    if (cell.source) {
      kv_row(c, "source", or_dash(cell.source->repo));
      kv_row(c, "licence", or_dash(cell.source->license));
    }
  });
}

void capability_list(AppState& state, const Cell& cell, Ui& ui) {
  card(ui, state.theme_state, std::nullopt, [&](Ui& c) {
    kicker_label(c, "capabilities", pc(Slot::Faint));
    c.space(6);
    const Rgba accent = state.theme_state.palette.accent();
    for (std::size_t i = 0; i < cell.capabilities.size(); ++i) {
      // The index sets the rows' ids apart even when two capabilities have the same text.
      const IdScope id(static_cast<int>(i));
      c.horizontal([&](Ui& row) {
        row.label("\xC2\xB7", FontId::prop(13.5f), accent);
        row.label(cell.capabilities[i], FontId::prop(12.5f), pc(Slot::Text));
      });
    }
  });
}

}  // namespace

void cell_detail(AppState& state, Ui& ui, const std::string& cell_id) {
  // Our own copy: "back" clears selected_cell while the page is still drawing.
  const std::string id = cell_id;
  // Esc goes back to the list, as "back" does, once nothing else is open that it closes first.
  if (state.screen_keys && ui.shell().input().pressed(Key::Escape)) state.hub.selected_cell.reset();
  // An id the catalogue lacks ends the page here, before the cell is dereferenced; Escape has been
  // handled by then, so it works on this page too.
  const Cell* found = find_cell(state.catalogue, id);
  if (!found) {
    screens::section_title(ui, "Cell not found",
                           "That id is not in this catalogue. The hub holds every cell the build was compiled with.");
    return;
  }
  const Cell& cell = *found;  // the catalogue never changes, so this outlives any save
  const CellFlags flags = screens::cell_flags(state.catalogue, state.workspace, id);
  const ThemeState& theme = state.theme_state;
  const Rgba accent = theme.palette.accent();

  ui.horizontal([&](Ui& row) { back_to_hub(state, row, cell.category); });
  ui.space(8);
  ui.label(cell.name, FontId::prop(24), pc(Slot::Text));
  ui.space(2);
  ui.label(cell.tagline, FontId::prop(13.5f), pc(Slot::Dim));
  ui.space(12);
  ui.horizontal([&](Ui& row) { cell_actions(state, row, id, flags); });
  ui.space(14);
  // At exactly 900 the cards are still stacked; two columns need more than that.
  if (ui.available_width() > 900.0f) {
    ui.columns(2, [&](std::span<Ui> cols) {
      cell_record_card(state, cell, cols[0]);
      capability_list(state, cell, cols[1]);
    });
  } else {
    cell_record_card(state, cell, ui);
    ui.space(16);
    capability_list(state, cell, ui);
  }

  ui.space(16);
  card(ui, theme, "what it does", [&](Ui& c) {
    c.label(cell.description, FontId::prop(13), pc(Slot::Text));
    if (!cell.example.empty()) {
      c.space(10);
      kicker_label(c, "example prompt", pc(Slot::Faint));
      c.space(4);
      c.label(cell.example, FontId::italic(12.5f), pc(Slot::Dim));
    }
    c.space(10);
    c.horizontal_wrapped([&](Ui& row) {
      for (const Text& tag : cell.tags) chip(row, tag);
    });
  });

  // Tests the preset flag rather than the active one, so a muted preset still shows its doctrine.
  if (flags.preset) {
    ui.space(16);
    card(ui, theme, "doctrine", [&](Ui& c) {
      for (std::size_t i = 0; i < kDoctrineLines.size(); ++i) {
        const IdScope rule(static_cast<int>(i));
        c.horizontal([&](Ui& row) {
          row.label("\xE2\x80\x94", FontId::prop(13.5f), accent);
          row.label(kDoctrineLines[i], FontId::prop(12.5f), pc(Slot::Text));
        });
      }
    });
  }
}

}  // namespace orv
