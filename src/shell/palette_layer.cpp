/*
 * Draws two overlays over the current screen: a palette that filters the screens by typed text and
 * jumps to the one clicked, and a card listing the keyboard shortcuts. Both are rebuilt on each
 * call, so what must last between frames (query, highlighted row, whether the palette is open)
 * lives in AppState. Within a palette frame the order matters: the search field may change the
 * query, the matches follow from it, the highlight is fitted to them, and only then are rows
 * drawn.
 */
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/unicode.hpp"
#include "shell/app_state.hpp"
#include "shell/chrome.hpp"
#include "shell/frame.hpp"
#include "shell/layers.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

struct ShortcutRow {
  std::string keys;
  std::string description;
};

// "g then o a t …" and the screens' names, from the screen table.
ShortcutRow screen_keys_row() {
  ShortcutRow row{"g then", ""};
  for (const ScreenInfo& s : kScreens) {
    // A screen with letter 0 has no shortcut, so it adds neither a key nor a name and the two
    // lists stay in step.
    if (s.letter == 0) continue;
    row.keys += ' ';
    // Expects a capital A to Z: 'O' is 79, and 79 - 65 + 97 gives 111, 'o'.
    row.keys += static_cast<char>(s.letter - 'A' + 'a');
    if (!row.description.empty()) row.description += ", ";
    row.description += s.in_keys.empty() ? s.name : s.in_keys;
  }
  return row;
}

// Rows appear in this order. Apart from the screens' row the texts are fixed, so a changed key
// binding has to be changed here by hand.
std::vector<ShortcutRow> shortcut_table() {
  return {
      {"Ctrl / \u2318 K", "Command palette"},
      {"/", "Search the catalogue"},
      {"?", "This reference"},
      screen_keys_row(),
      {"[ / ]", "Back and forward through screens"},
      {"Esc", "Close whatever is open"},
  };
}

}  // namespace

// Keeps the table's order with no ranking. An empty query matches every screen; otherwise the
// query must occur as one unbroken run, spaces included, in either case.
std::vector<Screen> palette_matches(std::string_view query) {
  const std::string q = unicode::to_lower(query);
  std::vector<Screen> shown;
  for (const ScreenInfo& s : screen_table()) {
    const std::string haystack = unicode::to_lower(std::string(s.name) + " " + std::string(s.hint));
    if (q.empty() || haystack.find(q) != std::string::npos) shown.push_back(s.screen);
  }
  return shown;
}

