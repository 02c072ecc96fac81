/*
 * Draws the Settings screen: notices, the identity and appearance cards side by side, then
 * presets, installed cells, the manifest and the destructive actions. The preset and installed
 * cards only note a click while drawing and act on it once the card is finished, so no list
 * changes while it is being walked. Removing a cell, clearing the runs and resetting change the
 * workspace, set dirty and call save_all at once, whereas a name edit only sets dirty. The
 * destructive rows keep their armed flags in state.settings, so a prompt stays open from one pass
 * to the next.
 */
#include "screens/settings/settings.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "catalog/manifest.hpp"
#include "core/time_format.hpp"
#include "mcp/selection_tools.hpp"
#include "screens/brain/note_rows.hpp"
#include "screens/settings/appearance.hpp"
#include "screens/pieces/control_pieces.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/prompt_keys.hpp"
#include "shell/save_all.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"
#include "store/seed.hpp"

namespace orv {

namespace {

void identity_card(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "identity", [&](Ui& c) {
    kicker_label(c, "workspace name", pc(Slot::Faint));
    c.space(4);
    // Stored as typed: an empty name is allowed. The shell saves at the end of the pass.
    if (search_field(c, state.workspace.name, "Workspace name", c.available_width()).changed) state.dirty = true;
    c.space(10);
    kv_row(c, "schema", "v" + std::to_string(state.workspace.schemaVersion));
    kv_row(c, "revision", std::to_string(state.workspace.revision));
    kv_row(c, "file", state.store.workspace_path().string());
    kv_row(c, "created", format_timestamp(state.workspace.createdAt));
  });
}

void preset_card(AppState& state, Ui& ui) {
  // Holds a copy of the id, as navigating has to wait until the card's drawing is over.
  std::optional<std::string> clicked;
  card(ui, state.theme_state, "preset cells \xC2\xB7 34", [&](Ui& c) {
    c.label("Presets are always in the catalogue. Muting one is a workspace switch, not an uninstall; a muted preset "
            "is not active and no manifest will claim it is.",
            FontId::prop(12), pc(Slot::Dim));
    c.space(8);
    const auto& muted = state.workspace.mutedPresets;
    for (const std::string& id : state.catalogue.presets) {
      const Cell* cell = find_cell(state.catalogue, id);
      // An id the catalogue has no cell for gets no row.
      if (!cell) continue;
      // Each row allocates under the same name "preset", so the cell's id keeps their clicks
      // apart.
      IdScope guard(id);
      const bool is_muted = std::find(muted.begin(), muted.end(), id) != muted.end();
      const Response r = c.allocate({c.available_width(), 30}, Sense::Click, c.make_id("preset"));
      const Painter& p = c.painter();
      if (r.hovered) p.rect_filled(r.rect, Rounding::same(8), pc(Slot::Surface2));
      p.text(r.rect.left_center(), Align2::left_center(), cell->name, FontId::prop(12.5f),
             is_muted ? pc(Slot::Faint) : pc(Slot::Text));
      p.text({r.rect.x1 - 40, r.rect.center().y}, Align2::right_center(), is_muted ? "muted" : "active",
             FontId::mono(9), is_muted ? pc(Slot::Faint) : state.theme_state.palette.accent());
      if (r.clicked) clicked = id;
    }
    c.space(6);
    c.label("Click a preset's row to open it; mute switches live on the cell's detail page.", FontId::mono(9),
            pc(Slot::Faint));
  });
  if (clicked) {
    // Navigating clears the selected cell, so the selection comes after it.
    navigate(state, Screen::SkillHub);
    state.hub.selected_cell = *clicked;
  }
}

// One installed cell; true when its "Remove" was clicked.
bool installed_cell_row(const CellCatalogue& catalogue, const ThemeState& theme, Ui& ui, const std::string& id,
                        std::string_view name) {
  bool remove = false;
  ui.horizontal([&](Ui& row) {
    // A preset gets a tag in place of the button, since it can be muted but not removed. The early
    // return leaves remove false.
    if (is_preset(catalogue, id)) {
      row.label(name, FontId::prop(12.5f), pc(Slot::Text));
      row.label("preset", FontId::mono(9), theme.palette.accent());
      return;
    }
    // The name takes the row up to the button and the button's height, so that both share one
    // middle; a name too long for it is cut, whole on hover.
    constexpr float kButtonHeight = 30;
    const float button = row.painter().layout_text("Remove", FontId::prop(13)).size.x + 24;
    // The name gets what the button and one gap leave over, and a width of 0 rather than a
    // negative one when the row is too narrow for both.
    row.cell_label({std::max(0.0f, row.available_width() - button - kItemSpacingX), kButtonHeight}, name,
                   FontId::prop(12.5f), pc(Slot::Text));
    remove = danger_button(row, "Remove").clicked;
  });
  ui.space(2);
  return remove;
}

void installed_card(AppState& state, Ui& ui) {
  std::optional<std::string> removal;
  card(ui, state.theme_state, "installed cells", [&](Ui& c) {
    // Gathered before drawing, so that installs whose cell is not in the catalogue are left out
    // and a workspace with only such installs still reads "Nothing installed."
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Install& in : state.workspace.installed) {
      if (const Cell* cell = find_cell(state.catalogue, in.skillId)) rows.emplace_back(in.skillId, cell->name);
    }
    if (rows.empty()) {
      c.label("Nothing installed.", FontId::prop(12), pc(Slot::Faint));
      return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      IdScope guard(static_cast<int>(i));
      if (installed_cell_row(state.catalogue, state.theme_state, c, rows[i].first, rows[i].second)) {
        removal = rows[i].first;
      }
    }
  });
  // The stored id is a copy of its own, so it stays valid while uninstall_cell changes the
  // workspace it was read from.
  if (removal) {
    uninstall_cell(state.workspace, *removal);
    state.dirty = true;
    save_all(state);
  }
}

