#pragma once
namespace orv {

struct AppState;
class Ui;

// The Workspace screen.
void workspace_screen(AppState& state, Ui& ui);

}  // namespace orv
