#pragma once
// The window state the Skill Hub owns, with the cell detail it opens. Never stored.
#include <cstdint>
#include <optional>
#include <string>

#include "catalog/search_cache.hpp"

namespace orv {

struct HubFields {
  std::string hub_query;
  std::optional<std::string> selected_cell;  // the cell whose detail page is open
  std::optional<std::string> family_filter;
  std::uint64_t list_index = 0;
  bool active_only = false;
  std::uint8_t hub_sort = 0;  // 0 name, 1 family, 2 status
  // The list's page while its inputs hold, so that idle passes do not search again.
  SearchPageCache hub_page_cache;
};

}  // namespace orv
