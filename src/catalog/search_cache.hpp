#pragma once
// The first page of a catalogue search, kept while nothing it depends on changes. A window asks
// for the same page many times a second while idle; the search itself walks every cell.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "core/json_write.hpp"
#include "store/records.hpp"

namespace orv {

// Keyed by the catalogue, the query, the family key (empty: all), the active-only switch, the
// limit and the workspace's installed and muted ids, compared in full: a merging save can change
// those lists without the caller knowing.
class SearchPageCache {
 public:
  // The page `search_cells` gives for these arguments at offset 0.
  const json::Value& page(const CellCatalogue& catalogue, std::string_view query, std::string_view family,
                          bool active_only, const Workspace& workspace, std::uint64_t limit);

  // Which page `page` returned last: a number no other page of any cache in the process had
  // (0: none yet).
  std::uint64_t version() const { return version_; }

  bool enabled = true;
  std::uint64_t searches = 0;  // searches actually run

 private:
  bool matches(const CellCatalogue& catalogue, std::string_view query, std::string_view family, bool active_only,
               const Workspace& workspace, std::uint64_t limit) const;

  bool filled_ = false;
  std::uint64_t version_ = 0;
  const CellCatalogue* catalogue_ = nullptr;
  std::string query_;
  std::string family_;
  bool active_only_ = false;
  std::uint64_t limit_ = 0;
  std::vector<std::string> installed_;
  std::vector<std::string> muted_;
  json::Value page_;
};

}  // namespace orv
