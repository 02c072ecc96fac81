#pragma once
namespace orv {

struct AppState;
class Ui;

// Draws the screen that `state.screen` names into the central area's region. The frame pass is
// handed this function.
void draw_screen(AppState& state, Ui& ui);

}  // namespace orv
