#include "catalog/query_scorer.hpp"

#include <algorithm>
#include <unordered_map>

namespace orv::catalog_detail {

QueryScorer::QueryScorer(const CellCatalogue& catalogue, std::vector<std::string> tokens)
    : catalogue_(catalogue), index_(catalogue.scoring.get()), tokens_(std::move(tokens)) {
  std::unordered_map<std::uint32_t, std::uint32_t> column_by_term;
  auto column_of = [&](std::uint32_t term) -> std::uint32_t {
    if (term == kNoTerm) return kNoTerm;
    auto [it, fresh] = column_by_term.emplace(term, static_cast<std::uint32_t>(columns_.size()));
    if (fresh) columns_.push_back(term);
    return it->second;
  };
  for (const std::string& t : tokens_) {
    TaskTerm tt{};
    tt.column = column_of(index_->find_term(t));
    const float s = salience(catalogue, t);
    for (std::size_t f = 0; f < kScoredFields.size(); ++f) tt.add[f] = kScoredFields[f].weight * s;
    tt.latent_begin = static_cast<std::uint32_t>(latent_.size());
    for (std::string_view u : latent_terms(t)) {
      const std::uint32_t term = index_->find_term(u);
      if (term == kNoTerm) continue;  // no field of any cell holds it
      Latent l{};
      l.column = column_of(term);
      const float su = index_->salience[term];
      for (std::size_t f = 0; f < kScoredFields.size(); ++f) l.add[f] = kScoredFields[f].weight * su * kLatentShare;
      latent_.push_back(l);
    }
    tt.latent_end = static_cast<std::uint32_t>(latent_.size());
    task_.push_back(tt);
  }
}

namespace {
constexpr unsigned identity_fields() {
  unsigned bits = 0;
  for (std::size_t f = 0; f < kScoredFields.size(); ++f) {
    if (kScoredFields[f].identity) bits |= 1u << f;
  }
  return bits;
}
}  // namespace

float QueryScorer::score_row(std::uint32_t row, bool& identity) const {
  const RowMasks m{*this, row};
  float score = 0.0f;
  for (const TaskTerm& t : task_) {
    if (t.column != kNoTerm) {
      const std::uint8_t mask = m[t.column];
      if (mask) {
        for (std::size_t f = 0; f < kScoredFields.size(); ++f) {
          if (mask & (1u << f)) score += t.add[f];
        }
        if (mask & identity_fields()) identity = true;
      }
    }
    for (std::uint32_t k = t.latent_begin; k < t.latent_end; ++k) {
      const std::uint8_t mask = m[latent_[k].column];
      if (!mask) continue;
      for (std::size_t f = 0; f < kScoredFields.size(); ++f) {
        if (mask & (1u << f)) score += latent_[k].add[f];
      }
    }
  }
  return score;
}

ScoredCell QueryScorer::scored_cell(const Hit& hit) const {
  const Cell& cell = catalogue_.cells[hit.cell];
  ScoredCell out{cell.id, cell.name, {}, hit.score, hit.identity};
  const RowMasks m{*this, hit.slot};
  for (std::size_t j = 0; j < task_.size(); ++j) {
    if (task_[j].column == kNoTerm) continue;
    const std::uint8_t mask = m[task_[j].column];
    for (std::size_t f = 0; f < kScoredFields.size(); ++f) {
      if (mask & (1u << f)) out.reasons.push_back(match_reason(kScoredFields[f].label, tokens_[j]));
    }
  }
  return out;
}

}  // namespace orv::catalog_detail
