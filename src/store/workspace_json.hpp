#pragma once
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "store/records.hpp"

namespace orv {

// The whole text of a workspace.json file as a record, or the reader's error with the line and
// column where reading stopped.
Result<Workspace> read_workspace_json(std::string_view text);
// Pretty JSON, keys in record order, no line feed after the closing brace.
std::string write_workspace_json(const Workspace& workspace);
// The same text, written into the memory of `buffer` (an earlier text of this function).
std::string write_workspace_json(const Workspace& workspace, std::string buffer);
// Brings an older record up to the current form: schema 2, a name, a creation time.
void migrate_workspace(Workspace& workspace);

}  // namespace orv