void manifest_text_label(const std::string& manifest, Ui& ui) {
  ui.label(manifest, FontId::mono(10.5f), pc(Slot::Dim));
}

void manifest_actions(AppState& state, const std::string& manifest, Ui& ui) {
  ui.horizontal([&](Ui& row) {
    if (action_button(row, state.theme_state, "Copy manifest", false).clicked) {
      row.shell().host().set_clipboard(manifest);
    }
    // The button does nothing when Connect is already the current screen, which avoids navigating
    // to it again.
    if (action_button(row, state.theme_state, "Open Connect", false).clicked && state.screen != Screen::Connect) {
      navigate(state, Screen::Connect);
    }
    row.label(std::to_string(count_chars(manifest)) + " characters", FontId::mono(9), pc(Slot::Faint));
  });
}

void manifest_preview(AppState& state, Ui& ui) {
  // Built anew in each pass, so the shown text, the copied text and the character count all come
  // from one string that matches the current workspace.
  const std::string manifest = build_workspace_manifest(state.catalogue, state.workspace);
  manifest_actions(state, manifest, ui);
  ui.space(8);
  const float width = ui.available_width();
  // Measured in the font manifest_text_label uses and at the width left beside the scrollbar;
  // otherwise the lines would wrap differently and the height would be wrong. A text 90 high gets
  // an area of 90, while one 700 high gets 220 and scrolls.
  const float wanted = ui.painter().layout_text(manifest, FontId::mono(10.5f), width - kScrollbarWidth).size.y;
  const Rect area = ui.allocate_rect({width, std::min(wanted, 220.0f)});
  ui.scroll_area("##manifest", area, [&](Ui& content) { manifest_text_label(manifest, content); });
}

// A row of a two-step action: the danger button, or, once armed, the warning, the confirm
// button and "Cancel". True when confirmed in this pass. What it removes is not given back, so
// Enter takes "Cancel" until Tab marks the confirm button.
bool confirm_row(AppState& state, Ui& ui, bool& armed, std::string_view action, std::string_view warning,
                 std::string_view confirm) {
  bool confirmed = false;
  ui.horizontal([&](Ui& row) {
    // Arming ends the row for this pass, so the confirm button first appears in the next one and a
    // single click cannot both arm and confirm.
    if (!armed) {
      if (danger_button(row, action).clicked) armed = true;
      return;
    }
    // As tall as the buttons, so that the warning shares their middle.
    row.sized_label({row.painter().layout_text(warning, FontId::prop(12)).size.x, 30}, warning, FontId::prop(12),
                    kDangerText);
    const PromptKeys keys(state, row, confirm, {2, 1, 1});
    // Confirming disarms as well, so the row falls back to its first button and the action cannot
    // run again without being armed anew.
    if (keys.picked(row, 0, danger_button(row, confirm))) {
      confirmed = true;
      armed = false;
    }
    if (keys.picked(row, 1, action_button(row, state.theme_state, "Cancel", false))) armed = false;
  });
  return confirmed;
}

void clear_run_history_confirm(AppState& state, Ui& ui) {
  // This row and the reset row both draw their buttons through confirm_row, including a "Cancel"
  // each, so each needs a scope of its own.
  IdScope guard("clear-runs");
  if (confirm_row(state, ui, state.settings.confirm_clear_runs, "Clear run history",
                  "Delete every run row in this workspace?", "Confirm clear")) {
    state.workspace.runs.clear();
    state.dirty = true;
    save_all(state);
  }
}

// Builds the new workspace from the current one and the clock, with a negative clock reading
// raised to 0. The confirm flag lives in state.settings, outside the workspace that is replaced.
void reset_to_sample_confirm(AppState& state, Ui& ui) {
  IdScope guard("reset");
  if (confirm_row(state, ui, state.settings.confirm_reset, "Reset to the sample workspace",
                  "Replace installs, runs, notes and packs with the sample?", "Confirm reset")) {
    // The merge base stays as last saved, so the save writes the sample instead of merging the
    // old rows back in.
    state.workspace = reset_to_sample(state.workspace, std::max<std::int64_t>(ui.shell().clock().wall_ms(), 0));
    state.dirty = true;
    save_all(state);
  }
}

}  // namespace

void settings_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "workspace", "Settings",
                "Everything here is stored in this workspace's JSON file, beside the measurements it produces.");
  // The notices are only read here, so they are drawn again in each pass for as long as
  // state.notices holds them.
  for (const std::string& notice : state.notices) {
    ui.label_lines(notice, FontId::prop(12), kDangerText, screens::kMessageLines);
    ui.space(4);
  }
  ui.columns(2, [&](std::span<Ui> cols) {
    identity_card(state, cols[0]);
    appearance_card(state, cols[1]);
  });
  ui.space(16);
  preset_card(state, ui);
  ui.space(16);
  installed_card(state, ui);
  ui.space(16);
  card(ui, state.theme_state, "manifest", [&](Ui& c) { manifest_preview(state, c); });
  ui.space(16);
  card(ui, state.theme_state, "destructive", [&](Ui& c) {
    clear_run_history_confirm(state, c);
    c.space(10);
    reset_to_sample_confirm(state, c);
  });
}

}  // namespace orv