void command_palette(AppState& state, Ui& root) {
  const Rect w = root.max_rect();
  // A window 1000 wide gives a 560 card; one 600 wide gives 520, leaving 40 on each side.
  const float cw = std::min(w.width() - 80, 560.0f);
  const float ch = std::min(w.height() - 40, 540.0f);
  const float left = w.center().x - cw / 2;
  const float top = w.y0 + std::max((w.height() - ch) / 2, 8.0f);
  const Rect card{left, top, left + cw, top + ch};
  const Rgba accent = state.theme_state.palette.accent();

  // Only the card takes input: the backdrop is paint, so a click beside the card reaches the
  // screen beneath it.
  top_layer(root, "##palette", card, true, [&](Ui& layer) {
    const Painter& p = layer.painter();
    p.rect_filled(w, Rounding{}, Rgba{0, 0, 0, 90});
    p.rect_filled(card, Rounding::same(14), palette_color(Slot::Surface2));
    p.rect_stroke(card, Rounding::same(14), 1, with_alpha(accent, 80));
    Ui inner = layer.child(card.shrink(12, 12));
    const Response field = search_field(inner, state.palette_query, "Jump to a screen", inner.available_width());
    // Asked for again on each frame without focus, so typing keeps going to the query while the
    // palette is open.
    if (!field.has_focus) inner.shell().request_focus(field.id);
    if (field.changed) state.palette_index = 0;
    inner.space(10);
    const std::vector<Screen> matches = palette_matches(state.palette_query);
    const InputTable& in = inner.shell().input();
    // Read after the reset for a changed query, so typing alone does not count as a keyed move.
    const std::size_t before = state.palette_index;
    // With no matches, size() - 1 would wrap round to a huge index. Otherwise a highlight at 9
    // over 3 matches drops to 2, and the arrows stop at either end.
    if (!matches.empty()) {
      std::size_t& i = state.palette_index;
      i = std::min(i, matches.size() - 1);
      if (in.pressed(Key::Down) && i + 1 < matches.size()) ++i;
      if (in.pressed(Key::Up) && i > 0) --i;
    }
    const bool keyed = state.palette_index != before;
    std::optional<Screen> picked;
    // Fourteen rows are a little taller than the card: the list scrolls inside it rather than
    // running past its edge, and follows the highlight.
    const Rect list{inner.cursor().x, inner.cursor().y, inner.max_rect().x1, inner.max_rect().y1};
    inner.scroll_area("##palette-rows", list, [&](Ui& rows) {
      for (std::size_t n = 0; n < matches.size(); ++n) {
        const ScreenInfo& info = screen_info(matches[n]);
        // The id comes from the screen, not the row's position, so a row keeps its identity while
        // filtering moves it.
        IdScope scope(static_cast<int>(matches[n]));
        const Response row = rows.allocate({rows.available_width(), 32}, Sense::Click, "palette-row");
        // A resting pointer must not take the highlight back from the arrow keys, or when
        // scrolling slides another row beneath it.
        if (row.hovered && rows.shell().pointer_moved()) state.palette_index = n;
        if (n == state.palette_index) {
          rows.painter().rect_filled(row.rect, Rounding::same(8), palette_color(Slot::Surface3));
          // Scrolling only after a keyed move leaves the user free to scroll the highlight out of
          // view.
          if (keyed) rows.scroll_to_show(row.rect);
        }
        rows.painter().text({row.rect.x0 + 10, row.rect.center().y}, Align2::left_center(), info.name,
                            FontId::prop(13), palette_color(Slot::Text));
        if (!info.hint.empty()) {
          rows.painter().text({row.rect.x1 - 10, row.rect.center().y}, Align2::right_center(), info.hint,
                              FontId::mono(9.5f), palette_color(Slot::Faint));
        }
        if (row.clicked) picked = matches[n];
      }
    });
    // Acted on after the rows are drawn, so state.screen stays the same throughout the loop.
    // Picking the current screen just closes the palette.
    if (picked) {
      if (*picked != state.screen) navigate(state, *picked);
      state.palette_open = false;
    }
  });
  if (root.shell().input().pressed(Key::Enter) || root.shell().input().pressed(Key::KeypadEnter)) {
    state.palette_open = false;
  }
}

void shortcut_rows(Ui& row, std::string_view keys, std::string_view description, const ThemeState& theme) {
  // The fixed width lines the descriptions up in one column.
  row.sized_label({190, 22}, keys, FontId::mono(10.5f), theme.palette.accent());
  // The longest description wraps inside the card instead of running past its edge.
  row.label_wrapped(description, FontId::prop(12.5f), palette_color(Slot::Dim));
}

void shortcuts_overlay(AppState& state, Ui& root) {
  const Rect w = root.max_rect();
  // The overlay has no control of its own, so it paints on the foreground list over everything.
  const Painter p(ImGui::GetForegroundDrawList(), w, root.painter().recorder(), root.painter().fonts());
  p.rect_filled(w, Rounding{}, Rgba{0, 0, 0, 100});
  const Rect card = Rect::from_center_size(w.center(), {560, 400});
  p.rect_filled(card, Rounding::same(16), palette_color(Slot::Surface2));
  p.rect_stroke(card, Rounding::same(16), 1, palette_color(Slot::LineStrong));
  // Built on the foreground painter, so the header and rows land above the card just painted.
  Ui inner(root.shell(), card.shrink(20, 20), p);
  screen_header(inner, state.theme_state.palette.accent(), "reference", "Shortcuts", "Everything the window answers to.");
  // Built on the first call and reused for the rest of the run.
  static const std::vector<ShortcutRow> rows = shortcut_table();
  for (const ShortcutRow& r : rows) {
    inner.horizontal([&](Ui& row) { shortcut_rows(row, r.keys, r.description, state.theme_state); });
    inner.space(4);
  }
}

}  // namespace orv
