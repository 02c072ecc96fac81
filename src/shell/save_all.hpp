#pragma once
#include <cstdint>
#include <string_view>

#include "shell/app_state.hpp"

namespace orv {

// Writes the window's state out: the look into the workspace's appearance, the workspace through
// the locked, merging save, then control.json when the cached control plane changed since it
// was last loaded or written. A failed workspace write keeps `dirty` and the merge base, pushes
// its notice once (until a save succeeds again) and leaves the retry to a later pass.
// A workspace.json that another program holds open (where that stops a replace) is tried once
// and again on the next pass, so the window keeps drawing meanwhile; a save that nobody waits
// on (the window's stop) waits for the hold a few seconds instead.
enum class HeldFile : std::uint8_t { TryNextPass, Wait };
void save_all(AppState& state, HeldFile held = HeldFile::TryNextPass);

// What the status line says while the save waits for another program's hold to end.
inline constexpr std::string_view kWaitingForHolder =
    "waiting for another program to let go of workspace.json; the change is kept and saved once it does";

// The theme a save stores: the active one, except while a theme draft is previewed, when it is
// the theme that was active before the draft opened (the draft reaches the file only when saved).
const ThemeDef& theme_to_store(const AppState& state);

// The window's look (theme, density, reduced motion) into the workspace's appearance, as a save
// stores it; done before every merge, so that the merge sees what the window shows.
void store_window_look(AppState& state);

// After a merge: the look the workspace now holds becomes the window's where another writer
// changed it (a theme draft being previewed stays; the theme it returns to follows). The palette
// is put in place from the next pass.
void follow_stored_look(AppState& state);

}  // namespace orv
