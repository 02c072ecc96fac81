#pragma once
// The lower cards of the Overview.
#include <cstddef>
#include <span>

namespace orv {

struct AppState;
class Ui;

// Column 0: the checklist and the constellation; column 1: the family coverage.
void overview_columns(AppState& state, std::span<Ui> cols);
// Counts the cells of each family, once per catalogue (it never changes): the coverage card
// reads the counts, and the count reaches every cell.
void count_family_cells(AppState& state);
void first_run_checklist(AppState& state, Ui& ui);
void constellation_card(AppState& state, Ui& ui);
void family_coverage_card(AppState& state, Ui& ui);
void packs_next_card(AppState& state, Ui& ui, std::size_t keep);
void recent_work_card(AppState& state, Ui& ui);

}  // namespace orv
