#pragma once
// The three-way rule for values two writers started from alike: the side that left a value as
// the base had it takes the other side's.
#include <tuple>

#include "core/record.hpp"

namespace orv {

// One value from the three: the side that changed it, or the preferred side when both did.
template <class T>
const T& pick(const T& base, const T& disk, const T& mine, bool disk_wins = false) {
  if (mine == base) return disk;
  if (disk == base) return mine;
  return disk_wins ? disk : mine;
}

// Every field of a record taken by `pick` on its own.
template <class R>
R merge_fields(const R& base, const R& disk, const R& mine, bool disk_wins) {
  R out = mine;
  std::apply([&](const auto&... f) { ((out.*(f.member) = pick(base.*(f.member), disk.*(f.member), mine.*(f.member), disk_wins)), ...); },
             RecordSpec<R>::fields);
  return out;
}

}  // namespace orv
