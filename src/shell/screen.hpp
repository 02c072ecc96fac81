#pragma once
#include <cstdint>

namespace orv {

// The window's screens; 255 means no choice.
enum class Screen : std::uint8_t {
  Overview = 0,
  Workspace = 1,
  Contract = 2,
  Integrations = 3,
  Pipelines = 4,
  Approvals = 5,
  SkillHub = 6,
  Brain = 7,
  Collections = 8,
  Workbench = 9,
  Runs = 10,
  Settings = 11,
  Connect = 12,
  Ovix = 13,
  None = 255,
};

}  // namespace orv
