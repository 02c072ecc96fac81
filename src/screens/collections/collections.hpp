#pragma once
namespace orv {

struct AppState;
class Ui;

// The Collections screen.
void collections_page(AppState& state, Ui& ui);

}  // namespace orv
