#pragma once
namespace orv {

struct AppState;
class Ui;

// The Overview screen.
void overview_screen(AppState& state, Ui& ui);

}  // namespace orv
