#pragma once
// workspace.json as first written: one byte at a time, every escape appended on its own, the
// text grown as it goes. Kept as the reference that the fast writer must match byte for byte.
#include <string>

#include "store/records.hpp"

namespace orv::reference {

std::string write_workspace_json(const Workspace& workspace);

}  // namespace orv::reference
