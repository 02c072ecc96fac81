/*
 * Draws the appearance card, which holds the theme editor while settings.theme_draft has a value
 * and the theme cards, density and motion controls otherwise. Opening a draft fills that field;
 * each edit is written back to it and activated at once, which makes the preview live. Saving puts
 * the draft into customThemes under its id, while cancelling activates the theme resolved from the
 * stored appearance again. A theme choice and a saved draft call save_all themselves, whereas
 * density and motion only set dirty.
 */
#include "screens/settings/appearance.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/unicode.hpp"
#include "screens/settings/theme_drafts.hpp"
#include "shell/app_state.hpp"
#include "shell/prompt_keys.hpp"
#include "shell/save_all.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

// Compares with the themes stored in the workspace rather than the wording of the id, so Edit and
// Delete are offered just for themes that customThemes holds.
bool is_custom_id(const AppState& state, std::string_view id) {
  const auto& custom = state.workspace.appearance.customThemes;
  return std::any_of(custom.begin(), custom.end(), [&](const ThemeDef& t) { return t.id == id; });
}

// Takes the draft by value and moves it in, so the editor works on its own copy and the stored
// themes stay as they are until a save.
void open_draft(AppState& state, ThemeDef draft) {
  state.settings.theme_before_draft = clone_theme_def(state.theme_state.active_theme);
  state.settings.theme_draft = std::move(draft);
}

// The error goes with the draft, or the message of a failed save would still show when the next
// draft is opened.
void close_draft(AppState& state) {
  state.settings.theme_draft.reset();
  state.settings.theme_before_draft.reset();
  state.settings.theme_error.reset();
}

// One theme's preview card, drawn in the theme's own colours; true when clicked.
bool preview_card(AppState& state, Ui& ui, const ThemeDef& theme, float width, bool selected) {
  const Palette tp = palette_from_theme(theme);
  const Response r = ui.allocate({width, 78}, Sense::Click, ui.make_id("theme-card"));
  const Painter& p = ui.painter();
  const float x0 = r.rect.x0, y0 = r.rect.y0, x1 = r.rect.x1;
  p.rect_filled(r.rect, Rounding::same(10), tp.background());
  if (selected) {
    // Taken from the active palette, unlike the card's other colours, which come from the
    // previewed theme.
    p.rect_stroke(r.rect, Rounding::same(10), 1.5f, state.theme_state.palette.accent());
  } else {
    p.rect_stroke(r.rect, Rounding::same(10), 1, r.hovered ? tp.line_strong() : tp.line());
  }
  // The small window is inset by 10 on either side but is at least 80 wide: a card 120 wide gets a
  // window of 100.
  const Rect window = Rect::from_min_size({x0 + 10, y0 + 9}, {std::max(width - 20, 80.0f), 32});
  p.rect_filled(window, Rounding::same(5), tp.background());
  p.rect_stroke(window, Rounding::same(5), 1, tp.line_strong());
  const Rect inner = window.shrink(4, 4);
  const float iw = inner.width();
  p.rect_filled(inner, Rounding::same(3), tp.surface1());
  p.rect_filled(Rect{inner.x0, inner.y0, inner.x1, inner.y0 + 7}, Rounding::top(3), tp.surface3());
  p.rect_filled(Rect::from_min_size({inner.x0 + 5, inner.y0 + 2.5f}, {16, 2}), Rounding::same(1), tp.accent());
  // The two text bars scale with the inner width between fixed limits. At an inner width of 200
  // this one is 110 long and the faint one below it 68.
  p.rect_filled(Rect::from_min_size({inner.x0 + 5, inner.y0 + 10}, {std::clamp(0.55f * iw, 20.0f, 120.0f), 2}),
                Rounding::same(1), with_alpha(tp.text(), 217));
  p.rect_filled(Rect::from_min_size({inner.x0 + 5, inner.y0 + 25}, {std::clamp(0.34f * iw, 14.0f, 74.0f), 2}),
                Rounding::same(1), tp.faint());
  p.circle_filled({inner.x1 - 5, inner.y0 + 13}, 2.5f, tp.accent2());
  p.text({x0 + 12, y0 + 47}, Align2::left_top(), theme.name, FontId::prop(12.5f), tp.text());
  p.text({x1 - 10, y0 + 50}, Align2{1, 0}, theme_card_tag(theme.id), FontId::mono(8), tp.dim());
  return r.clicked;
}

