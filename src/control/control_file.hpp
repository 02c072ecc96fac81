#pragma once
// control.json: the cached hosted workspace, in the data folder.
#include <filesystem>
#include <optional>
#include <string>

#include "control/records.hpp"
#include "core/result.hpp"

namespace orv {

struct ControlWindowState;

Control default_control();

struct LoadedControl {
  Control control;
  std::optional<std::string> notice;  // set when the file did not read
};

// Never fails: an absent or unreadable file gives the default record; one that does not read as
// a record gives the default record and a notice. The file itself is never touched.
LoadedControl load_control(const std::filesystem::path& data_folder);

// Replaces control.json atomically (control.json.tmp, flushed, renamed over it).
Status write_control_file(const std::filesystem::path& data_folder, const Control& control);

// Writes the window's record when it differs from what the window last loaded or wrote; a
// failure becomes a notice (and the next call tries again).
void save_control(ControlWindowState& state);

}  // namespace orv
