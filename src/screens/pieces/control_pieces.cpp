#include "screens/pieces/control_pieces.hpp"

#include "shell/widgets.hpp"

namespace orv::screens {

Response clickable_label(Ui& ui, std::string_view text, FontId font, Rgba color, std::string_view id) {
  const TextLayout l = ui.painter().layout_text(text, font);
  Response r = ui.allocate(l.size, Sense::Click, ui.make_id(id));
  ui.painter().text(r.rect.min(), Align2::left_top(), text, font, color);
  if (r.hovered) ui.painter().line({r.rect.x0, r.rect.y1}, {r.rect.x1, r.rect.y1}, 1, with_alpha(color, 160));
  return r;
}

void action_error_line(Ui& ui, std::string_view text, Rgba color) {
  ui.space(6);
  ui.label_wrapped(text, FontId::prop(12), color);
}

}  // namespace orv::screens
