#include "control/control_merge.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/three_way.hpp"

namespace orv {

namespace {

// An entry's key with the count of earlier entries of the same key, so that repeated ids (two
// decisions recorded in one millisecond) stay apart.
using Key = std::pair<std::string, int>;

template <class T, class KeyOf>
std::vector<Key> keys_of(const std::vector<T>& list, KeyOf key_of) {
  std::map<std::string, int> seen;
  std::vector<Key> keys;
  keys.reserve(list.size());
  for (const T& item : list) {
    std::string k = key_of(item);
    const int n = seen[k]++;
    keys.emplace_back(std::move(k), n);
  }
  return keys;
}

std::map<Key, std::size_t> index_of(const std::vector<Key>& keys) {
  std::map<Key, std::size_t> index;
  for (std::size_t i = 0; i < keys.size(); ++i) index.emplace(keys[i], i);
  return index;
}

template <class T, class KeyOf>
std::vector<T> merge_list(const std::vector<T>& base, const std::vector<T>& disk, const std::vector<T>& mine,
                          KeyOf key_of, bool disk_wins) {
  if (disk == base) return mine;
  if (mine == base) return disk;
  const std::vector<Key> base_keys = keys_of(base, key_of), disk_keys = keys_of(disk, key_of),
                         mine_keys = keys_of(mine, key_of);
  const auto in_base = index_of(base_keys), in_disk = index_of(disk_keys);

  std::vector<T> out;
  // For each entry of `out`, the place in `disk` of the entry it stands for; -1 for none.
  std::vector<long> from_disk;
  std::vector<bool> disk_taken(disk.size(), false);
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const T& m = mine[i];
    const auto b = in_base.find(mine_keys[i]);
    const auto d = in_disk.find(mine_keys[i]);
    if (b != in_base.end()) {
      if (d != in_disk.end()) {
        disk_taken[d->second] = true;
        out.push_back(pick(base[b->second], disk[d->second], m, disk_wins));
        from_disk.push_back(static_cast<long>(d->second));
      } else if (m != base[b->second]) {
        out.push_back(m);  // removed there, changed here: the change is kept
        from_disk.push_back(-1);
      }
      continue;
    }
    out.push_back(m);
    if (d != in_disk.end() && disk[d->second] == m) {
      disk_taken[d->second] = true;  // the same entry added on both sides
      from_disk.push_back(static_cast<long>(d->second));
    } else {
      from_disk.push_back(-1);
    }
  }
  for (std::size_t i = 0; i < disk.size(); ++i) {
    if (disk_taken[i]) continue;
    const T& d = disk[i];
    const auto b = in_base.find(disk_keys[i]);
    // Also in the base and not in mine: this side removed it, and the other left it as it was.
    if (b != in_base.end() && d == base[b->second]) continue;
    // After the nearest earlier entry of `disk` that the result holds, or first.
    std::size_t at = 0;
    long best = -1;
    for (std::size_t r = 0; r < out.size(); ++r) {
      if (from_disk[r] < static_cast<long>(i) && from_disk[r] > best) {
        best = from_disk[r];
        at = r + 1;
      }
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), d);
    from_disk.insert(from_disk.begin() + static_cast<std::ptrdiff_t>(at), static_cast<long>(i));
  }
  return out;
}

const std::string& id_of_decision(const Decision& d) { return d.id; }

}  // namespace

Control merge_controls(const Control& base, const Control& disk, const Control& mine) {
  const bool disk_wins = disk.account.lastSync > mine.account.lastSync;
  auto by_id = [](const auto& item) { return item.id; };
  Control out = mine;
  out.schemaVersion = 1;
  out.account = merge_fields(base.account, disk.account, mine.account, disk_wins);
  out.contract = merge_fields(base.contract, disk.contract, mine.contract, disk_wins);
  out.contract.decisions = merge_list(base.contract.decisions, disk.contract.decisions, mine.contract.decisions,
                                      id_of_decision, disk_wins);
  out.integrations = merge_list(base.integrations, disk.integrations, mine.integrations,
                                [](const Integration& i) { return i.key; }, disk_wins);
  out.pipelines = merge_list(base.pipelines, disk.pipelines, mine.pipelines, by_id, disk_wins);
  out.schedules = merge_list(base.schedules, disk.schedules, mine.schedules, by_id, disk_wins);
  out.runs = merge_list(base.runs, disk.runs, mine.runs, by_id, disk_wins);
  out.approvals = merge_list(base.approvals, disk.approvals, mine.approvals, by_id, disk_wins);
  const auto same = [](const std::string& id) { return id; };
  out.unsent.decisions = merge_list(base.unsent.decisions, disk.unsent.decisions, mine.unsent.decisions, same, disk_wins);
  out.unsent.approvals = merge_list(base.unsent.approvals, disk.unsent.approvals, mine.unsent.approvals, same, disk_wins);
  out.catalog = pick(base.catalog, disk.catalog, mine.catalog, disk_wins);
  out.projects = pick(base.projects, disk.projects, mine.projects, disk_wins);
  // Both sides stamped a change: the record changed as late as the later one.
  out.updated_at = mine.updated_at == base.updated_at || disk.updated_at == base.updated_at
                       ? pick(base.updated_at, disk.updated_at, mine.updated_at, disk_wins)
                       : std::max(disk.updated_at, mine.updated_at);
  return out;
}

}  // namespace orv
