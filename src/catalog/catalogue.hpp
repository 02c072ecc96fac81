#pragma once
// The in-memory catalogue, built once per process and only read afterwards.
//
// The program's catalogue comes from the image that the build made out of the three documents
// (base, presets, imported): it is read in place, so building it costs no parse and no copy of
// its texts. `build_catalogue_from` makes the same image from document texts at run time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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
namespace catalog_image {
struct CellRow;
struct TextRef;
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};

template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// The catalogue's cells in load order. Cells are laid out from the image in blocks as they are
// first reached, so a start that reads a handful of cells pays for a handful; a reference to a
// cell stays valid as long as the catalogue (and every copy of it) does. Safe to read from any
// number of threads.
class CellList {
 public:
  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Cell;
    using difference_type = std::ptrdiff_t;
    using pointer = const Cell*;
    using reference = const Cell&;

    iterator() = default;
    iterator(const CellList* list, std::size_t at) : list_(list), at_(at) {}
    reference operator*() const { return (*list_)[at_]; }
    pointer operator->() const { return &(*list_)[at_]; }
    reference operator[](difference_type n) const { return (*list_)[at_ + n]; }
    iterator& operator++() { ++at_; return *this; }
    iterator operator++(int) { auto old = *this; ++at_; return old; }
    iterator& operator--() { --at_; return *this; }
    iterator operator--(int) { auto old = *this; --at_; return old; }
    iterator& operator+=(difference_type n) { at_ += n; return *this; }
    iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const iterator& a, const iterator& b) { return a.at_ <=> b.at_; }

   private:
    const CellList* list_ = nullptr;
    std::size_t at_ = 0;
  };
  using const_iterator = iterator;
  using value_type = Cell;
  using size_type = std::size_t;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Cell& operator[](std::size_t i) const;
  const Cell& at(std::size_t i) const;  // throws std::out_of_range past the end, as a vector does
  const Cell& front() const { return (*this)[0]; }
  const Cell& back() const { return (*this)[size_ - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size_); }
  // The position of a cell of this list, or none for any other cell.
  std::optional<std::size_t> position_of(const Cell& cell) const;
  // A cell's name and category, read where the image holds them: a screen that lists many
  // cells' names, or counts every cell's category, lays out none of them.
  std::string_view name(std::size_t i) const;
  std::string_view category(std::size_t i) const;

  struct Store;

 private:
  friend struct CatalogueOpener;
  std::shared_ptr<Store> store_;
  std::size_t size_ = 0;
};

// Cell id -> position in `cells`: exact bytes, case included.
class CellIndex {
 public:
  std::size_t size() const { return size_; }
  std::optional<std::size_t> find(std::string_view id) const;
  std::size_t count(std::string_view id) const { return find(id) ? 1 : 0; }

 private:
  friend struct CatalogueOpener;
  std::span<const std::uint64_t> slots_;
  const catalog_image::CellRow* rows_ = nullptr;
  const char* arena_ = nullptr;
  std::size_t size_ = 0;
};

// Token -> number of cells whose token set holds it; a token in no cell has no entry.
class DocFreqTable {
 public:
  std::size_t size() const { return size_; }
  // The count, 0 for a token without an entry.
  std::uint32_t get(std::string_view token) const;
  std::size_t count(std::string_view token) const { return get(token) ? 1 : 0; }
  // The count of a token that has an entry; throws std::out_of_range otherwise, as a map would.
  std::uint32_t at(std::string_view token) const;

 private:
  friend struct CatalogueOpener;
  const catalog_detail::ScoringIndex* index_ = nullptr;
  std::size_t size_ = 0;
};

struct CellCatalogue {
  CellList cells;                 // load order; the first cell of each id
  std::vector<Family> families;   // the base document's, in document order
  std::vector<Pack> packs;        // base then presets; not de-duplicated
  std::vector<std::string> presets;  // base then presets; neither de-duplicated nor looked up
  CellIndex index;                // cell id -> position in `cells`
  DocFreqTable docFreq;           // token -> number of cells whose token set holds it

  // Each cell's fields in the form scoring compares, prepared when the image was made, so that
  // a ranking only visits the cells that hold a token of the task.
  std::shared_ptr<const catalog_detail::ScoringIndex> scoring;
  // Every code point above ASCII in the catalogue's texts (ids, links and scoring forms among
  // them), ascending.
  std::span<const std::uint32_t> code_points;
  // What the views above point into: the image (when the catalogue owns it).
  std::shared_ptr<const void> storage;
};

// The build over the given document texts; a fault that would stop the program comes back as
// its message ("catalogue layer is invalid: …", "cell shape: …", "families shape: …").
Result<CellCatalogue> build_catalogue_from(std::string_view base, std::string_view presets,
                                           std::string_view imported);

// The catalogue compiled into the program. A faulty image stops the program.
CellCatalogue build_catalogue();

// The catalogue over an image (as `make_catalogue_image` lays it out). `image` must stay valid and
// unchanged while the catalogue lives; `owner`, when given, is kept alive by the catalogue.
Result<CellCatalogue> open_catalogue_image(std::string_view image, std::shared_ptr<const void> owner = {});

// The cell with exactly this id, or null.
const Cell* find_cell(const CellCatalogue& catalogue, std::string_view id);

}  // namespace orv
