#pragma once
// What the Skill Hub list decides without drawing: the page it shows, the order of its rows and
// what the keys of a pass do to the highlighted row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "core/json_write.hpp"
#include "screen_state/hub_fields.hpp"
#include "store/records.hpp"

namespace orv::screens {

inline constexpr std::uint64_t kHubPageSize = 40;

// `total` of a search page (0 when missing or not a non-negative integer).
std::uint64_t page_total(const json::Value& page);
// The page's items in the chosen on-screen order (0 name, 1 family, 2 status; anything else is
// name), stable, so equal keys keep the search's order.
std::vector<HubHit> page_hits(const json::Value& page, std::uint8_t hub_sort);

void sort_hits_by_name(std::vector<json::Value>& items);
void sort_hits_by_family(std::vector<json::Value>& items);
void sort_hits_by_status(std::vector<json::Value>& items);

std::string_view hub_sort_label(std::uint8_t hub_sort);

// The list's keys of one pass: every press counts once, repeats and modifiers included.
struct HubKeys {
  bool j = false;
  bool k = false;
  bool enter = false;
  bool i = false;
};

struct HubKeyResult {
  std::size_t list_index = 0;
  std::optional<std::size_t> open;     // row whose detail page opens
  std::optional<std::size_t> install;  // row to install, when the caller finds it installable
};

// `field_focused`: a text field has the keyboard, so J, K and I are being typed. `palette_owns`:
// the palette was open when the pass began or opened in it; then the list takes no key at all.
HubKeyResult apply_hub_keys(std::size_t list_index, std::size_t hits, const HubKeys& keys, bool field_focused,
                            bool palette_owns);

}  // namespace orv::screens
