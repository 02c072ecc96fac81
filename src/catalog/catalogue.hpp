#pragma once
// The in-memory catalogue, built once per process from the three embedded documents (base,
// presets, imported) and only read afterwards.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/cell.hpp"
#include "core/result.hpp"
#include "store/records.hpp"

namespace orv {

namespace catalog_detail {
struct ScoringIndex;
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};

template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

struct CellCatalogue {
  std::vector<Cell> cells;        // load order; the first cell of each id
  std::vector<Family> families;   // the base document's, in document order
  std::vector<Pack> packs;        // base then presets; not de-duplicated
  std::vector<std::string> presets;  // base then presets; neither de-duplicated nor looked up
  TextMap<std::size_t> index;     // cell id -> position in `cells`
  TextMap<std::uint32_t> docFreq;  // token -> number of cells whose token set holds it

  // Each cell's fields in the form scoring compares, prepared at build so that a ranking only
  // visits the cells that hold a token of the task. Shared: the catalogue never changes.
  std::shared_ptr<const catalog_detail::ScoringIndex> scoring;
};

// The build over the given document texts; a fault that would stop the program comes back as
// its message ("catalogue layer is invalid: …", "cell shape: …", "families shape: …").
Result<CellCatalogue> build_catalogue_from(std::string_view base, std::string_view presets,
                                           std::string_view imported);

// The build over the embedded documents. A faulty document stops the program.
CellCatalogue build_catalogue();

// The cell with exactly this id, or null.
const Cell* find_cell(const CellCatalogue& catalogue, std::string_view id);

}  // namespace orv
