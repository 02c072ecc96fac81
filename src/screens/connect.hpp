#pragma once
namespace orv {

struct AppState;
class Ui;

// The Connect screen.
void connect_page(AppState& state, Ui& ui);

}  // namespace orv
