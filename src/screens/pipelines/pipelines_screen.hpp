#pragma once
namespace orv {

struct AppState;
class Ui;

// The Pipelines screen.
void pipelines_screen(AppState& state, Ui& ui);

}  // namespace orv
