#pragma once
// Records of every kind are looked up by their `id` field; one loop serves them all.
#include <iterator>
#include <string_view>

namespace orv {

// The first element of `list` whose `id` equals `id`, or null; const when the list is.
template <class List>
auto find_by_id(List& list, std::string_view id) -> decltype(&*std::begin(list)) {
  for (auto& item : list) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

}  // namespace orv
