#pragma once
// The program's own widgets, shared by every screen. They keep no state between passes and act
// on nothing themselves: the caller acts on the returned response in the same pass.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/color.hpp"
#include "shell/layout.hpp"
#include "shell/theme.hpp"

namespace orv {

// Fixed colours that belong to no palette.
inline constexpr Rgba kDangerText{0xF0, 0x8A, 0x8A, 255};
inline constexpr Rgba kDangerBorder{0x7A, 0x3A, 0x3A, 255};
inline constexpr Rgba kWarning{0xF5, 0xC2, 0x6B, 255};

Rgba lerp_color(Rgba a, Rgba b, float t);
// Every character followed by a thin space, trimmed, upper-cased (full case mapping).
std::string letter_spaced(std::string_view text);

Response search_field(Ui& ui, std::string& text, std::string_view hint, float width);
void screen_header(Ui& ui, Rgba accent, std::string_view eyebrow, std::string_view title, std::string_view lede);
void kicker_label(Ui& ui, std::string_view text, Rgba color);
void kv_row(Ui& ui, std::string_view key, std::string_view value);
Response action_button(Ui& ui, const ThemeState& theme, std::string_view label, bool primary);
void chip(Ui& ui, std::string_view text);
Response danger_button(Ui& ui, std::string_view label);
void section_divider(Ui& ui, const ThemeState& theme);
Response pill_choice(Ui& ui, const ThemeState& theme, std::string_view label, bool selected);

namespace widgets_detail {
struct CardFrame {
  Ui content;
  Rect outer_top_left;  // x0, y0 only
  float margin;
};
CardFrame begin_card(Ui& ui, const ThemeState& theme, std::optional<std::string_view> title, BackgroundSlot& slot);
void end_card(Ui& ui, CardFrame& frame, BackgroundSlot& slot);
}  // namespace widgets_detail

// The titled frame every screen puts its sections in: full available width, surface1 fill, a
// line-coloured outline, radius 18; with a title, a surface2 band 34 high and the contents 44
// below the top. `contents` gets the card's content region; its result is returned.
template <class F>
decltype(auto) card(Ui& ui, const ThemeState& theme, std::optional<std::string_view> title, F&& contents) {
  BackgroundSlot slot(ui.painter());
  widgets_detail::CardFrame frame = widgets_detail::begin_card(ui, theme, title, slot);
  if constexpr (std::is_void_v<std::invoke_result_t<F, Ui&>>) {
    contents(frame.content);
    widgets_detail::end_card(ui, frame, slot);
  } else {
    decltype(auto) r = contents(frame.content);
    widgets_detail::end_card(ui, frame, slot);
    return r;
  }
}

}  // namespace orv

namespace orv {

// The same card under the name some screens use for it.
template <class F>
decltype(auto) titled_card(Ui& ui, const ThemeState& theme, std::optional<std::string_view> title, F&& contents) {
  return card(ui, theme, title, std::forward<F>(contents));
}

}  // namespace orv
