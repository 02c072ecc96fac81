#pragma once
// control.json: the cached hosted workspace, in the data folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "control/records.hpp"
#include "core/result.hpp"
#include "platform/files.hpp"
#include "store/known_file.hpp"

namespace orv {

struct ControlWindowState;

Control default_control();

struct LoadedControl {
  Control control;
  std::optional<std::string> notice;  // set when the file did not parse
  // The version of control.json that was read or written, and its bytes, which confirm a version
  // taken within one step of the file system's clock; none when it could not be read.
  std::optional<KnownVersion> version;
  std::string text;
  // Set when control.json stood there but could not be read (no permission, an input/output
  // error, held by another program): why, in a sentence that names it. The record is then the
  // default one, which no save may write over the file.
  std::optional<std::string> unreadable;
};

// Never fails: an absent file gives the default record; one that cannot be read gives the
// default record and `unreadable`; one that does not read as a record is kept as
// control.corrupt-{ms}.json and gives the last backup, control.json.bak, when that reads, else
// the default record, with a notice that says where the bytes are and which record came back.
// control.json itself is never touched.
LoadedControl load_control(const std::filesystem::path& data_folder);

// The lock that every writer of control.json holds while it reads, merges and replaces it.
// control.json.bak: the file as it stood before the last save that replaced a record which read
// and held something (never the live file itself, never a default record).
std::filesystem::path control_backup_path(const std::filesystem::path& data_folder);
std::filesystem::path control_lock_path(const std::filesystem::path& data_folder);

struct SavedControl {
  // What control.json holds now: the record written, its version and bytes.
  LoadedControl file;
  // Another writer had saved since `base`: its changes are in the record written.
  bool merged = false;
  // A control.json that did not read was set aside before it was written over: where it is kept.
  std::optional<std::string> notice;
};

// Saves `mine` under control.json.lock: the file is read again, and when another writer saved
// since this one read `base` the two are merged (`merge_controls`), then the file is replaced
// atomically (a temporary file of this writer's own, flushed, renamed over it; its permission
// bits kept), the file it replaced becoming control.json.bak. A control.json that does not read
// is kept as control.corrupt-{ms}.json first (once for the same bytes) and leaves the backup as
// it was; when it cannot be kept, nothing is written and the error says so. One that cannot be
// read at all is never written over: the error names it and why. Without `base` the file is
// written over whatever record it holds.
Result<SavedControl> save_control_file(const std::filesystem::path& data_folder, const Control* base,
                                       const Control& mine);
// The same without a base; `published`, when given, receives the version written and its bytes.
Status write_control_file(const std::filesystem::path& data_folder, const Control& control,
                          LoadedControl* published = nullptr);

// control.json as a reader that keeps `known` (what it last read or wrote) sees it: read again
// only when the file is no longer that version. A read that gives a notice appends it to
// `notices`, when given.
const LoadedControl& current_control(const std::filesystem::path& data_folder, std::optional<LoadedControl>& known,
                                     std::vector<std::string>* notices = nullptr);

// Writes the window's record when it differs from what the window last loaded or wrote, merged
// with what another writer saved since; the window then holds the merged record. A failure
// becomes a notice (and the next call tries again).
void save_control(ControlWindowState& state);

}  // namespace orv
