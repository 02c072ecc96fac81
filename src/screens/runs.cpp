/*
 * Draws the page heading in the theme's accent colour, with nothing beneath it and no state
 * changed.
 */
#include "screens/runs.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void runs_page(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "history", "Runs",
                "Every execution, newest first. Sample rows are labelled and never counted as yours.");
}

}  // namespace orv
