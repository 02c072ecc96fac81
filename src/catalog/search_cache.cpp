/*
 * Runs the first-page search only when its inputs differ from those of the stored page, and
 * otherwise returns that page again. One page is kept at a time, so a miss replaces both the page
 * and its key, and changes what an earlier returned reference shows.
 */
#include "catalog/search_cache.hpp"

#include <atomic>
#include <optional>

#include "catalog/ranking.hpp"

namespace orv {

bool SearchPageCache::matches(const CellCatalogue& catalogue, std::string_view query, std::string_view family,
                              bool active_only, const Workspace& workspace, std::uint64_t limit) const {
  if (!filled_ || catalogue_ != &catalogue || query_ != query || family_ != family || active_only_ != active_only ||
      limit_ != limit)
    return false;
  // The equal sizes make the indexing below valid. Order counts: the same ids in another order are
  // a miss.
  if (installed_.size() != workspace.installed.size() || muted_ != workspace.mutedPresets) return false;
  for (std::size_t k = 0; k < installed_.size(); ++k) {
    if (installed_[k] != workspace.installed[k].skillId) return false;
  }
  return true;
}

const json::Value& SearchPageCache::page(const CellCatalogue& catalogue, std::string_view query,
                                         std::string_view family, bool active_only, const Workspace& workspace,
                                         std::uint64_t limit) {
  if (enabled && matches(catalogue, query, family, active_only, workspace, limit)) return page_;
  std::optional<std::string_view> key;
  if (!family.empty()) key = family;
  page_ = search_cells(catalogue, query, key, active_only, workspace, limit, 0);
  ++searches;
  static std::atomic<std::uint64_t> pages{0};
  // The counter is raised before it is read, so the first page gets 1 and 0 stays free for "none
  // yet".
  version_ = ++pages;
  filled_ = true;
  catalogue_ = &catalogue;
  query_.assign(query);
  family_.assign(family);
  active_only_ = active_only;
  limit_ = limit;
  installed_.clear();
  for (const Install& i : workspace.installed) installed_.push_back(i.skillId);
  muted_ = workspace.mutedPresets;
  return page_;
}

}  // namespace orv
