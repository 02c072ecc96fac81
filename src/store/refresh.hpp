#pragma once
// Taking in what another writer saved without writing anything: workspace.json is read and
// merged into this process's copy with the same three-way merge a save runs, so unsaved changes
// of this process stay and nothing the other writer saved is lost.
#include <optional>
#include <string>
#include <vector>

#include "store/data_dir.hpp"
#include "store/merge.hpp"
#include "store/records.hpp"

namespace orv {

struct RefreshOutcome {
  // The file read as a workspace and was merged in; `base` is now the file's record.
  bool merged = false;
  // Set when the file changed but does not read; nothing of this process was touched.
  std::optional<std::string> error;
  // Notes of this process that the merge moved to a free id (see SaveOutcome::renamed).
  std::vector<NoteRename> renamed;
  // The file was put back from a backup since `base` (see MergeResult::restored): what ours
  // holds beyond it is still to be written.
  bool restored = false;
  std::string saved_id(const std::string& id) const;
};

// Reads workspace.json whole (no lock: writers replace it in one step) and merges it: base is
// `base`, ours `workspace`, theirs the file; the agent-call times follow the file where ours
// still equals the base.
// Afterwards `base` is the file's record, `workspace` carries the file's revision, and
// `store.identity` is the identity of the file read, also when it did not read, so a bad file
// is reported once.
RefreshOutcome refresh_workspace(WorkspaceStore& store, Workspace& workspace, Workspace& base);

}  // namespace orv
