#pragma once
// The window state the Workbench owns. Never stored.
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct WorkbenchFields {
  std::string workbench_prompt;
  std::optional<std::string> workbench_cell;
  std::vector<std::string> last_dry_pass;
};

}  // namespace orv
