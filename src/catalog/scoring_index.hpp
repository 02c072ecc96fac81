#pragma once
// What the catalogue image holds for scoring: every token of the cells in one table, each cell's
// field sets as sorted (token, field mask) pairs, the inverted index from a token to the cells
// that hold it, the salience of every token, and the name order of the cells.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "catalog/image_format.hpp"

namespace orv::catalog_detail {

inline constexpr std::uint32_t kNoTerm = 0xFFFFFFFFu;

// The probe of an open-addressing table of (hash high bits << 32) | (id + 1) slots, shared by
// the image maker and the readers so that both agree on every position.
template <class TextOf>
std::uint32_t find_in_slots(std::span<const std::uint64_t> slots, std::string_view text, TextOf&& text_of) {
  if (slots.empty()) return kNoTerm;
  const std::uint64_t h = TextHash{}(text);
  const std::uint64_t tag = h >> 32;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots[i];
    if (slot == 0) return kNoTerm;
    if ((slot >> 32) == tag) {
      const auto id = static_cast<std::uint32_t>(slot) - 1;
      if (text_of(id) == text) return id;
    }
  }
}

// Slots for `count` texts, at most half full.
std::vector<std::uint64_t> make_slots(std::size_t count, const std::vector<std::string_view>& texts);

// Interned token texts with dense ids, as the image maker collects them.
class TermTable {
 public:
  TermTable();
  std::uint32_t intern(std::string_view text);
  std::uint32_t find(std::string_view text) const;  // kNoTerm when absent
  std::string_view text(std::uint32_t id) const { return texts_[id]; }
  std::size_t size() const { return texts_.size(); }
  const std::vector<std::uint64_t>& slots() const { return slots_; }

 private:
  void grow();
  std::vector<std::uint64_t> slots_;
  std::vector<std::string_view> texts_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t chunk_left_ = 0;
  char* chunk_at_ = nullptr;
};

using catalog_image::CategoryRow;
using catalog_image::PostingRow;
using catalog_image::TextRef;

// Read in place from the image.
struct ScoringIndex {
  const char* arena = nullptr;
  std::span<const std::uint64_t> term_slots;
  std::span<const TextRef> terms;
  std::span<const std::uint32_t> doc_freq;  // per term
  std::span<const float> salience;          // per term
  // Per cell, its terms in ascending id order with their field masks.
  std::span<const std::uint32_t> cell_begin;  // cells + 1 offsets
  std::span<const std::uint32_t> cell_terms;
  std::span<const std::uint8_t> cell_masks;
  // Per term, the cells that hold it, in catalogue order.
  std::span<const std::uint32_t> term_begin;  // terms + 1 offsets
  std::span<const PostingRow> postings;
  // Cell positions by name bytes, then position; and each cell's place in that order.
  std::span<const std::uint32_t> name_order;
  std::span<const std::uint32_t> name_rank;
  std::span<const CategoryRow> categories;
  std::span<const std::uint32_t> category_cells;

  std::size_t term_count() const { return terms.size(); }
  std::string_view term_text(std::uint32_t term) const { return {arena + terms[term].off, terms[term].len}; }
  std::uint32_t find_term(std::string_view text) const {
    return find_in_slots(term_slots, text, [&](std::uint32_t id) { return term_text(id); });
  }
  std::uint8_t mask(std::uint32_t cell, std::uint32_t term) const;
  // The cells of one category text in name order; empty for a text that no cell has.
  std::span<const std::uint32_t> category_order(std::string_view category) const;
};

// The five field sets of one cell, as masks per token.
class CellFieldSets {
 public:
  std::uint8_t mask(std::string_view token) const;

 private:
  friend CellFieldSets field_sets(const CellCatalogue&, const Cell&);
  const ScoringIndex* index_ = nullptr;
  std::uint32_t cell_ = 0;
  // For a cell that is not one of the catalogue's.
  std::vector<std::pair<std::string, std::uint8_t>> own_;
};

CellFieldSets field_sets(const CellCatalogue& catalogue, const Cell& cell);

}  // namespace orv::catalog_detail
