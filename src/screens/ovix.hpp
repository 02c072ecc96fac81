#pragma once
namespace orv {

struct AppState;
class Ui;

// The Ovix screen.
void ovix_screen(AppState& state, Ui& ui);

}  // namespace orv
