/*
 * Draws the heading of the pipelines screen from fixed texts and the theme's accent colour, and
 * changes nothing in the state.
 */
#include "screens/pipelines.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void pipelines_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "controlled execution", "Pipelines",
                "Validation, executable skills, browser checks and delivery. A run that would reach production creates an approval request and stops until a person decides.");
}

}  // namespace orv
