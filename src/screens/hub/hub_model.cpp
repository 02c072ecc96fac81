/*
 * Turns a search page in JSON into sorted, typed rows and works out what a pass's keys do to the
 * highlight. Sorting happens on the JSON items, before they are read into hits, so the store's
 * comparison functions can be used directly. Malformed input is tolerated: missing or wrongly
 * typed members become empty, false or zero. The key handling changes nothing itself; it returns
 * the new index and the rows to open or install.
 */
#include "screens/hub/hub_model.hpp"

#include <algorithm>
#include <numeric>

#include "core/unicode.hpp"
#include "store/selection.hpp"

namespace orv::screens {

namespace {

std::string text_member(const json::Value& v, const char* key) {
  if (!v.is_object()) return {};
  auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_member(const json::Value& v, const char* key) {
  if (!v.is_object()) return false;
  auto it = v.find(key);
  return it != v.end() && it->is_boolean() && it->get<bool>();
}

HubHit read_hit(const json::Value& item) {
  return {text_member(item, "id"),     text_member(item, "name"),     text_member(item, "tagline"),
          text_member(item, "family"), text_member(item, "status"),   flag_member(item, "active"),
          flag_member(item, "installed"), flag_member(item, "preset")};
}

}  // namespace

std::uint64_t page_total(const json::Value& page) {
  if (!page.is_object()) return 0;
  auto it = page.find("total");
  if (it == page.end()) return 0;
  // The library keeps signed and unsigned integers as separate kinds, so a non-negative total may
  // arrive as either. A total of -1 or 12.5 falls through to 0.
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
  return 0;
}

void sort_hits_by_name(std::vector<json::Value>& items) {
  if (items.size() < 2) return;
  // The lower-case names are made once per item instead of in each comparison. Sorting indices
  // leaves keys and items aligned while the order is worked out.
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const auto& item : items) keys.push_back(unicode::to_lower(text_member(item, "name")));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<json::Value> sorted;
  sorted.reserve(items.size());
  // Moving is fine because the order holds each index exactly once; the emptied list is replaced
  // right after.
  for (std::size_t k : order) sorted.push_back(std::move(items[k]));
  items = std::move(sorted);
}

void sort_hits_by_family(std::vector<json::Value>& items) {
  if (items.size() >= 2) std::stable_sort(items.begin(), items.end(), order_by_family);
}

void sort_hits_by_status(std::vector<json::Value>& items) {
  if (items.size() >= 2) std::stable_sort(items.begin(), items.end(), order_by_status);
}

std::vector<HubHit> page_hits(const json::Value& page, std::uint8_t hub_sort) {
  std::vector<json::Value> items;
  if (page.is_object()) {
    auto it = page.find("items");
    if (it != page.end() && it->is_array()) items.assign(it->begin(), it->end());
  }
  if (hub_sort == 1) sort_hits_by_family(items);
  else if (hub_sort == 2) sort_hits_by_status(items);
  else sort_hits_by_name(items);
  std::vector<HubHit> hits;
  hits.reserve(items.size());
  for (const auto& item : items) hits.push_back(read_hit(item));
  return hits;
}

std::string_view hub_sort_label(std::uint8_t hub_sort) {
  if (hub_sort == 1) return "sorted by family";
  if (hub_sort == 2) return "sorted by status";
  return "sorted by name";
}

HubKeyResult apply_hub_keys(std::size_t list_index, std::size_t hits, const HubKeys& keys, bool field_focused,
                            bool palette_owns) {
  HubKeyResult out;
  out.list_index = list_index;
  if (palette_owns || hits == 0) return out;
  // The letters are ignored while a text field has the keyboard, but Enter is not, so a search can
  // be followed directly by opening the highlighted row.
  const bool j = keys.j && !field_focused;
  const bool k = keys.k && !field_focused;
  const bool i = keys.i && !field_focused;
  // Stops at the last row: with 40 hits, index 39 stays 39. It also pulls an index left over from
  // a longer list back into range.
  if (j) out.list_index = std::min(out.list_index + 1, hits - 1);
  if (k && out.list_index > 0) --out.list_index;
  // Checked after the move, so J and Enter in one pass open the new row. An index still beyond the
  // list opens and installs nothing.
  if (out.list_index < hits) {
    if (keys.enter) out.open = out.list_index;
    if (i) out.install = out.list_index;
  }
  return out;
}

}  // namespace orv::screens
