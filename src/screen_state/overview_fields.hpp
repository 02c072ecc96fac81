#pragma once
// The window state the Overview screen owns. Never stored.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct OverviewFields {
  std::optional<std::string> website_error;  // the failure of the last "Open the website"
  // Cells per family, counted once: idle passes do not redo the catalogue's work.
  std::vector<std::uint32_t> family_totals;
  bool family_totals_ready = false;
};

}  // namespace orv
