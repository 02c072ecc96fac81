#pragma once
// control.json: the cached hosted workspace, in the data folder.
#include <filesystem>
#include <optional>
#include <string>

#include "control/records.hpp"
#include "core/result.hpp"
#include "platform/files.hpp"
#include "store/known_file.hpp"

namespace orv {

struct ControlWindowState;

Control default_control();

struct LoadedControl {
  Control control;
  std::optional<std::string> notice;  // set when the file did not read
  // The version of control.json that was read or written, and its bytes, which confirm a version
  // taken within one step of the file system's clock; none when it could not be read.
  std::optional<KnownVersion> version;
  std::string text;
};

// Never fails: an absent or unreadable file gives the default record; one that does not read as
// a record gives the default record and a notice, and its bytes are kept as
// control.corrupt-{ms}.json (the notice says where). control.json itself is never touched.
LoadedControl load_control(const std::filesystem::path& data_folder);

// Replaces control.json atomically (a temporary file of this writer's own, flushed, renamed over
// it). A control.json that does not read is kept as control.corrupt-{ms}.json first (once for
// the same bytes); when it cannot be, nothing is written and the error says so.
// The replaced file keeps its permission bits; `published`, when given, receives the version
// written and its bytes.
Status write_control_file(const std::filesystem::path& data_folder, const Control& control,
                          LoadedControl* published = nullptr);

// control.json as a reader that keeps `known` (what it last read or wrote) sees it: read again
// only when the file is no longer that version.
const LoadedControl& current_control(const std::filesystem::path& data_folder, std::optional<LoadedControl>& known);

// Writes the window's record when it differs from what the window last loaded or wrote; a
// failure becomes a notice (and the next call tries again).
void save_control(ControlWindowState& state);

}  // namespace orv
