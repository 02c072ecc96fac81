#include "store/merge.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/three_way.hpp"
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

// A list of ids used as a set (muted presets, a pack's cells): what either side added is kept,
// what either side removed is gone. Mine's order, then the other side's additions in its order.
std::vector<std::string> merge_set(const std::vector<std::string>& base, const std::vector<std::string>& disk,
                                   const std::vector<std::string>& mine) {
  if (mine == base) return disk;
  if (disk == base) return mine;
  auto holds = [](const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  std::vector<std::string> out;
  for (const auto* side : {&mine, &disk}) {
    for (const auto& id : *side) {
      if (holds(out, id)) continue;
      if (holds(base, id) && !(holds(mine, id) && holds(disk, id))) continue;
      out.push_back(id);
    }
  }
  return out;
}

// Records keyed by id (custom packs, custom themes) by the rule notes follow: an addition of
// either side is kept, an id of the base that either side removed is gone, and a record both
// hold is merged field by field with `merge_record(base or nullptr, disk, mine)`. Mine's order,
// then the other side's additions.
template <class T, class MergeRecord>
std::vector<T> merge_keyed(const std::vector<T>& base, const std::vector<T>& disk, const std::vector<T>& mine,
                           MergeRecord merge_record) {
  if (mine == base) return disk;
  if (disk == base) return mine;
  auto find = [](const std::vector<T>& list, const std::string& id) -> const T* {
    for (const T& r : list) {
      if (r.id == id) return &r;
    }
    return nullptr;
  };
  std::vector<T> out;
  for (const T& m : mine) {
    const T* b = find(base, m.id);
    const T* d = find(disk, m.id);
    if (b && !d) continue;  // removed on disk
    out.push_back(d ? merge_record(b, *d, m) : m);
  }
  for (const T& d : disk) {
    if (find(mine, d.id) || find(base, d.id)) continue;  // merged above, or removed in mine
    out.push_back(d);
  }
  return out;
}

// A pack changed on both sides: the fields both changed go to the later `updatedAt`, mine on a
// tie; the cells are merged as a set.
Pack merge_pack(const Pack* base, const Pack& disk, const Pack& mine) {
  if (disk == mine) return mine;
  const bool theirs_later = disk.updatedAt > mine.updatedAt;
  if (!base) return theirs_later ? disk : mine;  // one id made on both sides
  Pack out = merge_fields(*base, disk, mine, theirs_later);
  out.skillIds = merge_set(base->skillIds, disk.skillIds, mine.skillIds);
  if (!(disk == *base) && !(mine == *base)) out.updatedAt = std::max(disk.updatedAt, mine.updatedAt);
  return out;
}

ThemeDef merge_theme(const ThemeDef* base, const ThemeDef& disk, const ThemeDef& mine) {
  return base ? merge_fields(*base, disk, mine, false) : mine;
}

// The theme and its accent name go together: the accent is the chosen theme's.
Appearance merge_appearance(const Appearance& base, const Appearance& disk, const Appearance& mine) {
  Appearance out = mine;
  const auto choice = [](const Appearance& a) { return std::tie(a.theme, a.accent); };
  if (choice(mine) == choice(base)) {
    out.theme = disk.theme;
    out.accent = disk.accent;
  }
  out.density = pick(base.density, disk.density, mine.density);
  out.reduceMotion = pick(base.reduceMotion, disk.reduceMotion, mine.reduceMotion);
  out.customThemes = merge_keyed(base.customThemes, disk.customThemes, mine.customThemes, merge_theme);
  return out;
}

// The base as far as `disk` descends from it: a disk copy put back from a backup (or otherwise
// older than the base) did not remove what it lacks, nor change what it holds from its older
// self. Its records stand for the base's, and an id it lacks is no longer the base's: mine's
// copy of it counts as an addition.
Workspace base_of_restored(const Workspace& base, const Workspace& disk) {
  Workspace b = disk;
  b.mcpCalls = base.mcpCalls;
  auto keep_base_ids = [](auto& list, const auto& base_list) {
    std::unordered_set<std::string_view> ids;
    for (const auto& r : base_list) ids.insert(r.id);
    std::erase_if(list, [&](const auto& r) { return !ids.count(r.id); });
  };
  keep_base_ids(b.customPacks, base.customPacks);
  keep_base_ids(b.appearance.customThemes, base.appearance.customThemes);
  std::vector<Note> notes = disk.notes.get();
  keep_base_ids(notes, base.notes.get());
  b.notes = std::move(notes);
  std::erase_if(b.installed, [&](const Install& i) { return !is_installed(base.installed, i.skillId); });
  std::erase_if(b.mutedPresets, [&](const std::string& id) {
    return std::find(base.mutedPresets.begin(), base.mutedPresets.end(), id) == base.mutedPresets.end();
  });
  return b;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool restored_since(const Workspace& base, const Workspace& disk) {
  return disk.restoredAt > base.restoredAt || disk.revision < base.revision;
}

}  // namespace

MergeResult merge_workspaces(const Workspace& given_base, const Workspace& disk, const Workspace& mine) {
  MergeResult out{mine, false, {}, restored_since(given_base, disk)};
  std::optional<Workspace> restored_base;
  if (out.restored) restored_base = base_of_restored(given_base, disk);
  const Workspace& base = restored_base ? *restored_base : given_base;
  Workspace& m = out.merged;
  m.createdAt = std::min(given_base.createdAt, disk.createdAt);
  m.name = pick(base.name, disk.name, mine.name);
  m.mutedPresets = merge_set(base.mutedPresets, disk.mutedPresets, mine.mutedPresets);
  m.appearance = merge_appearance(base.appearance, disk.appearance, mine.appearance);
  m.restoredAt = std::max(disk.restoredAt, mine.restoredAt);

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

  m.customPacks = merge_keyed(base.customPacks, disk.customPacks, mine.customPacks, merge_pack);
  std::stable_sort(m.customPacks.begin(), m.customPacks.end(),
                   [](const Pack& a, const Pack& b) { return a.name < b.name; });

  const std::uint64_t own_calls = mine.mcpCalls > given_base.mcpCalls ? mine.mcpCalls - given_base.mcpCalls : 0;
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
