#pragma once
// What the window's control-plane operations read and change of the window's state. The window's
// own state record embeds this (or hands these fields over) and lets the control plane touch
// nothing else.
#include <cstdint>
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
  // Counts the sets of `control_notice`, so that a text set again equal to the last one still
  // tells the window that a new action spoke.
  std::uint64_t control_notice_sets = 0;
  // The record as the window last loaded or wrote it: control.json is written only when
  // `control` differs, so a save that changed nothing leaves another writer's file alone.
  std::optional<Control> control_on_disk;
  // Why the last write of `control` did not reach control.json; none once one does.
  std::optional<std::string> control_save_failure;
};

// Every control-plane success text goes in through here.
inline void set_control_notice(ControlWindowState& state, std::string text) {
  state.control_notice = std::move(text);
  ++state.control_notice_sets;
}

}  // namespace orv
