/*
 * Draws a heading and nothing more; the accent colour is all it takes from the state.
 */
#include "screens/collections.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void collections_page(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "packs", "Collections",
                "A pack is a shortlist, not an install. The figures beside each pack are counted from this workspace.");
}

}  // namespace orv
