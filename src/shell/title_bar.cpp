/*
 * Draws the window's card, its title and its three controls, and turns pointer actions on them
 * into calls on the window host. Everything is drawn and answered within one pass. What lasts
 * between passes is a flag in the toolkit's storage that tells whether the current drag was
 * already handed to the host.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include "shell/app_state.hpp"
#include "shell/chrome.hpp"
#include "shell/frame.hpp"
#include "shell/note_draft.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

// A drag of the strip starts the window's move once the pointer has moved with the button
// held, not on the press: the second click of a double-click must still reach the strip.
constexpr float kDragThreshold = 3.0f;

void toggle_maximised(WindowHost& host) {
  // A host that cannot tell its state counts as not maximised, so the call then maximises.
  const std::optional<bool> now = host.maximised();
  host.set_maximised(now ? !*now : true);
}

Painter foreground_painter(const Ui& root, int i) {
  ImDrawList* list = ImGui::GetForegroundDrawList();
  (void)i;  // one foreground list serves every control; their order is their paint order
  // The foreground list is drawn over the toolkit's windows, while the recorder and fonts stay
  // those of the root painter.
  return Painter(list, root.max_rect(), root.painter().recorder(), root.painter().fonts());
}

}  // namespace

void title_bar(AppState& state, Ui& root) {
  const Rect w = root.max_rect();
  const Rect card = window_card(w);
  const Painter& p = root.painter();
  WindowHost& host = root.shell().host();

  p.rect_filled(card, Rounding::same(22), palette_color(Slot::Surface1));
  p.rect_stroke(card, Rounding::same(22), 1, palette_color(Slot::Line));
  p.rect_filled(Rect{card.x0, card.y0, card.x1, card.y0 + 90}, Rounding::top(22), Rgba{255, 255, 255, 4});

  // The 120 left free at each end keeps the strip off the controls: the third is centred 66 from
  // the right edge and reaches 10 further, to 76.
  const Rect strip{card.x0 + 120, card.y0, card.x1 - 120, card.y0 + 34};
  const WidgetId strip_id = root.make_id("##window-drag-strip");
  const Response drag = root.interact(strip, strip_id, Sense::ClickAndDrag);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID sent_key = strip_id + 1;
  // Letting go of the strip clears the flag. While it is set, further passes of the same hold do
  // not call start_drag again.
  if (!drag.held) {
    storage->SetBool(sent_key, false);
  } else if (!storage->GetBool(sent_key) && ImGui::IsMouseDragging(ImGuiMouseButton_Left, kDragThreshold)) {
    storage->SetBool(sent_key, true);
    host.start_drag();
  }
  if (drag.double_clicked) toggle_maximised(host);

  const float title_y = card.y0 + 17;
  p.text({card.x0 + 18, title_y}, Align2::left_center(), letter_spaced("orvelant"), FontId::mono(9),
         palette_color(Slot::Faint));

  static constexpr std::string_view kNames[] = {"close", "maximise", "minimise"};
  for (int i = 0; i < 3; ++i) {
    // Centres lie 22, 44 and 66 from the right edge; hit areas 20 wide leave a gap of 2 between
    // neighbours.
    const Vec2 c{card.x1 - 22.0f * (i + 1), title_y};
    const Rect hit = Rect::from_center_size(c, {20, 20});
    WidgetId id = 0;
    {
      IdScope scope("wc");
      id = root.make_id(i);
    }
    const Response r = root.interact(hit, id, Sense::Click);
    Rgba colour = palette_color(Slot::Dim);
    if (r.hovered) colour = i == 0 ? kDangerText : palette_color(Slot::Text);
    const Painter fg = foreground_painter(root, i);
    if (kNames[i] == "close") {
      fg.line({c.x - 4, c.y - 4}, {c.x + 4, c.y + 4}, 1, colour);
      fg.line({c.x + 4, c.y - 4}, {c.x - 4, c.y + 4}, 1, colour);
    } else if (kNames[i] == "maximise") {
      fg.rect_stroke(Rect{c.x - 4.5f, c.y - 4.5f, c.x + 4.5f, c.y + 4.5f}, Rounding::same(1), 1, colour);
    } else {
      fg.line({c.x - 4, c.y + 3}, {c.x + 4, c.y + 3}, 1, colour);
    }
    if (!r.clicked) continue;
    if (i == 0) {
      // When close_must_wait answers true, the click does not close the window here.
      if (!close_must_wait(state)) host.close();
    } else if (i == 1) {
      toggle_maximised(host);
    } else {
      host.set_minimised();
    }
  }
}

}  // namespace orv
