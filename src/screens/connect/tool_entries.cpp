/*
 * Turns the server's JSON tool definitions into name and description pairs, parsed on first use
 * and shared afterwards.
 */
#include "screens/connect/tool_entries.hpp"

#include "core/json_cursor.hpp"
#include "mcp/server.hpp"

namespace orv::screens {

namespace {

std::string string_member(const json::Value& element, const char* key) {
  if (!element.is_object()) return {};
  // A missing or non-string member becomes empty text, so a malformed element still yields an
  // entry.
  auto it = element.find(key);
  return it != element.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::vector<ToolEntry> parse_tool_entries(std::string_view definitions) {
  std::vector<ToolEntry> entries;
  auto parsed = json::parse_value(definitions);
  if (!parsed || !parsed->is_array()) return entries;
  entries.reserve(parsed->size());
  for (const auto& element : *parsed)
    entries.push_back({string_member(element, "name"), string_member(element, "description")});
  return entries;
}

const std::vector<ToolEntry>& embedded_tool_entries() {
  // Initialised once, so returned references stay valid until program exit.
  static const std::vector<ToolEntry> entries = parse_tool_entries(tool_definitions_text());
  return entries;
}

}  // namespace orv::screens
