/*
 * Builds the shared controls and text blocks of the screens from the primitives of Ui and its
 * painter. A typical control measures its label, allocates a rectangle from that size, picks
 * colours from the response and paints, so the look follows the pointer within the same pass.
 * Cards work in two halves: begin_card opens a content region of unknown height, and end_card
 * measures what was used, paints the background through a slot and claims the space from the
 * parent.
 */
#include "shell/widgets.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "core/unicode.hpp"
#include "shell/shell.hpp"

namespace orv {

namespace {

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};

}  // namespace

Rgba lerp_color(Rgba a, Rgba b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  auto ch = [t](std::uint8_t x, std::uint8_t y) {
    const float v = static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t;
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
  };
  return Rgba{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

std::string letter_spaced(std::string_view text) {
  // Most titles are ASCII, whose capitals are one letter each: they are spaced as capitals, so
  // that the full case mapping (which may turn one letter into two) is left to other text.
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string capitals = ascii ? unicode::to_upper(text) : std::string();
  const std::string_view letters = ascii ? std::string_view(capitals) : text;
  std::string spaced;
  // An ASCII letter takes one byte and the thin space after it three, hence four per byte; longer
  // sequences need less than that.
  spaced.reserve(letters.size() * 4);
  for (std::size_t i = 0; i < letters.size();) {
    unicode::append_utf8(spaced, unicode::next_code_point(letters, i));
    // A space follows the last letter too, which is why the result is trimmed below.
    unicode::append_utf8(spaced, U'\u2009');
  }
  if (ascii) return std::string(unicode::trim(spaced));
  // Capitals come after the spacing here, so a letter that turns into two keeps them together with
  // no thin space between.
  return unicode::to_upper(unicode::trim(spaced));
}

Response search_field(Ui& ui, std::string& text, std::string_view hint, float width) {
  constexpr float kHeight = 30;
  constexpr float kFont = 13;
  const Rect frame = ui.allocate_rect({width, kHeight});
  // Hover is tested by hand on the frame because its border is painted before the edit exists. The
  // flag lets it count even while another item is active.
  const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                       ImGui::IsMouseHoveringRect(ImVec2(frame.x0, frame.y0), ImVec2(frame.x1, frame.y1));
  ui.painter().rect_filled(frame, Rounding::same(8), pc(Slot::Surface1));
  ui.painter().rect_stroke(frame, Rounding::same(8), 1, hovered ? pc(Slot::LineStrong) : pc(Slot::Line));

  // The edit covers the whole frame, its margin included: a click anywhere in it takes the
  // keyboard in that pass, so a character typed at once after the click lands.
  Ui edit_region = ui.child(frame);
  TextEditOptions o;
  // The hint also serves as the edit's id, so a hint that changes between passes changes the id as
  // well.
  o.id = hint;
  o.hint = hint;
  o.width = frame.width();
  o.font = FontId::prop(kFont);
  o.frame = false;
  // Centres the text line in the frame: (30 - 13) / 2 gives 8.5 above and below.
  o.margin = {8, (kHeight - kFont) / 2};
  Response r = edit_region.text_edit(text, o);
  // Callers get the frame's rectangle, and hover anywhere on the frame counts as hover on the
  // field.
  r.rect = frame;
  r.hovered = r.hovered || hovered;
  return r;
}

void screen_header(Ui& ui, Rgba accent, std::string_view eyebrow, std::string_view title, std::string_view lede) {
  // The strip claims the full width, though the accent line covers just its first 26 units.
  const Rect strip = ui.allocate_rect({ui.available_width(), 1});
  ui.painter().line(strip.min(), {strip.x0 + 26, strip.y0}, 2, accent);
  ui.space(10);
  ui.label(letter_spaced(eyebrow), FontId::mono(9.5f), accent);
  ui.space(2);
  ui.label(title, FontId::prop(22), pc(Slot::Text));
  ui.space(3);
  ui.label(lede, FontId::prop(12.5f), pc(Slot::Dim));
  ui.space(12);
}

void kicker_label(Ui& ui, std::string_view text, Rgba color) { ui.label(letter_spaced(text), FontId::mono(9), color); }

void kv_row(Ui& ui, std::string_view key, std::string_view value) {
  ui.horizontal([&](Ui& row) {
    // The fixed key width of 110 lines up the values of rows stacked under each other.
    row.sized_label({110, kInteractionHeight}, letter_spaced(key), FontId::mono(9), pc(Slot::Faint));
    // A name or address from data may be any length: three lines at most, whole on hover.
    row.label_lines(value, FontId::prop(12.5f), pc(Slot::Text), 3);
  });
}

Response action_button(Ui& ui, const ThemeState& theme, std::string_view label, bool primary) {
  const FontId font = FontId::prop(13);
  const TextLayout l = ui.painter().layout_text(label, font);
  // The label makes the id, so two buttons with the same label need different id scopes to be told
  // apart. The same holds for danger_button and pill_choice.
  const Response r = ui.allocate({l.size.x + (primary ? 26.0f : 22.0f), 30}, Sense::Click, ui.make_id(label));
  // With reduced motion the target stays false, so nothing fades; the plain button's hover fill
  // below then switches straight to surface3. A primary button does not use t at all.
  const float t = ui.shell().animate_bool(r.id, r.hovered && !theme.reduce_motion);
  const Painter& p = ui.painter();
  Rgba label_color;
  if (primary) {
    const Rgba accent = theme.palette.accent();
    // Hover moves the accent 12% towards white: a channel of 100 becomes 119.
    p.rect_filled(r.rect, Rounding::same(8), r.hovered ? lerp_color(accent, kWhite, 0.12f) : accent);
    label_color = pc(Slot::Background);
  } else {
    Rgba fill = pc(Slot::Surface2);
    if (r.hovered) {
      fill = theme.reduce_motion ? theme.palette.surface3()
                                 : lerp_color(theme.palette.surface2(), theme.palette.surface3(), t);
    }
    p.rect_filled(r.rect, Rounding::same(8), fill);
    p.rect_stroke(r.rect, Rounding::same(8), 1, r.hovered ? pc(Slot::LineStrong) : pc(Slot::Line));
    label_color = pc(Slot::Text);
  }
  p.text(r.rect.center(), Align2::center(), label, font, label_color);
  return r;
}

void chip(Ui& ui, std::string_view text) {
  const FontId font = FontId::mono(9.5f);
  // A chip never grows past its row: a longer text is cut and shows whole on hover.
  const std::string shown = ui.painter().fit_text(text, font, std::max(1.0f, ui.max_rect().width() - 14));
  const TextLayout l = ui.painter().layout_text(shown, font);
  Response r;
  // The space is allocated without a click sense, so the response is put together by hand to tell
  // hover_text where the chip lies.
  r.rect = ui.allocate_rect({l.size.x + 14, 18});
  ui.painter().rect_filled(r.rect, Rounding::same(9), pc(Slot::Surface2));
  ui.painter().rect_stroke(r.rect, Rounding::same(9), 1, pc(Slot::Line));
  ui.painter().text(r.rect.center(), Align2::center(), shown, font, pc(Slot::Dim));
  if (shown != text) ui.hover_text(r, text);
}

Response danger_button(Ui& ui, std::string_view label) {
  const FontId font = FontId::prop(13);
  const TextLayout l = ui.painter().layout_text(label, font);
  const Response r = ui.allocate({l.size.x + 24, 30}, Sense::Click, ui.make_id(label));
  const Painter& p = ui.painter();
  if (r.hovered) {
    // A mix of 60% Surface3 and 40% Surface2, so the hover fill is softer than full Surface3.
    p.rect_filled(r.rect, Rounding::same(8), lerp_color(pc(Slot::Surface3), pc(Slot::Surface2), 0.4f));
    p.rect_stroke(r.rect, Rounding::same(8), 1, kDangerBorder);
  } else {
    p.rect_filled(r.rect, Rounding::same(8), pc(Slot::Surface2));
    p.rect_stroke(r.rect, Rounding::same(8), 1, pc(Slot::Line));
  }
  p.text(r.rect.center(), Align2::center(), label, font, kDangerText);
  return r;
}

void section_divider(Ui& ui, const ThemeState& theme) {
  const Rect strip = ui.allocate_rect({ui.available_width(), 1});
  ui.painter().line(strip.min(), {strip.x1, strip.y0}, 1, pc(Slot::Line));
  // Painted second, so the accent lies over the first 18% of the line: 90 units of a 500 wide
  // divider.
  ui.painter().line(strip.min(), {strip.x0 + strip.width() * 0.18f, strip.y0}, 1,
                    with_alpha(theme.palette.accent(), 120));
}

Response pill_choice(Ui& ui, const ThemeState& theme, std::string_view label, bool selected) {
  const FontId font = FontId::prop(12);
  const TextLayout l = ui.painter().layout_text(label, font);
  const Response r = ui.allocate({l.size.x + 20, 26}, Sense::Click, ui.make_id(label));
  const Painter& p = ui.painter();
  const Rgba accent = theme.palette.accent();
  // Selection is checked before hover, so a selected pill looks the same with the pointer on it.
  Rgba fill = selected ? with_alpha(accent, 28) : (r.hovered ? pc(Slot::Surface3) : kClear);
  p.rect_filled(r.rect, Rounding::same(6), fill);
  p.rect_stroke(r.rect, Rounding::same(6), 1, selected ? with_alpha(accent, 120) : pc(Slot::Line));
  p.text(r.rect.center(), Align2::center(), label, font, selected ? accent : pc(Slot::Dim));
  return r;
}

namespace widgets_detail {

// Opens a card at the cursor and returns its content region. The height is not known yet, so the
// outer rectangle starts with its bottom equal to its top, and end_card must follow once the
// content is laid out.
CardFrame begin_card(Ui& ui, const ThemeState& theme, std::optional<std::string_view> title, BackgroundSlot&) {
  const float m = theme.compact ? 11.0f : 16.0f;
  // In a left-to-right row the card starts where the row has got to; otherwise it starts at the
  // region's left edge.
  const Vec2 top_left{ui.flow() == Flow::LeftToRight ? ui.cursor().x : ui.max_rect().x0, ui.cursor().y};
  const float outer_w = ui.available_width();
  Rect content_rect{top_left.x + m, top_left.y + m, top_left.x + outer_w - m, ui.max_rect().y1};
  CardFrame f{ui.child(content_rect), Rect{top_left.x, top_left.y, top_left.x + outer_w, top_left.y}, m};
  f.content.set_width(std::max(0.0f, outer_w - 2 * m));
  if (title) {
    const float L = top_left.x, T = top_left.y, R = top_left.x + outer_w;
    const Painter& p = ui.painter();
    // The title band sits 1 inside the card's border, so its corner radius is 17 against the
    // card's 18.
    p.rect_filled(Rect{L + 1, T + 1, R - 1, T + 34}, Rounding::top(17), pc(Slot::Surface2));
    p.line({L + 1, T + 34}, {R - 1, T + 34}, 1, pc(Slot::Line));
    p.rect_filled(Rect{L + 19, T + 1, R - 19, T + 2}, Rounding{}, pc(Slot::LineStrong));
    p.text({L + 15, T + 17.5f}, Align2::left_center(), letter_spaced(*title), FontId::mono(9.5f), pc(Slot::Dim));
    // Content begins 44 below the card's top under a title, whatever the margin: 16 + 28 normally,
    // 11 + 33 when compact.
    f.content.space(std::max(44.0f - m, 0.0f));
  }
  return f;
}

void end_card(Ui& ui, CardFrame& f, BackgroundSlot& slot) {
  const Rect used = f.content.min_rect();
  // The cursor stands one item spacing past the last item, so that spacing is taken off. Taking
  // the larger of the two values keeps space added after the last drawn item inside the card.
  const float bottom = std::max(used.y1, f.content.cursor().y - kItemSpacingY) + f.margin;
  // An empty card is still two margins high: 32, or 22 when compact.
  const Rect outer{f.outer_top_left.x0, f.outer_top_left.y0, f.outer_top_left.x1, std::max(bottom, f.outer_top_left.y0 + 2 * f.margin)};
  // The background can be sized only now, after the content has been drawn, so it is painted
  // through the slot instead of directly over that content.
  slot.fill([&](const Painter& p) {
    p.rect_filled(outer, Rounding::same(18), pc(Slot::Surface1));
    p.rect_stroke(outer, Rounding::same(18), 1, pc(Slot::Line));
  });
  // Content was laid out in a child region; the claim makes the parent account for the whole card,
  // margins included.
  ui.claim(outer);
}

}  // namespace widgets_detail

}  // namespace orv
