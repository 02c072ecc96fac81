/*
 * Draws the label, notice and error pieces of the control-plane screens into the caller's Ui, and
 * resets the errors kept about a link. The notice is one slot in AppState, tagged with the screen
 * that set it. own_control_notice checks that tag, and control_notice_line draws and spaces
 * nothing when it gets null.
 */
#include "screens/pieces/control_pieces.hpp"

#include "shell/widgets.hpp"

namespace orv::screens {

Response clickable_label(Ui& ui, std::string_view text, FontId font, Rgba color, std::string_view id,
                         float max_width) {
  const float room = max_width > 0 ? std::min(max_width, ui.available_width()) : ui.available_width();
  // fit_text gets at least one point of width, even when the region has none left.
  const std::string shown = ui.painter().fit_text(text, font, std::max(1.0f, room));
  const TextLayout l = ui.painter().layout_text(shown, font);
  Response r = ui.allocate(l.size, Sense::Click, ui.make_id(id));
  ui.painter().text(r.rect.min(), Align2::left_top(), shown, font, color);
  if (r.hovered) ui.painter().line({r.rect.x0, r.rect.y1}, {r.rect.x1, r.rect.y1}, 1, with_alpha(color, 160));
  // Only a text that was cut differs from the one passed in, so a label that fits gets no hover
  // text.
  if (shown != text) ui.hover_text(r, text);
  return r;
}

const std::string* own_control_notice(const AppState& state, Screen here) {
  if (!state.control_notice || state.control_notice_screen != here) return nullptr;
  // Points into `state`, so it must not be kept past a change of the notice.
  return &*state.control_notice;
}

void control_notice_line(Ui& ui, const AppState& state, Screen here) {
  const std::string* notice = own_control_notice(state, here);
  if (!notice) return;
  ui.label_lines(*notice, FontId::prop(10), palette_color(Slot::Accent), 2);
  ui.space(10);
}

void forget_link_errors(AppState& state) {
  state.contract.contract_error.reset();
  state.pipelines.pipeline_error.reset();
  state.approvals.approval_error.reset();
  state.approvals.sync_error.reset();
  state.integrations.integration_error.reset();
}

void action_error_line(Ui& ui, std::string_view text, Rgba color) {
  ui.space(6);
  // An error may quote what the user or the server wrote, at any length.
  ui.label_lines(text, FontId::prop(12), color, kMessageLines);
}

}  // namespace orv::screens
