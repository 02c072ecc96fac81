#pragma once
#include <string>

namespace orv {

struct AppState;
class Ui;

// One cell's detail page; `id` is a copy, since the page may change `selected_cell` while it draws.
void cell_detail(AppState& state, Ui& ui, const std::string& id);

}  // namespace orv
