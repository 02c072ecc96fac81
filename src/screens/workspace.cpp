/*
 * Draws the header of a Workspace screen and nothing below it, with the accent of the current
 * theme; `state` is only read.
 */
#include "screens/workspace.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void workspace_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "control plane", "Workspace",
                "One account owns the Project Contract, the reviewed integrations and the pipeline history. The desktop app works offline; syncing makes it the same workspace the website shows.");
}

}  // namespace orv
