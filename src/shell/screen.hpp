#pragma once
// The window's screens and their one table: a new screen is an enum value here, its row in
// kScreens and its draw function in the dispatcher's table (screens/dispatcher.cpp); the checks
// below and there fail the build when one of them is missing or out of order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orv {

enum class Screen : std::uint8_t {
  Overview,
  Workspace,
  Contract,
  Integrations,
  Pipelines,
  Approvals,
  SkillHub,
  Brain,
  Collections,
  Workbench,
  Runs,
  Settings,
  Connect,
  Ovix,
  Count,  // not a screen: how many there are; a new one goes above
  None = 255,  // no choice
};

inline constexpr std::size_t kScreenCount = static_cast<std::size_t>(Screen::Count);

struct ScreenInfo {
  Screen screen;
  std::string_view name;
  std::string_view hint;     // empty: none
  char letter;               // the key after "g", also a name on the command line; 0: none
  std::string_view aliases;  // the command line's other names, lower case, space-separated
  std::string_view in_keys;  // the name the shortcuts reference gives it; empty: `name`
};

// Every screen, in Screen order.
inline constexpr std::array<ScreenInfo, kScreenCount> kScreens = {{
    {Screen::Overview, "Overview", "g o", 'O', "home overview", ""},
    {Screen::Workspace, "Workspace", "g a", 'A', "sync account workspace", ""},
    {Screen::Contract, "Contract", "g t", 'T', "context contract", ""},
    {Screen::Integrations, "Integrations", "g i", 'I', "integration integrations", ""},
    {Screen::Pipelines, "Pipelines", "g p", 'P', "pipeline pipelines", ""},
    {Screen::Approvals, "Approvals", "g v", 'V', "approval approvals", ""},
    {Screen::SkillHub, "Skill Hub", "g s", 'S', "hub skill skills", "Skills"},
    {Screen::Brain, "Brain", "g g", 'G', "brain notes", ""},
    {Screen::Collections, "Collections", "g c", 'C', "packs collections", ""},
    {Screen::Workbench, "Workbench", "g w", 'W', "work workbench", ""},
    {Screen::Runs, "Runs", "g r", 'R', "runs history", ""},
    {Screen::Settings, "Settings", "g m", 'M', "setting settings", ""},
    {Screen::Connect, "Connect", "", 0, "mcp connect", ""},
    {Screen::Ovix, "Ovix", "g l", 'L', "ovix", ""},
}};

namespace screen_table_checks {
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kScreens.size(); ++i) {
    if (kScreens[i].screen != static_cast<Screen>(i) || kScreens[i].name.empty()) return false;
  }
  return true;
}
constexpr bool letters_distinct() {
  for (std::size_t i = 0; i < kScreens.size(); ++i) {
    for (std::size_t j = i + 1; j < kScreens.size(); ++j) {
      if (kScreens[i].letter != 0 && kScreens[i].letter == kScreens[j].letter) return false;
    }
  }
  return true;
}
}  // namespace screen_table_checks
static_assert(screen_table_checks::rows_in_order(), "kScreens: row i must be Screen(i), with a name");
static_assert(screen_table_checks::letters_distinct(), "kScreens: two screens share a key");

}  // namespace orv
