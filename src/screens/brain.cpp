/*
 * Draws a heading alone, from fixed texts and the palette's accent colour; no note is read and no
 * state changes.
 */
#include "screens/brain.hpp"

#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

void brain_page(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "second brain", "Brain",
                "Notes are ideas; links are the threads between them. A title that does not exist yet becomes a stub, "
                "so the graph always keeps a place for the next thought.");
}

}  // namespace orv
