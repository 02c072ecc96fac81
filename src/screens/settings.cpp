/*
 * Draws the Settings screen as its header alone, in the accent colour of the current theme
 * palette.
 */
#include "screens/settings.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void settings_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "workspace", "Settings",
                "Everything here is stored in this workspace's JSON file, beside the measurements it produces.");
}

}  // namespace orv
