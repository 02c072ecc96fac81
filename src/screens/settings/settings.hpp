#pragma once
namespace orv {

struct AppState;
class Ui;

// The Settings screen.
void settings_screen(AppState& state, Ui& ui);

}  // namespace orv
