// The tool families' tables against the definitions the server lists and the instructions it
// gives agents: a definition without a handler, a handler without a definition and a tool the
// instructions leave out each fail here.
#include <set>
#include <string>
#include <vector>

#include "mcp_fixture.hpp"

namespace orv {
namespace {

using testing::McpTest;

bool names_word(const std::string& text, const std::string& word) {
  const auto part_of_name = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !part_of_name(text[at - 1])) && (end == text.size() || !part_of_name(text[end]))) return true;
  }
  return false;
}

TEST_F(McpTest, TheToolTablesAreTheDefinitionsAndTheInstructionsNameEach) {
  auto defined = json::parse_value(tool_definitions_text());
  ASSERT_TRUE(defined && defined->is_array());
  std::vector<std::string> definitions;
  for (const auto& t : *defined) definitions.push_back(t.at("name").get<std::string>());

  std::set<std::string> handled;
  for (const ToolRow& row : tool_table()) {
    EXPECT_NE(row.handler, nullptr) << row.name;
    EXPECT_TRUE(handled.insert(std::string(row.name)).second) << row.name << " has two handlers";
  }
  for (const std::string& name : definitions) {
    EXPECT_TRUE(handled.count(name)) << name << " is defined in data/tools.json and has no handler";
    EXPECT_TRUE(names_word(server.instructions, name)) << name << " is not named in data/server_instructions.txt";
  }
  const std::set<std::string> defined_names(definitions.begin(), definitions.end());
  EXPECT_EQ(defined_names.size(), definitions.size()) << "a name is defined twice in data/tools.json";
  for (const std::string& name : handled) {
    EXPECT_TRUE(defined_names.count(name)) << name << " has a handler and no definition in data/tools.json";
  }
}

}  // namespace
}  // namespace orv
