#pragma once
// Scores a task against the cells that can answer it: only a cell that holds a task token or one
// of its latent terms scores above 0, so the inverted index gives the candidates. Each candidate
// is scored with the same loop order and the same single-precision operations as `score_cell`,
// so the sums come out bit for bit the same.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/scoring.hpp"
#include "catalog/scoring_index.hpp"

namespace orv::catalog_detail {

struct Hit {
  std::uint32_t cell;
  std::uint32_t slot;  // row of the candidate's masks
  float score;
  bool identity;
};

class QueryScorer {
 public:
  QueryScorer(const CellCatalogue& catalogue, std::vector<std::string> tokens);

  bool empty() const { return tokens_.empty(); }

  // The candidates that `keep(cell)` accepts, scored; only scores above 0, in no set order.
  template <class Keep>
  std::vector<Hit> score(Keep&& keep);

  // The full result for one hit of the last `score` call.
  ScoredCell scored_cell(const Hit& hit) const;

  // Best first: higher score, then name bytes, then catalogue order.
  bool before(const Hit& a, const Hit& b) const {
    if (a.score != b.score) return a.score > b.score;
    return index_->name_rank[a.cell] < index_->name_rank[b.cell];
  }

 private:
  struct Latent {
    std::uint32_t column;
    float add[5];
  };
  struct TaskTerm {
    std::uint32_t column;  // kNoTerm: no cell holds it
    float add[5];
    std::uint32_t latent_begin, latent_end;
  };

  // Masks of one candidate per column: from the matrix for a narrow query, else looked up.
  struct RowMasks {
    const QueryScorer& q;
    std::uint32_t row;
    std::uint8_t operator[](std::uint32_t col) const {
      if (q.matrix_) return q.masks_[std::size_t{row} * q.columns_.size() + col];
      return q.index_->mask(q.row_cell_[row], q.columns_[col]);
    }
  };
  float score_row(std::uint32_t row, bool& identity) const;

  const CellCatalogue& catalogue_;
  const ScoringIndex* index_;
  std::vector<std::string> tokens_;
  std::vector<TaskTerm> task_;
  std::vector<Latent> latent_;
  std::vector<std::uint32_t> columns_;  // term id per mask column
  // Per request: the candidate row of every cell, and each row's masks, one byte per column.
  std::vector<std::uint32_t> row_of_;
  std::vector<std::uint32_t> row_cell_;
  std::vector<std::uint8_t> masks_;
  bool matrix_ = true;
};

// Above this many distinct terms a query looks masks up per cell instead of keeping a matrix.
inline constexpr std::size_t kMatrixColumns = 64;

inline constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;
inline constexpr std::uint32_t kRejected = 0xFFFFFFFEu;

template <class Keep>
std::vector<Hit> QueryScorer::score(Keep&& keep) {
  const std::size_t width = columns_.size();
  matrix_ = width <= kMatrixColumns;
  row_of_.assign(catalogue_.cells.size(), kNoRow);
  row_cell_.clear();
  masks_.clear();
  for (std::size_t col = 0; col < width; ++col) {
    const std::uint32_t term = columns_[col];
    for (std::uint32_t k = index_->term_begin[term]; k < index_->term_begin[term + 1]; ++k) {
      const PostingRow p = index_->postings[k];
      std::uint32_t& row = row_of_[p.cell()];
      if (row == kRejected) continue;
      if (row == kNoRow) {
        if (!keep(p.cell())) {
          row = kRejected;
          continue;
        }
        row = static_cast<std::uint32_t>(row_cell_.size());
        row_cell_.push_back(p.cell());
        if (matrix_) masks_.resize(masks_.size() + width, 0);
      }
      if (matrix_) masks_[std::size_t{row} * width + col] = p.mask();
    }
  }
  std::vector<Hit> hits;
  hits.reserve(row_cell_.size());
  for (std::uint32_t row = 0; row < row_cell_.size(); ++row) {
    bool identity = false;
    const float s = round_score(score_row(row, identity));
    if (s > 0.0f) hits.push_back(Hit{row_cell_[row], row, s, identity});
  }
  return hits;
}

}  // namespace orv::catalog_detail
