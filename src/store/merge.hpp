#pragma once
#include "store/records.hpp"

namespace orv {

// A note of this process that the merge moved to another id, because another writer had saved
// a different note under the same new id.
struct NoteRename {
  std::string from;
  std::string to;
  bool operator==(const NoteRename&) const = default;
};

struct MergeResult {
  Workspace merged;
  // The merge brought changes into the installed cells, the runs or the notes.
  bool changed = false;
  std::vector<NoteRename> renamed;
};

// Reconciles this process's workspace (`mine`) with the copy another writer left on disk, given
// the copy both started from (`base`). A removal on either side wins over a change on the other;
// an addition by either side is kept.
MergeResult merge_workspaces(const Workspace& base, const Workspace& disk, const Workspace& mine);

}  // namespace orv
