/*
 * Draws the command bar over the screen and the status line along the bottom of the window card.
 * The bar's state lives in AppState between passes: update_hover turns the pointer's place and two
 * timestamps into command_bar_open, the animation turns that flag into the factor t, and t sets
 * the bar's height and whether the jump menu exists. A pick in the menu navigates and closes the
 * bar. The status line shows its counts unless unsaved_reason or the start's notice has something
 * more urgent to say.
 */
#include <fmt/format.h>

#include <algorithm>

#include "shell/app_state.hpp"
#include "shell/chrome.hpp"
#include "shell/frame.hpp"
#include "shell/layers.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

constexpr std::uint32_t kBarAnimation = 0x0c0bba41;
// A pointer that only crosses the bar on its way elsewhere does not open it; the longer delay
// below forgives a short slip off the open bar.
constexpr std::int64_t kOpenAfterMs = 80;
constexpr std::int64_t kCloseAfterMs = 160;

// At most one of the two timestamps is set when this returns: being on the bar clears the leaving
// time, being off it clears the hover time. A pointer that arrives at 0 ms and is still there at
// 96 ms opens the bar; one that leaves at 50 ms starts again from nothing.
void update_hover(AppState& state, bool on_bar, std::int64_t now_ns) {
  if (on_bar) {
    state.bar_left_since.reset();
    if (!state.bar_hover_since) state.bar_hover_since = now_ns;
    if (elapsed_ms(*state.bar_hover_since, now_ns) >= kOpenAfterMs) state.command_bar_open = true;
    return;
  }
  state.bar_hover_since.reset();
  // A closed bar with no count running has nothing to time, so passes with the pointer elsewhere
  // end here.
  if (!state.command_bar_open && !state.bar_left_since) return;
  if (!state.bar_left_since) state.bar_left_since = now_ns;
  if (elapsed_ms(*state.bar_left_since, now_ns) >= kCloseAfterMs) {
    state.command_bar_open = false;
    state.bar_left_since.reset();
  }
}

// The jump menu: every screen, two to a row. Gives the picked screen, if any.
std::optional<Screen> jump_menu(AppState& state, Ui& menu) {
  const Rgba accent = state.theme_state.palette.accent();
  menu.space(6);
  // Two cells share the width with a gap of 6: 540 gives 267 each, the second starting at 273. The
  // floor of 80 keeps the width from shrinking to nothing or below.
  const float w = std::max((menu.available_width() - 6) / 2, 80.0f);
  const auto& table = screen_table();
  std::optional<Screen> picked;
  for (std::size_t row_start = 0; row_start < table.size(); row_start += 2) {
    const Rect row = menu.allocate_rect({menu.available_width(), 34});
    for (std::size_t j = 0; j < 2 && row_start + j < table.size(); ++j) {
      const ScreenInfo& s = table[row_start + j];
      const float x0 = row.x0 + static_cast<float>(j) * (w + 6);
      const Rect cell{x0, row.y0, x0 + w, row.y0 + 32};
      // The id is built from the screen's name, so the names in the table must differ for each
      // cell to answer its own clicks.
      const Response r = menu.interact(cell, menu.make_id(fmt::format("jump:{}", s.name)), Sense::Click);
      const bool current = s.screen == state.screen;
      if (current) {
        menu.painter().rect_filled(cell, Rounding::same(8), with_alpha(accent, 26));
      } else if (r.hovered) {
        menu.painter().rect_filled(cell, Rounding::same(8), palette_color(Slot::Surface3));
      }
      menu.painter().text({cell.x0 + 12, cell.center().y}, Align2::left_center(), s.name, FontId::prop(13),
                          current ? accent : palette_color(Slot::Text));
      if (!s.hint.empty()) {
        menu.painter().text({cell.x1 - 12, cell.center().y}, Align2::right_center(), s.hint, FontId::mono(9.5f),
                            palette_color(Slot::Faint));
      }
      if (r.clicked) picked = s.screen;
    }
    menu.space(2);
  }
  return picked;
}

}  // namespace

std::int64_t elapsed_ms(std::int64_t since_ns, std::int64_t now_ns) {
  // The division drops the part of a millisecond: 79,999,999 ns count as 79, so an 80 ms delay
  // never ends early.
  return now_ns > since_ns ? (now_ns - since_ns) / 1'000'000 : 0;
}

