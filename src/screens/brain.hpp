#pragma once
namespace orv {

struct AppState;
class Ui;

// The Brain screen: header, then the idea graph and the note editor side by side when the
// region is wider than 720 points, stacked otherwise.
void brain_page(AppState& state, Ui& ui);

}  // namespace orv
