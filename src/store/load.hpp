#pragma once
#include "store/data_dir.hpp"
#include "store/records.hpp"

namespace orv {

// A usable workspace whatever the folder holds: a missing file is seeded and written; a file
// that does not parse is set aside as workspace.corrupt-{ms}.json (with a notice) and its backup
// restored, or seeded over; a good one is read and migrated. A file that stands there but cannot
// be read (no permission, an input/output error, held by another program past the wait) is
// touched in no way: `store.unreadable` says why, and the workspace given is a seed that must not
// be saved. Never fails.
Workspace load_workspace(WorkspaceStore& store);

}  // namespace orv