// "New theme" starts from whatever theme is active, while the other buttons need a custom one.
// Deleting takes two steps: the first click stores the theme's id, and the confirm prompt appears
// only while the theme with that id is the active one.
void custom_theme_actions(AppState& state, Ui& ui, const std::string& active_id) {
  ui.horizontal_wrapped([&](Ui& row) {
    if (action_button(row, state.theme_state, "New theme", false).clicked) {
      open_draft(state, new_theme_draft(state.theme_state.active_theme, state.workspace.appearance.customThemes));
    }
    if (!is_custom_id(state, active_id)) return;
    if (action_button(row, state.theme_state, "Edit", false).clicked) {
      // The clone keeps its id, so saving replaces the stored theme instead of adding another.
      open_draft(state, clone_theme_def(state.theme_state.active_theme));
    }
    if (!state.settings.theme_delete_pending) {
      if (danger_button(row, "Delete").clicked) state.settings.theme_delete_pending = active_id;
    } else if (*state.settings.theme_delete_pending == active_id) {
      // As every removal that is not given back: Enter takes "Cancel" until Tab marks the delete.
      const PromptKeys keys(state, row, "Confirm delete", {2, 1, 1});
      // Both results are gathered before either is acted on, so "Cancel" is still drawn in the
      // pass that confirms the delete.
      const bool confirm = keys.picked(row, 0, danger_button(row, "Confirm delete"));
      const bool cancel = keys.picked(row, 1, action_button(row, state.theme_state, "Cancel", false));
      if (confirm) delete_custom_theme(state, active_id, row.shell());
      if (confirm || cancel) state.settings.theme_delete_pending.reset();
    }
  });
}

void motion_switch(AppState& state, Ui& ui) {
  ui.horizontal([&](Ui& row) {
    // The label is part of the switch: a click on either toggles it.
    constexpr std::string_view kLabel = "Reduce motion";
    const FontId font = FontId::prop(12.5f);
    const float label_w = row.painter().layout_text(kLabel, font).size.x;
    // One hit area covers the 34 wide track, the gap and the label, so the label is measured in
    // the same font it is drawn with.
    const Response r = row.allocate({34 + kItemSpacingX + label_w, 18}, Sense::Click, row.make_id("reduce-motion"));
    // The click flips a local copy first, so the switch is drawn in its new position in the same
    // pass. The state is written at the end, and only when the value differs, which keeps idle
    // passes from setting dirty.
    bool on = state.theme_state.reduce_motion;
    if (r.clicked) on = !on;
    const Painter& p = row.painter();
    const Rgba accent = state.theme_state.palette.accent();
    const Rect track = Rect::from_min_size(r.rect.min(), {34, 18});
    p.rect_filled(track, Rounding::same(9), on ? with_alpha(accent, 90) : pc(Slot::Surface3));
    const float cx = on ? track.x1 - 9 : track.x0 + 9;
    p.circle_filled({cx, track.center().y}, 6, on ? accent : pc(Slot::Dim));
    p.text({track.x1 + kItemSpacingX, track.center().y}, Align2::left_center(), kLabel, font,
           r.hovered ? pc(Slot::Text) : pc(Slot::Dim));
    if (on != state.theme_state.reduce_motion) {
      state.theme_state.reduce_motion = on;
      state.dirty = true;
    }
  });
}

