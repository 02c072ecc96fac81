#include "screens/dispatcher.hpp"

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

void draw_screen(AppState& state, Ui& ui) {
  switch (state.screen) {
    case Screen::Overview:
      overview_screen(state, ui);
      break;
    case Screen::Workspace:
      workspace_screen(state, ui);
      break;
    case Screen::Contract:
      contract_screen(state, ui);
      break;
    case Screen::Integrations:
      integrations_screen(state, ui);
      break;
    case Screen::Pipelines:
      pipelines_screen(state, ui);
      break;
    case Screen::Approvals:
      approvals_screen(state, ui);
      break;
    case Screen::SkillHub:
      if (state.hub.selected_cell) {
        const std::string id = *state.hub.selected_cell;
        cell_detail(state, ui, id);
      } else {
        skill_hub_list(state, ui);
      }
      break;
    case Screen::Brain:
      brain_page(state, ui);
      break;
    case Screen::Collections:
      collections_page(state, ui);
      break;
    case Screen::Workbench:
      workbench_screen(state, ui);
      break;
    case Screen::Runs:
      runs_page(state, ui);
      break;
    case Screen::Settings:
      settings_screen(state, ui);
      break;
    case Screen::Connect:
      connect_page(state, ui);
      break;
    case Screen::Ovix:
      ovix_screen(state, ui);
      break;
    case Screen::None:
      break;
  }
  // The idea graph's layout works only while the Brain shows it; elsewhere a run waits where it is.
  if (state.screen != Screen::Brain && state.brain.graph_cache) state.brain.graph_cache->pause();
}

}  // namespace orv
