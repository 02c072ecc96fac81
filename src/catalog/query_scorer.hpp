#pragma once
// Scores a task against the cells that can answer it: only a cell that holds a task token or one
// of its latent terms scores above 0, so the inverted index gives the candidates. The posting
// lists are walked in the order in which `score_cell` adds a cell's terms (each task token, then
// its latent terms), and each posting adds its fields in field order, so every candidate's sum
// takes the same single-precision operations in the same order and comes out bit for bit the same.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "catalog/scoring.hpp"
#include "catalog/scoring_index.hpp"

namespace orv::catalog_detail {

struct Hit {
  std::uint32_t cell;
  float score;
  bool identity;
};

// What one request needs per cell of the catalogue. Kept for the next request on the same thread:
// a broad task makes most of the catalogue candidates, and taking these buffers fresh each time
// cost more in new pages than the scoring itself.
struct ScorerScratch {
  std::vector<std::uint8_t> state;  // per cell: kUnseen, kKept, kKeptIdentity or kRejected
  std::vector<float> sum;           // per cell, valid once kept
  std::vector<Hit> hits;
};

class QueryScorer {
 public:
  QueryScorer(const CellCatalogue& catalogue, std::vector<std::string> tokens);
  ~QueryScorer();
  QueryScorer(const QueryScorer&) = delete;
  QueryScorer& operator=(const QueryScorer&) = delete;

  bool empty() const { return tokens_.empty(); }

  // The candidates that `keep(cell)` accepts, scored; only scores above 0, in no set order. The
  // hits live in this scorer's buffers until its next `score` call or its end.
  template <class Keep>
  std::span<Hit> score(Keep&& keep);

  // The full result for one hit.
  ScoredCell scored_cell(const Hit& hit) const;

  // Best first: higher score, then name bytes, then catalogue order. A total order: every sort
  // of the hits gives one answer, whatever order they came in.
  bool before(const Hit& a, const Hit& b) const {
    if (a.score != b.score) return a.score > b.score;
    return index_->name_rank[a.cell] < index_->name_rank[b.cell];
  }

 private:
  // One walk over a term's posting list: a task token's own matches, or one of its latent terms.
  struct Step {
    std::uint32_t term;
    float add[5];
    bool literal;
  };

  std::uint8_t posting_mask(std::uint32_t term, std::uint32_t cell) const;

  const CellCatalogue& catalogue_;
  const ScoringIndex* index_;
  std::vector<std::string> tokens_;
  std::vector<std::uint32_t> token_term_;  // per token; kNoTerm when no cell holds it
  std::vector<Step> steps_;
  std::unique_ptr<ScorerScratch> scratch_;
};

inline constexpr std::uint8_t kUnseen = 0;
inline constexpr std::uint8_t kKept = 1;
inline constexpr std::uint8_t kKeptIdentity = 2;
inline constexpr std::uint8_t kRejected = 3;

constexpr unsigned identity_fields() {
  unsigned bits = 0;
  for (std::size_t f = 0; f < kScoredFields.size(); ++f) {
    if (kScoredFields[f].identity) bits |= 1u << f;
  }
  return bits;
}

template <class Keep>
std::span<Hit> QueryScorer::score(Keep&& keep) {
  std::vector<std::uint8_t>& state = scratch_->state;
  std::vector<float>& sum = scratch_->sum;
  std::vector<Hit>& hits = scratch_->hits;
  const std::size_t cells = catalogue_.cells.size();
  state.assign(cells, kUnseen);
  if (sum.size() < cells) sum.resize(cells);
  hits.clear();
  if (hits.capacity() < cells) hits.reserve(cells);  // once per thread, not in steps on a broad task
  for (const Step& step : steps_) {
    for (std::uint32_t k = index_->term_begin[step.term]; k < index_->term_begin[step.term + 1]; ++k) {
      const PostingRow p = index_->postings[k];
      const std::uint32_t cell = p.cell();
      std::uint8_t& st = state[cell];
      if (st == kRejected) continue;
      if (st == kUnseen) {
        if (!keep(cell)) {
          st = kRejected;
          continue;
        }
        st = kKept;
        sum[cell] = 0.0f;
        hits.push_back(Hit{cell, 0.0f, false});
      }
      const std::uint8_t mask = p.mask();
      float s = sum[cell];
      for (std::size_t f = 0; f < kScoredFields.size(); ++f) {
        if (mask & (1u << f)) s += step.add[f];
      }
      sum[cell] = s;
      if (step.literal && (mask & identity_fields())) st = kKeptIdentity;
    }
  }
  std::size_t n = 0;
  for (const Hit& h : hits) {
    const float s = round_score(sum[h.cell]);
    if (s > 0.0f) hits[n++] = Hit{h.cell, s, state[h.cell] == kKeptIdentity};
  }
  hits.resize(n);
  return hits;
}

}  // namespace orv::catalog_detail
