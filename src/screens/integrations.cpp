/*
 * Draws just the heading of the Integrations screen: accent colour, kicker, title and a sentence
 * on how permissions are reviewed.
 */
#include "screens/integrations.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void integrations_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "scoped access", "Integrations",
                "Every service lists the permissions it would request. Review all of them, then connect. Disconnecting is always available and takes effect immediately.");
}

}  // namespace orv