void appearance_section(AppState& state, Ui& ui) {
  // A copy, because activating a chosen theme below replaces the active one while the rest of this
  // pass still works with the old id.
  const std::string active_id = state.theme_state.active_theme.id;
  kicker_label(ui, "theme", pc(Slot::Faint));
  ui.space(6);
  std::vector<ThemeDef> themes = builtin_themes();
  for (const ThemeDef& t : state.workspace.appearance.customThemes) themes.push_back(clone_theme_def(t));
  const float width = theme_card_width(ui.available_width());
  std::optional<ThemeDef> chosen;
  // Two cards to a row, with a single one in the last row when the count is odd: five themes give
  // the rows 0 and 1, 2 and 3, then 4.
  for (std::size_t i = 0; i < themes.size(); i += 2) {
    ui.horizontal([&](Ui& row) {
      for (std::size_t k = i; k < std::min(i + 2, themes.size()); ++k) {
        // Every card asks for the id "theme-card", so the index in the whole list has to tell them
        // apart.
        IdScope guard(static_cast<int>(k));
        if (preview_card(state, row, themes[k], width, themes[k].id == active_id)) chosen = themes[k];
      }
    });
    ui.space(6);
  }
  // Applied only after the loop, so all the cards of a pass are drawn under the same active theme.
  if (chosen) {
    activate_theme(state, *chosen, ui);
    state.dirty = true;
    save_all(state);
  }
  ui.space(4);
  custom_theme_actions(state, ui, active_id);
  ui.space(12);
  section_divider(ui, state.theme_state);
  ui.space(10);
  kicker_label(ui, "density", pc(Slot::Faint));
  ui.space(4);
  ui.horizontal([&](Ui& row) {
    if (pill_choice(row, state.theme_state, "Comfortable", !state.theme_state.compact).clicked) {
      state.theme_state.compact = false;
      state.dirty = true;
    }
    if (pill_choice(row, state.theme_state, "Compact", state.theme_state.compact).clicked) {
      state.theme_state.compact = true;
      state.dirty = true;
    }
  });
  ui.space(12);
  motion_switch(state, ui);
  ui.space(12);
  if (action_button(ui, state.theme_state, "Save appearance", false).clicked) save_all(state);
}

// Finds the popup's level in the stack of open popups and closes it together with those opened
// above it; an id that is not open changes nothing. ImGui::CloseCurrentPopup would not do here, as
// it acts on the popup being drawn and the caller is outside the picker. The true gives the focus
// back to the window beneath.
void close_popup(ImGuiID id) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
    if (g.OpenPopupStack[i].PopupId == id) {
      ImGui::ClosePopupToLevel(i, true);
      return;
    }
  }
}

