#include "store/merge.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "store/note_id.hpp"
#include "store/selection.hpp"

namespace orv {

namespace {

// Records keyed by id in first-insertion order; a later insert replaces the record in place.
template <class T>
class KeyedList {
 public:
  T* find(const std::string& id) {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &items_[it->second];
  }
  void put(const T& item) {
    if (T* old = find(item.id)) {
      *old = item;
      return;
    }
    index_.emplace(item.id, items_.size());
    items_.push_back(item);
  }
  void erase(const std::string& id) { removed_.insert(id); }
  bool contains(const std::string& id) const { return index_.count(id) && !removed_.count(id); }
  std::vector<T> take() {
    std::vector<T> out;
    out.reserve(items_.size());
    for (auto& item : items_) {
      if (!removed_.count(item.id)) out.push_back(std::move(item));
    }
    return out;
  }

 private:
  std::vector<T> items_;
  std::unordered_map<std::string, std::size_t> index_;
  std::unordered_set<std::string> removed_;
};

template <class T>
std::unordered_set<std::string_view> ids_of(const std::vector<T>& list) {
  std::unordered_set<std::string_view> ids;
  ids.reserve(list.size());
  for (const auto& r : list) ids.insert(r.id);
  return ids;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

MergeResult merge_workspaces(const Workspace& base, const Workspace& disk, const Workspace& mine) {
  MergeResult out{mine, false, {}};
  Workspace& m = out.merged;
  m.createdAt = std::min(base.createdAt, disk.createdAt);

  // Installed cells: the earliest time any side holds; gone when either side removed a base id.
  std::map<std::string, std::int64_t> installed;
  for (const auto* side : {&base.installed, &disk.installed, &mine.installed}) {
    for (const auto& i : *side) {
      auto [it, fresh] = installed.emplace(i.skillId, i.installedAt);
      if (!fresh) it->second = std::min(it->second, i.installedAt);
    }
  }
  for (const auto& i : base.installed) {
    if (!is_installed(mine.installed, i.skillId) || !is_installed(disk.installed, i.skillId)) installed.erase(i.skillId);
  }
  m.installed.clear();
  for (const auto& [id, at] : installed) m.installed.push_back({id, at});
  if (m.installed.size() != mine.installed.size()) {
    out.changed = true;
  } else {
    for (std::size_t k = 0; k < m.installed.size(); ++k) {
      if (m.installed[k].skillId != mine.installed[k].skillId) out.changed = true;
    }
  }

  // Runs: the union, mine's record where both hold an id.
  KeyedList<Run> runs;
  for (const auto& r : disk.runs) runs.put(r);
  for (const auto& r : mine.runs) runs.put(r);
  m.runs = runs.take();
  std::stable_sort(m.runs.begin(), m.runs.end(), [](const Run& a, const Run& b) { return a.createdAt > b.createdAt; });
  if (m.runs.size() != mine.runs.size()) out.changed = true;

  // Notes: the union, the newer record where both hold an id. Two different notes under one id
  // that the base never had were made by two writers at the same moment: both are kept, mine
  // under the next free id.
  KeyedList<Note> notes;
  for (const auto& n : disk.notes) notes.put(n);
  const auto base_ids = ids_of(base.notes.get()), mine_ids = ids_of(mine.notes.get()), disk_ids = ids_of(disk.notes.get());
  // Every note of the three sides and the renamed ones, for a free id; made at the first rename.
  std::vector<Note> all_ids;
  bool all_ids_made = false;
  std::unordered_map<std::string_view, const Note*> base_notes;
  auto base_note = [&](const std::string& id) -> const Note* {
    if (base_notes.empty()) {
      base_notes.reserve(base.notes.size());
      for (const auto& b : base.notes) base_notes.emplace(b.id, &b);
    }
    const auto it = base_notes.find(id);
    return it == base_notes.end() ? nullptr : it->second;
  };
  for (const auto& n : mine.notes) {
    const Note* theirs = notes.find(n.id);
    if (theirs && !base_ids.count(n.id) && !(*theirs == n)) {
      if (!all_ids_made) {
        all_ids = disk.notes.get();
        all_ids.insert(all_ids.end(), mine.notes.begin(), mine.notes.end());
        all_ids.insert(all_ids.end(), base.notes.begin(), base.notes.end());
        all_ids_made = true;
      }
      Note renamed = n;
      renamed.id = free_note_id(all_ids, n.createdAt + 1);
      out.renamed.push_back({n.id, renamed.id});
      all_ids.push_back(renamed);
      notes.put(renamed);
      out.changed = true;
      continue;
    }
    // Whoever left the note as the base had it did not change it, whatever its time says (a
    // writer whose clock runs ahead dates its notes ahead; a hand edit keeps the old time): the
    // other side's change wins. Only a note changed on both sides goes to the later time.
    if (theirs && !(*theirs == n)) {
      const Note* b = base_note(n.id);
      const bool they_changed = !b || !(*theirs == *b);
      const bool i_changed = !b || !(n == *b);
      if (they_changed && (!i_changed || theirs->updatedAt > n.updatedAt)) {
        out.changed = true;
        continue;
      }
    }
    notes.put(n);
  }
  for (const auto& n : base.notes) {
    if (!mine_ids.count(n.id) || !disk_ids.count(n.id)) notes.erase(n.id);
  }
  std::vector<Note> merged_notes = notes.take();
  std::stable_sort(merged_notes.begin(), merged_notes.end(),
                   [](const Note& a, const Note& b) { return a.updatedAt > b.updatedAt; });
  m.notes = std::move(merged_notes);
  if (m.notes.size() != mine.notes.size()) out.changed = true;

  // Custom packs: the union, mine's record where both hold an id.
  KeyedList<Pack> packs;
  for (const auto& p : disk.customPacks) packs.put(p);
  for (const auto& p : mine.customPacks) packs.put(p);
  m.customPacks = packs.take();
  std::stable_sort(m.customPacks.begin(), m.customPacks.end(),
                   [](const Pack& a, const Pack& b) { return a.name < b.name; });

  const std::uint64_t own_calls = mine.mcpCalls > base.mcpCalls ? mine.mcpCalls - base.mcpCalls : 0;
  m.mcpCalls = std::max(mine.mcpCalls, saturating_add(disk.mcpCalls, own_calls));

  std::set<std::int64_t> times(disk.mcpCallTimes.begin(), disk.mcpCallTimes.end());
  times.insert(mine.mcpCallTimes.begin(), mine.mcpCallTimes.end());
  m.mcpCallTimes.assign(times.begin(), times.end());
  if (m.mcpCallTimes.size() > 512) m.mcpCallTimes.erase(m.mcpCallTimes.begin(), m.mcpCallTimes.end() - 512);

  if (mine.lastAgentAt && (!disk.lastAgentAt || *disk.lastAgentAt < *mine.lastAgentAt)) {
    m.lastAgentAt = mine.lastAgentAt;
  } else {
    m.lastAgentAt = disk.lastAgentAt;
  }
  return out;
}

}  // namespace orv
