/*
 * Draws just the heading of the Overview screen: accent colour, kicker, title and a sentence on
 * measured figures.
 */
#include "screens/overview.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void overview_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "workstation", "Overview",
                "Every figure here is measured from this workspace's own rows. A measurement that does not exist is an em dash.");
}

}  // namespace orv
