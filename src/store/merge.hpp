#pragma once
#include "store/records.hpp"

namespace orv {

struct MergeResult {
  Workspace merged;
  // The merge brought changes into the installed cells, the runs or the notes.
  bool changed = false;
};

// Reconciles this process's workspace (`mine`) with the copy another writer left on disk, given
// the copy both started from (`base`). A removal on either side wins over a change on the other;
// an addition by either side is kept.
MergeResult merge_workspaces(const Workspace& base, const Workspace& disk, const Workspace& mine);

}  // namespace orv
