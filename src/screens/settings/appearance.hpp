#pragma once
#include "store/theme_def.hpp"

namespace orv {

struct AppState;
class Ui;

// The Settings screen's "appearance" card: the theme cards, density, reduced motion and the
// custom-theme actions, or the theme editor while a draft is open.
void appearance_card(AppState& state, Ui& ui);

// Makes a theme the active one; touches neither `dirty`, the draft nor the stored appearance.
void activate_theme(AppState& state, const ThemeDef& theme, Ui& ui);

}  // namespace orv