void command_bar(AppState& state, Ui& root) {
  Shell& shell = root.shell();
  const Rect card = window_card(root.max_rect());
  const float t = shell.animate_bool(kBarAnimation, state.command_bar_open,
                                     state.theme_state.reduce_motion ? 0.0f : 0.16f);
  const float top = card.y0 + 8;
  const float cx = (card.x0 + card.x1) / 2;
  const float left = cx - 280, right = left + 560;
  // The closed bar is 44 high; at t = 0.5 it is 194 and fully open 344. The texts hang on cy, the
  // middle of the closed height, so they stay in place while the bar grows.
  const float bottom = top + 44 + 300 * t;
  const float cy = top + 22;

  const std::optional<Vec2> pointer = shell.input().pointer;
  // The raw pointer is tested, not a response of the layer, because the closed bar takes no input.
  // The area follows the bottom as drawn in this pass, so moving down into the open menu does not
  // count as leaving.
  const bool on_bar = pointer && pointer->x >= left - 4 && pointer->x <= right + 4 && pointer->y >= top - 4 &&
                      pointer->y <= bottom + 4;
  // Runs after t was taken, so a change of the flag first moves the bar in the next pass.
  update_hover(state, on_bar, shell.clock().monotonic_ns());

  const Rgba accent = state.theme_state.palette.accent();
  const bool menu_shown = t > 0.01f;
  // The bar lies over the screen, so it is drawn on a layer of its own; it takes input only
  // while its menu shows, and never hides the drag strip beneath the closed bar.
  top_layer(root, "##command-bar", Rect{left - 4, top - 4, right + 4, bottom + 4}, menu_shown, [&](Ui& layer) {
    const Painter& p = layer.painter();
    p.rect_filled(Rect{left - 1, top + 1, right + 1, bottom + 3}, Rounding::same(23), Rgba{0, 0, 0, 70});
    p.rect_filled(Rect{left, top, right, bottom}, Rounding::same(22), palette_color(Slot::Surface2));
    p.rect_stroke(Rect{left, top, right, bottom}, Rounding::same(22), 1, palette_color(Slot::LineStrong));
    p.rect_filled(Rect{left + 22, top, right - 22, top + 1}, Rounding{}, with_alpha(accent, 90));
    p.circle_filled({left + 22, cy}, 6, accent);
    p.circle_stroke({left + 22, cy}, 10, 1, with_alpha(accent, 70));
    p.text({left + 40, cy}, Align2::left_center(), "mcp", FontId::mono(9.5f), palette_color(Slot::Faint));
    const std::int64_t now_ms = std::max<std::int64_t>(shell.clock().wall_ms(), 0);
    const std::size_t calls = agent_calls_last_day(state, now_ms);
    p.text({left + 66, cy}, Align2::left_center(), fmt::format("{}", calls), FontId::mono(11),
           calls > 0 ? accent : palette_color(Slot::Dim));
    p.text({cx, cy}, Align2::center(), screen_info(state.screen).name, FontId::prop(13.5f), palette_color(Slot::Text));
    p.text({right - 22, cy}, Align2::right_center(), state.command_bar_open ? "close" : "menu  \u2304",
           FontId::mono(10), palette_color(Slot::Dim));
    if (!menu_shown) return;
    Ui menu = layer.child(Rect{left + 10, top + 40, right - 10, bottom - 6});
    if (const std::optional<Screen> picked = jump_menu(state, menu)) {
      // Picking the screen already shown just closes the bar.
      if (*picked != state.screen) navigate(state, *picked);
      state.command_bar_open = false;
      // The pointer still lies over the bar after a pick; with the old hover time left in place,
      // the next pass would open it again at once.
      state.bar_hover_since.reset();
      state.bar_left_since.reset();
    }
  });
}

void status_line(AppState& state, Ui& root) {
  const Rect card = window_card(root.max_rect());
  const Painter& p = root.painter();
  p.rect_filled(Rect{card.x0, card.y1 - 34, card.x1, card.y1}, Rounding::bottom(22), palette_color(Slot::Background));
  Ui band = root.child(Rect{card.x0 + 12, card.y1 - 30, card.x1 - 12, card.y1 - 4});
  const Rect row = band.allocate_rect({band.available_width(), 26});
  const float ry = row.center().y;
  band.painter().line(row.min(), {row.x1, row.y0}, 1, palette_color(Slot::Line));
  const FontId font = FontId::mono(9.5f);
  const std::string right = status_right_text(state);
  std::string left = status_left_text(state);
  // A long workspace name gives way to the counts after it and to the right half.
  const float room = row.width() - 36 - band.painter().layout_text(right, font).size.x;
  if (band.painter().layout_text(left, font).size.x > room) {
    // The cut counts from the start of the text, so it relies on status_left_text beginning with
    // the workspace name; the min keeps substr within a shorter text. With room for 300 and a rest
    // of 120, the name is fitted into 180.
    const std::string rest = left.substr(std::min(left.size(), state.workspace.name.size()));
    const float name_room = std::max(1.0f, room - band.painter().layout_text(rest, font).size.x);
    left = band.painter().fit_text(state.workspace.name, font, name_room) + rest;
  }
  const std::optional<std::string> failure = unsaved_reason(state);
  if (failure || state.start_alert) {
    // Whatever screen is open says that a save failed, or what the start set aside: in place of
    // the counts. The start's notice goes when clicked; a failure stays until a save succeeds.
    constexpr std::string_view kDismiss = "dismiss";
    // A failure cannot be dismissed, so it gets the whole room; a notice leaves space for the word
    // and a gap of 16.
    const float dismiss_width = failure ? 0.0f : band.painter().layout_text(kDismiss, font).size.x + 16;
    const std::string text = band.painter().fit_text(failure ? *failure : *state.start_alert, font,
                                                     std::max(1.0f, room - dismiss_width));
    // A save that waits for another program's hold is a wait, not a failure.
    const bool failed = failure && !(state.save_failure && state.save_waits_for_holder);
    band.painter().text({row.x0 + 12, ry}, Align2::left_center(), text, font, failed ? kDangerText : kWarning);
    if (!failure) {
      const float end = row.x0 + 12 + band.painter().layout_text(text, font).size.x + 16;
      band.painter().text({end, ry}, Align2::left_center(), kDismiss, font, palette_color(Slot::Dim));
      // The spot starts at the row's left edge, so a click on the notice itself dismisses it as
      // well as one on the word.
      const Rect spot{row.x0, row.y0, end + dismiss_width, row.y1};
      if (band.interact(spot, band.make_id("status-alert"), Sense::Click).clicked) state.start_alert.reset();
    }
  } else {
    band.painter().text({row.x0 + 12, ry}, Align2::left_center(), left, font, palette_color(Slot::Faint));
  }
  // The accent colour marks changes that are not written yet.
  band.painter().text({row.x1 - 12, ry}, Align2::right_center(), right, font,
                      state.dirty ? state.theme_state.palette.accent() : palette_color(Slot::Faint));
}

}  // namespace orv