// One colour token: label, the toolkit's colour button, the text and a swatch. True when the
// colour was changed in the picker.
bool token_row(AppState& state, Ui& ui, const ThemeToken& token, ThemeDef& draft) {
  // The token's member pointer picks the field, so each write to text goes straight into the
  // caller's draft.
  std::string& text = draft.*token.text;
  bool changed = false;
  ui.horizontal([&](Ui& row) {
    IdScope guard(token.label);
    // The toolkit's picker keeps no undo and takes no Esc without keyboard navigation: Esc
    // puts back the colour the token had when the picker opened, and closes it.
    ImGui::PushID("##colour");
    // ColorEdit3 opens its picker as the popup "picker" within the id scope of its own label.
    // Pushing that label here gives the same id, so the text must match the label passed to
    // ColorEdit3 below.
    const ImGuiID picker = ImGui::GetID("picker");
    ImGui::PopID();
    // Read before the colour button runs, so that a picker opened by this pass's click can be told
    // from one that was already open.
    const bool picking = ImGui::IsPopupOpen(picker, ImGuiPopupFlags_None);
    if (picking && row.shell().input().pressed(Key::Escape)) {
      // Only a colour that differs counts as a change, so Esc on an untouched picker just closes
      // it and does not activate the draft again.
      if (state.settings.theme_picker_origin && *state.settings.theme_picker_origin != text) {
        text = *state.settings.theme_picker_origin;
        changed = true;
      }
      state.settings.theme_picker_origin.reset();
      close_popup(picker);
    }
    // Taken after Esc has been handled and before the button can write to text, so it is the
    // colour from before any edit with the picker.
    const std::string before = text;
    const Rgba c = parse_hex_color(text, state.theme_state.palette.surface2());
    row.cell_label({118, 20}, token.label, FontId::prop(12), pc(Slot::Dim));
    const float side = ImGui::GetFrameHeight();
    const Rect button = row.allocate_rect({side, side});
    float rgb[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
    ImGui::SetCursorScreenPos(ImVec2(button.x0, button.y0));
    // Outlined like the swatch: a token equal to the card's colour would leave the button unseen.
    const StyleVarScope border(ImGuiStyleVar_FrameBorderSize, 1.0f);
    const StyleColorScope border_colour(ImGuiCol_Border, pc(Slot::LineStrong));
    if (ImGui::ColorEdit3("##colour", rgb, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel)) {
      // Each channel is clamped to 0 to 1 and rounded to the nearest byte, so 0.5 becomes 127.5
      // and then 128. Alpha is fixed, as hex_color_text writes only the three colours.
      const auto ch = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      text = hex_color_text(Rgba{ch(rgb[0]), ch(rgb[1]), ch(rgb[2]), 255});
      changed = true;
    }
    // Closed before the button and open after it means the picker opened in this pass; the colour
    // is kept once, as the one Esc restores.
    if (!picking && ImGui::IsPopupOpen(picker, ImGuiPopupFlags_None)) state.settings.theme_picker_origin = before;
    row.space(6);
    row.label(unicode::to_upper(text), FontId::mono(9.5f), pc(Slot::Faint));
    const Rect swatch = row.allocate_rect({38, 14});
    row.painter().rect_filled(swatch, Rounding::same(4), parse_hex_color(text, state.theme_state.palette.surface2()));
    // A colour equal to the card's (surface 1 above all) would leave the swatch invisible.
    row.painter().rect_stroke(swatch, Rounding::same(4), 1, pc(Slot::LineStrong));
  });
  ui.space(2);
  return changed;
}

// Edits a copy of the draft and writes it back only when something changed. The copy also lets a
// save go on using the theme after close_draft has cleared the stored one.
void theme_editor(AppState& state, Ui& ui) {
  ThemeDef draft = *state.settings.theme_draft;
  bool changed = false, save = false, cancel = false;
  kicker_label(ui, "theme editor", pc(Slot::Faint));
  ui.space(4);
  if (search_field(ui, draft.name, "Theme name", 240).changed) changed = true;
  ui.space(10);
  const int columns = theme_token_columns(ui.available_width());
  ui.columns(columns, [&](std::span<Ui> cols) {
    for (std::size_t i = 0; i < kThemeTokens.size(); ++i) {
      // The tokens fill the grid row by row: with two columns, indices 0, 2 and 4 go left and 1, 3
      // and 5 go right.
      if (token_row(state, cols[i % cols.size()], kThemeTokens[i], draft)) changed = true;
    }
  });
  ui.space(8);
  ui.label("Every token is editable and the preview is live. The theme is stored in this workspace's JSON file, so a "
           "theme travels with the thinking it frames.",
           FontId::prop(11.5f), pc(Slot::Faint));
  ui.space(10);
  ui.horizontal([&](Ui& row) {
    save = action_button(row, state.theme_state, "Save theme", true).clicked;
    cancel = action_button(row, state.theme_state, "Cancel", false).clicked;
    if (state.settings.theme_error) row.label(*state.settings.theme_error, FontId::prop(11.5f), kDangerText);
  });

  // Edits are applied before the buttons are handled, so a cancel in the same pass has the last
  // word on the active theme.
  if (changed) {
    state.settings.theme_draft = clone_theme_def(draft);
    activate_theme(state, draft, ui);
  }
  if (save) {
    const std::string name(unicode::trim(draft.name));
    // A name of nothing but spaces trims to empty as well. The draft then stays open with the
    // error beside the buttons, and nothing is stored.
    if (name.empty()) {
      state.settings.theme_error = "a theme needs a name";
    } else {
      draft.name = name;
      auto& custom = state.workspace.appearance.customThemes;
      // Matching by id serves both kinds of draft: an edited theme finds its entry and replaces
      // it, while a new one has an id chosen to be free and is appended.
      const auto it = std::find_if(custom.begin(), custom.end(), [&](const ThemeDef& t) { return t.id == draft.id; });
      if (it != custom.end()) *it = clone_theme_def(draft);
      else custom.push_back(clone_theme_def(draft));
      close_draft(state);
      activate_theme(state, draft, ui);
      state.dirty = true;
      save_all(state);
    }
  }
  if (cancel) {
    const Appearance& a = state.workspace.appearance;
    // The live edits changed only the active theme, so resolving the stored appearance brings back
    // the theme from before them.
    activate_theme(state, resolve_theme(a.theme, a.accent, a.customThemes), ui);
    close_draft(state);
  }
}

}  // namespace

void activate_theme(AppState& state, const ThemeDef& theme, Ui& ui) { switch_theme(state, theme, ui.shell()); }

void appearance_card(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "appearance", [&](Ui& c) {
    // Decided once per pass, so a click that opens or closes a draft swaps the card's contents in
    // the next pass.
    if (state.settings.theme_draft) theme_editor(state, c);
    else appearance_section(state, c);
  });
}

}  // namespace orv
