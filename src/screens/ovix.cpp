/*
 * Draws the screen's header and nothing else: fixed texts in the theme's accent colour, with no
 * state changed.
 */
#include "screens/ovix.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void ovix_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "optional router", "Ovix",
                "Ovix classifies a task; it never reads the catalogue. One MCP server is registered — Orvelant — and route_task reaches Ovix through it.");
}

}  // namespace orv
