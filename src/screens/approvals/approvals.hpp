#pragma once
namespace orv {

struct AppState;
class Ui;

// The Approvals screen.
void approvals_screen(AppState& state, Ui& ui);

}  // namespace orv
