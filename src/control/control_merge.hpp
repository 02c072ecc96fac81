#pragma once
// Two writers of control.json (the window, an agent's tools) that each changed their own copy of
// one record: what both did, kept.
#include "control/records.hpp"

namespace orv {

// Reconciles `mine` with `disk`, which another writer saved since this one read `base`. A field
// or list entry that only one side changed takes that side's value; one changed on both takes
// the side whose hosted snapshot is newer (account.lastSync; this writer's on a tie). Lists keyed
// by id keep every entry either side added (two entries added under one id by both sides, with
// different content, are both kept) and drop one that a side removed and the other left as it
// was; the entries of `disk` that `mine` lacks go in after their neighbour in `disk`.
Control merge_controls(const Control& base, const Control& disk, const Control& mine);

}  // namespace orv
