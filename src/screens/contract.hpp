#pragma once
namespace orv {

struct AppState;
class Ui;

// The Project Contract screen.
void contract_screen(AppState& state, Ui& ui);

}  // namespace orv
