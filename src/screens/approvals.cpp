/*
 * Draws a fixed heading in the theme's accent colour; nothing else is read from the state and no
 * input is handled.
 */
#include "screens/approvals.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void approvals_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "human in the loop", "Approvals",
                "Nothing touches production until you approve the exact action. A rejection stops the run and stays in the history with the note you wrote.");
}

}  // namespace orv
