/*
 * Draws the catalogue screen's header; cell_detail ignores the cell id it is given and draws the
 * same header through skill_hub_list.
 */
#include "screens/skill_hub.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void skill_hub_list(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "catalogue", "Skill Hub",
                "The whole catalogue. Installed is selection: what is not selected is an option, never an instruction.");
}

void cell_detail(AppState& state, Ui& ui, const std::string&) { skill_hub_list(state, ui); }

}  // namespace orv
