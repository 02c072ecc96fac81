#include "catalog/query_scorer.hpp"

#include <algorithm>
#include <memory>

namespace orv::catalog_detail {

namespace {

// Scratch buffers not in use on this thread; a scorer made while another is alive takes its own.
std::vector<std::unique_ptr<ScorerScratch>>& idle_scratch() {
  thread_local std::vector<std::unique_ptr<ScorerScratch>> idle;
  return idle;
}

}  // namespace

QueryScorer::QueryScorer(const CellCatalogue& catalogue, std::vector<std::string> tokens)
    : catalogue_(catalogue), index_(catalogue.scoring.get()), tokens_(std::move(tokens)) {
  auto& idle = idle_scratch();
  if (idle.empty()) {
    scratch_ = std::make_unique<ScorerScratch>();
  } else {
    scratch_ = std::move(idle.back());
    idle.pop_back();
  }
  for (const std::string& t : tokens_) {
    const std::uint32_t term = index_->find_term(t);
    token_term_.push_back(term);
    if (term != kNoTerm) {
      Step step{term, {}, true};
      const float s = salience(catalogue, t);
      for (std::size_t f = 0; f < kScoredFields.size(); ++f) step.add[f] = kScoredFields[f].weight * s;
      steps_.push_back(step);
    }
    for (std::string_view u : latent_terms(t)) {
      const std::uint32_t latent = index_->find_term(u);
      if (latent == kNoTerm) continue;  // no field of any cell holds it
      Step step{latent, {}, false};
      const float su = index_->salience[latent];
      for (std::size_t f = 0; f < kScoredFields.size(); ++f) step.add[f] = kScoredFields[f].weight * su * kLatentShare;
      steps_.push_back(step);
    }
  }
}

QueryScorer::~QueryScorer() {
  try {
    idle_scratch().push_back(std::move(scratch_));
  } catch (...) {
    // Out of memory for one pointer: the buffers are freed instead of kept.
  }
}

// The mask is looked up in the term's posting list, which `score` has just read, rather than in
// the cell's own term list: that would bring pages of the image into memory for every pick.
std::uint8_t QueryScorer::posting_mask(std::uint32_t term, std::uint32_t cell) const {
  const auto first = index_->postings.begin() + index_->term_begin[term];
  const auto last = index_->postings.begin() + index_->term_begin[term + 1];
  const auto at = std::lower_bound(first, last, cell, [](const PostingRow& p, std::uint32_t c) { return p.cell() < c; });
  return at != last && at->cell() == cell ? at->mask() : 0;
}

ScoredCell QueryScorer::scored_cell(const Hit& hit) const {
  const Cell& cell = catalogue_.cells[hit.cell];
  ScoredCell out{cell.id, cell.name, {}, hit.score, hit.identity};
  for (std::size_t j = 0; j < tokens_.size(); ++j) {
    if (token_term_[j] == kNoTerm) continue;
    const std::uint8_t mask = posting_mask(token_term_[j], hit.cell);
    for (std::size_t f = 0; f < kScoredFields.size(); ++f) {
      if (mask & (1u << f)) out.reasons.push_back(match_reason(kScoredFields[f].label, tokens_[j]));
    }
  }
  return out;
}

}  // namespace orv::catalog_detail
