/*
 * Maps the current screen to the function that draws it. The table is indexed by the screen's
 * numeric value, and a compile-time check holds it in step with the screen table, so drawing needs
 * no search. Work a screen wants done beforehand goes through prepare_screen, which does not draw.
 */
#include "screens/dispatcher.hpp"

#include <array>
#include <cstddef>
#include <string>

#include "screens/approvals/approvals.hpp"
#include "screens/brain/brain.hpp"
#include "screens/brain/idea_graph_layout.hpp"
#include "screens/cell/cell_detail.hpp"
#include "screens/collections/collections.hpp"
#include "screens/connect/connect.hpp"
#include "screens/contract/contract.hpp"
#include "screens/hub/skill_hub.hpp"
#include "screens/integrations/integrations.hpp"
#include "screens/overview/overview.hpp"
#include "screens/overview/overview_cards.hpp"
#include "screens/ovix/ovix.hpp"
#include "screens/pipelines/pipelines_screen.hpp"
#include "screens/runs/runs.hpp"
#include "screens/settings/settings.hpp"
#include "screens/workbench/workbench.hpp"
#include "screens/workspace/workspace.hpp"
#include "shell/app_state.hpp"

namespace orv {

void prepare_screen(AppState& state) {
  if (state.screen == Screen::Overview) count_family_cells(state);
}

namespace {

using DrawFn = void (*)(AppState&, Ui&);

// The Skill Hub shows its list, or the cell picked from it.
void skill_hub_screen(AppState& state, Ui& ui) {
  if (state.hub.selected_cell) {
    // The id is copied because cell_detail receives the mutable state: a reference into the
    // selection would dangle if the selection were cleared while the detail is drawn.
    const std::string id = *state.hub.selected_cell;
    cell_detail(state, ui, id);
  } else {
    skill_hub_list(state, ui);
  }
}

struct DrawRow {
  Screen screen;
  DrawFn draw;
};

// Each screen's draw function, in the order of the screen table (shell/screen.hpp).
constexpr std::array<DrawRow, kScreenCount> kDraw = {{
    {Screen::Overview, overview_screen},
    {Screen::Workspace, workspace_screen},
    {Screen::Contract, contract_screen},
    {Screen::Integrations, integrations_screen},
    {Screen::Pipelines, pipelines_screen},
    {Screen::Approvals, approvals_screen},
    {Screen::SkillHub, skill_hub_screen},
    {Screen::Brain, brain_page},
    {Screen::Collections, collections_page},
    {Screen::Workbench, workbench_screen},
    {Screen::Runs, runs_page},
    {Screen::Settings, settings_screen},
    {Screen::Connect, connect_page},
    {Screen::Ovix, ovix_screen},
}};

// Compares both tables row by row at compile time, so a screen that is added or moved in one of
// them stops the build instead of opening the wrong page.
constexpr bool every_screen_drawn() {
  for (std::size_t i = 0; i < kDraw.size(); ++i) {
    if (kDraw[i].screen != kScreens[i].screen || kDraw[i].draw == nullptr) return false;
  }
  return true;
}
static_assert(every_screen_drawn(), "kDraw: row i must be kScreens[i]'s screen, with a draw function");

}  // namespace

void draw_screen(AppState& state, Ui& ui) {
  const auto i = static_cast<std::size_t>(state.screen);
  // A value outside the table draws nothing rather than reading past its end.
  if (i < kDraw.size()) kDraw[i].draw(state, ui);
  // The idea graph's layout works only while the Brain shows it; elsewhere a run waits where it is.
  if (state.screen != Screen::Brain && state.brain.graph_cache) state.brain.graph_cache->pause();
}

}  // namespace orv
