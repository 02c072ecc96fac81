/*
 * Provides a clickable text label and outlined versions of the toolkit's text fields. In both, the
 * item is submitted first and decorated afterwards from the returned Response, because its
 * rectangle, hover and focus are known only then.
 */
#include "screens/control_pieces.hpp"

#include "shell/widgets.hpp"

namespace orv::screens {

Response clickable_label(Ui& ui, std::string_view text, FontId font, Rgba color, std::string_view id) {
  const TextLayout l = ui.painter().layout_text(text, font);
  Response r = ui.allocate(l.size, Sense::Click, ui.make_id(id));
  ui.painter().text(r.rect.min(), Align2::left_top(), text, font, color);
  if (r.hovered) ui.painter().line({r.rect.x0, r.rect.y1}, {r.rect.x1, r.rect.y1}, 1, with_alpha(color, 160));
  return r;
}

}  // namespace orv::screens

namespace orv::screens {

namespace {

// Hands the Response back unchanged, so callers can still test it for edits and focus as with the
// plain field.
Response outline(Ui& ui, Response r) {
  const Rgba stroke = r.has_focus || r.hovered ? palette_color(Slot::LineStrong) : palette_color(Slot::Line);
  ui.painter().rect_stroke(r.rect, Rounding::same(4), 1, stroke);
  return r;
}

}  // namespace

Response outlined_edit(Ui& ui, std::string& text, const TextEditOptions& options) {
  return outline(ui, ui.text_edit(text, options));
}

Response outlined_edit_multiline(Ui& ui, std::string& text, const TextEditOptions& options) {
  return outline(ui, ui.text_edit_multiline(text, options));
}

}  // namespace orv::screens
