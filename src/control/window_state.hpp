#pragma once
// What the window's control-plane operations read and change of the window's state. The window's
// own state record embeds this (or hands these fields over) and lets the control plane touch
// nothing else.
#include <optional>
#include <string>
#include <vector>

#include "control/client.hpp"
#include "control/records.hpp"
#include "store/data_dir.hpp"

namespace orv {

struct ControlWindowState {
  WorkspaceStore store;                       // only its folder is used here
  Control control;                            // the cached control plane
  WorkspaceLink link;                         // the window's one link
  std::vector<std::string> notices;           // appended to, never pruned here
  std::optional<std::string> link_error;      // the Workspace screen's error slot
  std::optional<std::string> control_notice;  // shown under the control-plane headers
  // The record as the window last loaded or wrote it: control.json is written only when
  // `control` differs, so a save that changed nothing leaves another writer's file alone.
  std::optional<Control> control_on_disk;
};

}  // namespace orv
