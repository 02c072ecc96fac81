#pragma once
// Saving the workspace: under workspace.json.lock, merged with what another writer saved since
// this process last loaded or saved, written atomically with a backup of the previous file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "store/data_dir.hpp"
#include "store/merge.hpp"
#include "store/records.hpp"

namespace orv {

struct SaveOutcome {
  // The revision the in-memory workspace carries now (the restored one after a failed write).
  std::uint64_t revision = 0;
  // A merge ran and brought changes into installed cells, runs or notes.
  bool merged = false;
  // This save held the lock file while it wrote. A save never writes without it.
  bool locked = false;
  // The file was written; when false, `error` says why and nothing of this save reached the disk.
  bool written = false;
  std::string error;
  // Notes of this process that the merge moved to a free id because another writer had saved a
  // different note under the same id meanwhile. The in-memory workspace already holds them
  // under their new ids.
  std::vector<NoteRename> renamed;

  // The id under which the note that had `id` before the save now stands.
  std::string saved_id(std::string_view id) const;
};

// Saves `workspace` in place (merged copy, new revision, schema 2). `base` is the copy this
// process last loaded or saved, unchanged since: after a save of this store, the notes of
// `workspace` that equal the base's are copied from the text that save wrote. Never fails; the
// outcome says what happened. It writes only while it holds workspace.json.lock: it waits for a
// running holder for up to `store.lock_wait`, breaks the lock of one that ended at once, and
// otherwise gives up with `written` false and the reason in `error`. A workspace.json that does
// not read is kept as workspace.corrupt-{ms}.json before it is written over, or the save fails.
SaveOutcome save_workspace(WorkspaceStore& store, Workspace& workspace, const Workspace& base);

// Writes a workspace with its backup copy and the atomic replace, under the workspace lock.
Status write_workspace_file(const std::filesystem::path& folder, const Workspace& workspace);

Workspace clone_workspace(const Workspace& workspace);

// The legacy accent name that the window writes for its active accent colour: "ice", "ember",
// "violet" or "phosphor".
std::string accent_name_for(std::string_view accent_color);

// Copies the window's look into the workspace before a save: the accent name, the theme id, the
// density and the reduced-motion switch.
void apply_window_appearance(Workspace& workspace, std::string_view theme_id, std::string_view accent_color,
                             bool compact, bool reduce_motion);

}  // namespace orv
