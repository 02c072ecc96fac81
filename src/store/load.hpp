#pragma once
#include "store/data_dir.hpp"
#include "store/records.hpp"

namespace orv {

// A usable workspace whatever the folder holds: a missing file is seeded and written; a file
// that cannot be read or parsed is set aside as workspace.corrupt-{ms}.json (with a notice) and
// seeded over; a good one is read and migrated. Never fails.
Workspace load_workspace(WorkspaceStore& store);

}  // namespace orv
