#pragma once
// What the catalogue build prepares for scoring: every token of the cells in one table, each
// cell's field sets as sorted (token, field mask) pairs, the inverted index from a token to the
// cells that hold it, the salience of every token, and the name order of the cells.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"

namespace orv::catalog_detail {

inline constexpr std::uint32_t kNoTerm = 0xFFFFFFFFu;

// Interned token texts with dense ids, in an open-addressing table.
class TermTable {
 public:
  TermTable();
  std::uint32_t intern(std::string_view text);
  std::uint32_t find(std::string_view text) const;  // kNoTerm when absent
  std::string_view text(std::uint32_t id) const { return texts_[id]; }
  std::size_t size() const { return texts_.size(); }

 private:
  void grow();
  std::vector<std::uint64_t> slots_;  // (hash high bits << 32) | (id + 1); 0 = empty
  std::vector<std::string_view> texts_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t chunk_left_ = 0;
  char* chunk_at_ = nullptr;
};

struct Posting {
  std::uint32_t cell;
  std::uint8_t mask;  // bit f: field f of kScoredFields holds the token
};

struct ScoringIndex {
  TermTable terms;
  std::vector<float> salience;  // per term
  // Per cell, its terms in ascending id order with their field masks.
  std::vector<std::uint32_t> cell_begin;  // cells + 1 offsets
  std::vector<std::uint32_t> cell_terms;
  std::vector<std::uint8_t> cell_masks;
  // Per term, the cells that hold it, in catalogue order.
  std::vector<std::uint32_t> term_begin;  // terms + 1 offsets
  std::vector<Posting> postings;
  // Cell positions by name bytes, then position; and each cell's place in that order.
  std::vector<std::uint32_t> name_order;
  std::vector<std::uint32_t> name_rank;
  // Per category text, its cells in name order.
  TextMap<std::vector<std::uint32_t>> category_order;

  std::uint8_t mask(std::uint32_t cell, std::uint32_t term) const;
};

// Fills the scoring index and `docFreq` of a catalogue whose cells are read.
void prepare_scoring(CellCatalogue& catalogue);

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
