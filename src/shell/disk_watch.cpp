#include "shell/disk_watch.hpp"

#include <fmt/format.h>

#include "control/control_merge.hpp"
#include "control/control_reload.hpp"
#include "platform/files.hpp"
#include "shell/app_state.hpp"
#include "shell/save_all.hpp"
#include "store/refresh.hpp"

namespace orv {

namespace {

// New texts (notes, run prompts, contract fields) arrived from another writer's file: the next
// pass hands their code points to the fonts, as after a save that merged.
void texts_arrived(AppState& state) { ++state.disk_merges; }

void take_workspace(AppState& state) {
  ++state.disk_reads;
  store_window_look(state);
  const RefreshOutcome out = refresh_workspace(state.store, state.workspace, state.merge_base);
  if (out.error) {
    state.notices.push_back(
        fmt::format("workspace.json was changed by another writer but does not read ({}); the window keeps its own copy",
                    *out.error));
    // The notice's promise holds at the next save and at close, even with no change pending.
    state.kept_copy_unwritten = true;
    return;
  }
  if (!out.merged) return;
  // What the window holds beyond the file (what it kept while the file did not read, or notes a
  // backup put back since is older than) is written back now; the save clears the promise.
  if (out.restored || state.kept_copy_unwritten) state.dirty = true;
  follow_stored_look(state);
  if (state.brain.selected_note) state.brain.selected_note = out.saved_id(*state.brain.selected_note);
  texts_arrived(state);
}

void take_control(AppState& state) {
  ++state.disk_reads;
  ControlOnDisk disk = read_control_on_disk(state.store.folder);
  if (!disk.record) return;
  state.control_identity = disk.identity;
  if (!*disk.record) {
    state.notices.push_back(fmt::format(
        "control.json was changed by another writer but does not read ({}); the window keeps its own copy",
        disk.record->error()));
    return;
  }
  Control& theirs = **disk.record;
  if (theirs == state.control) {
    state.control_on_disk = std::move(theirs);
    return;
  }
  // A change of the window's own that did not reach the file yet is merged with theirs; the next
  // save writes both.
  const bool own_change_pending = state.control_on_disk && *state.control_on_disk != state.control;
  state.control = own_change_pending ? merge_controls(*state.control_on_disk, theirs, state.control) : theirs;
  state.control_on_disk = std::move(theirs);
  texts_arrived(state);
}

}  // namespace

void take_disk_changes(AppState& state) {
  // A file that looks as it did but was written within one step of the file system's clock is
  // confirmed by its content.
  const auto workspace = platform::file_identity(state.store.workspace_path());
  if (workspace && (workspace != state.store.identity ||
                    (state.store.known && !state.store.known->version.settled &&
                     *workspace == state.store.known->version.version.identity && !state.store.file_still_known()))) {
    take_workspace(state);
  }
  const auto control = platform::file_identity(state.store.folder / "control.json");
  if (control && control != state.control_identity) take_control(state);
}

void check_disk_changes(AppState& state, std::int64_t now_ns) {
  if (state.disk_checked_at && now_ns - *state.disk_checked_at < kDiskCheckIntervalNs) return;
  state.disk_checked_at = now_ns;
  take_disk_changes(state);
}

}  // namespace orv
