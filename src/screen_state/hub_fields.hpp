#pragma once
// The window state the Skill Hub owns, with the cell detail it opens. Never stored.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/search_cache.hpp"

namespace orv {

namespace screens {

// One search item as the list reads it; a missing member or one of another type reads as
// empty text or false.
struct HubHit {
  std::string id;
  std::string name;
  std::string tagline;
  std::string family;
  std::string status;
  bool active = false;
  bool installed = false;
  bool preset = false;
  friend bool operator==(const HubHit&, const HubHit&) = default;
};

}  // namespace screens

struct HubFields {
  std::string hub_query;
  std::optional<std::string> selected_cell;  // the cell whose detail page is open
  std::optional<std::string> family_filter;
  std::uint64_t list_index = 0;
  bool active_only = false;
  std::uint8_t hub_sort = 0;  // 0 name, 1 family, 2 status
  // The list's page while its inputs hold, so that idle passes do not search again.
  SearchPageCache hub_page_cache;
  // The page's rows in the list's order, read from the cache's page `hub_hits_page` (0: none
  // yet) in the order `hub_hits_sort`.
  std::vector<screens::HubHit> hub_hits;
  std::uint64_t hub_hits_page = 0;
  std::uint8_t hub_hits_sort = 0;
};

}  // namespace orv
