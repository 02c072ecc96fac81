#pragma once
// The one place where the texts of loaded or merged data reach the font atlas.
#include <vector>

namespace orv {

struct AppState;
class FontRegistry;

// Hands every text of the workspace and the control plane in `state` to the font registry,
// which bakes the code points it lacks in its next rebuild. Call after loading and after
// anything merged from disk; the frame pass calls it when `AppState::disk_merges` moves.
void texts_arrived(const AppState& state, FontRegistry& fonts);
// The code points outside ASCII of those texts, each once, in the order the stored forms
// (workspace.json, control.json) first hold them, for a bake made away from the registry.
std::vector<char32_t> stored_code_points(const AppState& state);

}  // namespace orv
