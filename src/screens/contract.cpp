/*
 * Draws just the heading of the Project Contract screen, tinted with the palette's accent; it
 * reads the theme and changes no state.
 */
#include "screens/contract.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void contract_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "shared context", "Project Contract",
                "Frontend, database, accounts, billing, deployment and the rules that never change. Every agent loads this page instead of asking again, and every release pipeline validates it before it ships.");
}

}  // namespace orv
