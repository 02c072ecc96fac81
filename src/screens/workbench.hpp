#pragma once
namespace orv {

struct AppState;
class Ui;

// The Workbench screen.
void workbench_screen(AppState& state, Ui& ui);

}  // namespace orv
