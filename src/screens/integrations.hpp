#pragma once
namespace orv {

struct AppState;
class Ui;

// The Integrations screen.
void integrations_screen(AppState& state, Ui& ui);

}  // namespace orv
