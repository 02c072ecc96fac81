/*
 * Works out how a cell stands in the workspace, which single action follows from that, and how the
 * action changes the lists. The flags are a snapshot: once an action has been performed they must
 * be taken again. A muted, installed preset, for instance, is inactive and offers Unmute;
 * afterwards it is active and offers Mute.
 */
#include "screens/cell/cell_model.hpp"

#include <algorithm>

#include "mcp/selection_tools.hpp"
#include "store/selection.hpp"

namespace orv::screens {

CellFlags cell_flags(const CellCatalogue& catalogue, const Workspace& workspace, std::string_view id) {
  CellFlags f;
  f.installed = is_installed(workspace.installed, id);
  f.preset = is_preset(catalogue, id);
  f.muted = std::find(workspace.mutedPresets.begin(), workspace.mutedPresets.end(), id) != workspace.mutedPresets.end();
  // The page's word agrees with the status line and the manifest: a muted preset is out, even
  // installed.
  f.active = f.preset ? !f.muted : f.installed;
  return f;
}

CellAction cell_action(const CellFlags& flags) {
  if (flags.preset) return flags.muted ? CellAction::Unmute : CellAction::Mute;
  return flags.installed ? CellAction::Remove : CellAction::Install;
}

std::string_view cell_action_label(CellAction action) {
  switch (action) {
    case CellAction::Install: return "Install cell";
    case CellAction::Remove: return "Remove";
    case CellAction::Mute: return "Mute preset";
    case CellAction::Unmute: return "Unmute preset";
  }
  // Reached only by a value outside the enumeration, which gets an empty label.
  return {};
}

bool cell_action_is_primary(CellAction action) { return action == CellAction::Install; }

void perform_cell_action(Workspace& workspace, CellAction action, std::string id, std::int64_t now) {
  switch (action) {
    case CellAction::Install: install_cell(workspace, id, now); break;
    case CellAction::Remove: uninstall_cell(workspace, id); break;
    // Appends without looking for the id; cell_action offers Mute only when the id is not in the
    // list, so a caller following it adds no duplicate.
    case CellAction::Mute: workspace.mutedPresets.push_back(id); break;
    case CellAction::Unmute: std::erase(workspace.mutedPresets, id); break;
  }
}

std::string family_label(const CellCatalogue& catalogue, std::string_view category) {
  for (const Family& f : catalogue.families) {
    if (f.key == category) return f.label;
  }
  return std::string(category);
}

}  // namespace orv::screens
