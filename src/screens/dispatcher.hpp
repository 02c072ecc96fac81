#pragma once
namespace orv {

struct AppState;
class Ui;

// Draws the screen that `state.screen` names into the central area's region. The frame pass is
// handed this function.
void draw_screen(AppState& state, Ui& ui);
// What the screen that `state.screen` names works out once before its first pass and can work
// out on any thread, before the state is drawn (the Overview's cell counts).
void prepare_screen(AppState& state);

}  // namespace orv
