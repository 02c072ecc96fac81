/*
 * Checks that the embedded tool list is complete and that parse_tool_entries turns malformed JSON
 * into empty fields or an empty list.
 */
#include "screens/connect/tool_entries.hpp"

#include <gtest/gtest.h>

namespace orv::screens {
namespace {

TEST(ToolEntries, EmbeddedDocumentHasTheTwentyNineTools) {
  const auto& tools = embedded_tool_entries();
  ASSERT_EQ(tools.size(), 29u);
  for (const auto& tool : tools) {
    EXPECT_FALSE(tool.name.empty());
    EXPECT_FALSE(tool.description.empty()) << tool.name;
  }
}

TEST(ToolEntries, MissingOrMistypedMembersReadAsEmpty) {
  // A bad element keeps its place: the number 5 and the bare "x" each give an entry with an empty
  // name, so four elements make four entries.
  auto tools = parse_tool_entries(R"([{"name":"a","description":"d"},{"name":5},"x",{"description":"only"}])");
  ASSERT_EQ(tools.size(), 4u);
  EXPECT_EQ(tools[0].name, "a");
  EXPECT_EQ(tools[0].description, "d");
  EXPECT_EQ(tools[1].name, "");
  EXPECT_EQ(tools[2].name, "");
  EXPECT_EQ(tools[3].description, "only");
  EXPECT_TRUE(parse_tool_entries(R"({"name":"a"})").empty());
  EXPECT_TRUE(parse_tool_entries("[not json").empty());
}

}  // namespace
}  // namespace orv::screens
