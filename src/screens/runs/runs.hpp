#pragma once
namespace orv {

struct AppState;
class Ui;

// The Runs screen.
void runs_page(AppState& state, Ui& ui);

}  // namespace orv
