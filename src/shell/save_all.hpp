#pragma once
#include "shell/app_state.hpp"

namespace orv {

// Writes the window's state out: the look into the workspace's appearance, the workspace through
// the locked, merging save, then control.json when the cached control plane changed since it
// was last loaded or written. A failed workspace write keeps `dirty` and the merge base, pushes
// its notice once (until a save succeeds again) and leaves the retry to a later pass.
void save_all(AppState& state);

}  // namespace orv
