/*
 * Draws the Connect page as a single header, coloured with the accent of the current theme and
 * holding no state itself.
 */
#include "screens/connect.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void connect_page(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "transport", "Connect",
                "There is exactly one server to register: Orvelant. Ovix is never a second entry — route_task asks the local sidecar and returns its signals inside the same plan.");
}

}  // namespace orv
