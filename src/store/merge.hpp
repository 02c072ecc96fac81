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
  // The disk copy does not descend from the base: it was put back from a backup since (its
  // `restoredAt` is later, or its revision older). What it lacks was not removed by anyone.
  bool restored = false;
};

// Reconciles this process's workspace (`mine`) with the copy another writer left on disk, given
// the copy both started from (`base`). Every field follows one rule: a side that left it as the
// base had it takes the other side's value, so neither side's change is lost. An addition by
// either side is kept and a removal on either side wins over a change on the other (installed
// cells, muted presets, notes, custom packs and their cells, custom themes). Only a field changed
// on both sides is decided: for a note or a pack the later `updatedAt` wins (mine on a tie);
// for the name, the appearance (the theme with its accent, the density, reduced motion) and a
// custom theme's colours, mine wins, as the side that saves now. Against a disk copy restored
// from a backup since the base, that copy stands in for the base.
MergeResult merge_workspaces(const Workspace& base, const Workspace& disk, const Workspace& mine);

}  // namespace orv
