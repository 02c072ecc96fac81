#pragma once
// The MCP tools as the server announces them, for the Connect screen's chips and rows.
#include <string>
#include <string_view>
#include <vector>

namespace orv::screens {

struct ToolEntry {
  std::string name;
  std::string description;
};

// One entry per element of a tool-definition array; a member that is missing or not a string
// reads as empty. A text that is not a JSON array gives no entries.
std::vector<ToolEntry> parse_tool_entries(std::string_view definitions);

// The embedded definitions, parsed on first use; they cannot change while the program runs.
const std::vector<ToolEntry>& embedded_tool_entries();

}  // namespace orv::screens
