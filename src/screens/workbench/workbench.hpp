#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "screens/pieces/text_rules.hpp"

namespace orv {

struct AppState;
class Ui;
struct ThemeState;

// The Workbench screen: pick an installed cell, write a prompt, time a dry pass of it.
void workbench_screen(AppState& state, Ui& ui);

// The chips of the "cell" card; a click chooses that cell and empties the last result.
void workbench_cell_chips(Ui& row, const std::vector<screens::CellRow>& rows, const ThemeState& theme,
                          std::optional<std::string>& workbench_cell, std::vector<std::string>& last_dry_pass);
// "Time a dry pass" with its caption, in the current row; performs the pass when clicked.
void record_dry_run(AppState& state, Ui& row);
// The "pass plan" card in the first column and the "result" card in the second.
void dry_run_plan(const ThemeState& theme, const std::vector<std::string>& last_dry_pass, std::span<Ui> columns);
void pass_row(Ui& row, int number, std::string_view name, std::string_view text, const ThemeState& theme);

}  // namespace orv
