#include "cli/command_line.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Args = std::vector<std::string>;

TEST(ParseScreenName, AliasTable) {
  const struct {
    const char* name;
    Screen screen;
  } cases[] = {
      {"o", Screen::Overview}, {"home", Screen::Overview}, {"OVERVIEW", Screen::Overview},
      {"a", Screen::Workspace}, {"sync", Screen::Workspace}, {"account", Screen::Workspace},
      {"workspace", Screen::Workspace}, {"t", Screen::Contract}, {"context", Screen::Contract},
      {"i", Screen::Integrations}, {"integration", Screen::Integrations}, {"p", Screen::Pipelines},
      {"pipelines", Screen::Pipelines}, {"v", Screen::Approvals}, {"approval", Screen::Approvals},
      {"s", Screen::SkillHub}, {"HUB", Screen::SkillHub}, {"skill", Screen::SkillHub}, {"skills", Screen::SkillHub},
      {"g", Screen::Brain}, {"notes", Screen::Brain}, {"c", Screen::Collections}, {"packs", Screen::Collections},
      {"w", Screen::Workbench}, {"work", Screen::Workbench}, {"r", Screen::Runs}, {"history", Screen::Runs},
      {"m", Screen::Settings}, {"setting", Screen::Settings}, {"mcp", Screen::Connect}, {"Connect", Screen::Connect},
      {"l", Screen::Ovix}, {"Ovix", Screen::Ovix},
      // Nothing else matches: no trimming, prefixes, numbers or Unicode folding.
      {"", Screen::None}, {"schedules", Screen::None}, {"b", Screen::None}, {"x", Screen::None},
      {"z", Screen::None}, {" hub", Screen::None}, {"hu", Screen::None}, {"6", Screen::None},
      {"overview2", Screen::None}, {"\xC3\x9C" "bersicht", Screen::None},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_screen_name(c.name), c.screen) << c.name;
}

TEST(FindStartScreen, SearchesTheWholeLine) {
  const struct {
    Args args;
    Screen screen;
  } cases[] = {
      {{}, Screen::None},
      {{"--mcp", "--screen", "brain"}, Screen::Brain},
      {{"--screen=brain", "--mcp"}, Screen::Brain},
      {{"--screen"}, Screen::None},
      {{"--screen", "--mcp"}, Screen::None},
      {{"--screen", "nothing", "--screen=brain"}, Screen::None},
      {{"--screen=brain", "--screen", "runs"}, Screen::Runs},
      {{"--screen="}, Screen::None},
      {{"--screen=HUB"}, Screen::SkillHub},
      {{"x", "--screen", "Ovix"}, Screen::Ovix},
      {{"--screen", "schedules"}, Screen::None},
      {{"--screen=a", "--screen"}, Screen::Workspace},
      {{"--screenbrain"}, Screen::None},
  };
  for (const auto& c : cases) EXPECT_EQ(find_start_screen(c.args), c.screen);
}

TEST(PickMode, OnlyTheFirstArgumentCounts) {
  const struct {
    Args args;
    Mode mode;
  } cases[] = {
      {{}, Mode::Window},
      {{"--help", "x"}, Mode::Help},
      {{"-h"}, Mode::Help},
      {{"--version"}, Mode::Version},
      {{"--mcp", "--screen", "brain"}, Mode::Mcp},
      {{"--MCP"}, Mode::Window},
      {{"--screen=brain", "--mcp"}, Mode::Window},
      {{"--probe-ui"}, Mode::ProbeUi},
      {{"whatever"}, Mode::Window},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_mode(c.args), c.mode);
}

TEST(Usage, TenLinesEndingWithTheWorkspacePath) {
  const auto lines = usage_lines("/data/workspace.json");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Orvelant 0.1.0");
  EXPECT_EQ(lines[2].find("open the window"), 29u);
  EXPECT_EQ(lines[3].find("serve MCP over stdio"), 29u);
  EXPECT_EQ(lines[4].find("print the version"), 29u);
  EXPECT_EQ(lines[5], "  orvelant-native --screen <name>  open on overview, skills, brain,");
  EXPECT_EQ(lines[6], std::string(34, ' ') + "collections, workbench, runs, settings,");
  EXPECT_EQ(lines[7], std::string(34, ' ') + "connect or ovix");
  EXPECT_EQ(lines[9], "Workspace: /data/workspace.json");
  EXPECT_EQ(version_line(), "Orvelant 0.1.0");
}

}  // namespace
}  // namespace orv
