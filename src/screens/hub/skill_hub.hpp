#pragma once
namespace orv {

struct AppState;
class Ui;

// The Skill Hub's list of cells.
void skill_hub_list(AppState& state, Ui& ui);

}  // namespace orv
