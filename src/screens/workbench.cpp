/*
 * Draws the Workbench screen as its header alone, in the accent colour of the current theme
 * palette.
 */
#include "screens/workbench.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void workbench_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "dry run", "Workbench",
                "A timed dry run. No model reads the task: this records the pass plan and the wall clock, and says so.");
}

}  // namespace orv
