#include "catalog/scoring_index.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "catalog/scoring.hpp"
#include "catalog/tokens.hpp"
#include "core/unicode.hpp"

namespace orv {

std::size_t TextHash::operator()(std::string_view s) const noexcept {
  // FNV-1a over 8-byte words: tokens and ids are short, and this is on the build's hot path.
  std::uint64_t h = 0xcbf29ce484222325ull ^ s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  std::uint64_t w = 0;
  std::memcpy(&w, s.data() + i, s.size() - i);
  h = (h ^ w) * 0x100000001b3ull;
  h ^= h >> 32;
  h *= 0x9e3779b97f4a7c15ull;
  return static_cast<std::size_t>(h ^ (h >> 31));
}

}  // namespace orv

namespace orv::catalog_detail {

namespace {
constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kInitialSlots = 1 << 17;
}  // namespace

TermTable::TermTable() : slots_(kInitialSlots, 0) { texts_.reserve(kInitialSlots / 2); }

std::uint32_t TermTable::find(std::string_view text) const {
  const std::uint64_t h = TextHash{}(text);
  const std::uint64_t tag = h >> 32;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) return kNoTerm;
    if ((slot >> 32) == tag) {
      const auto id = static_cast<std::uint32_t>(slot) - 1;
      if (texts_[id] == text) return id;
    }
  }
}

std::uint32_t TermTable::intern(std::string_view text) {
  const std::uint64_t h = TextHash{}(text);
  const std::uint64_t tag = h >> 32;
  std::size_t mask = slots_.size() - 1;
  std::size_t i = h & mask;
  for (;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) break;
    if ((slot >> 32) == tag) {
      const auto id = static_cast<std::uint32_t>(slot) - 1;
      if (texts_[id] == text) return id;
    }
  }
  if (text.size() > chunk_left_) {
    const std::size_t size = std::max(kChunk, text.size());
    chunks_.push_back(std::make_unique<char[]>(size));
    chunk_at_ = chunks_.back().get();
    chunk_left_ = size;
  }
  std::memcpy(chunk_at_, text.data(), text.size());
  const auto id = static_cast<std::uint32_t>(texts_.size());
  texts_.emplace_back(chunk_at_, text.size());
  chunk_at_ += text.size();
  chunk_left_ -= text.size();
  slots_[i] = (tag << 32) | (id + 1);
  if (texts_.size() * 2 > slots_.size()) grow();
  return id;
}

void TermTable::grow() {
  std::vector<std::uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint64_t slot : old) {
    if (slot == 0) continue;
    const std::uint64_t h = TextHash{}(texts_[static_cast<std::uint32_t>(slot) - 1]);
    std::size_t i = h & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::uint8_t ScoringIndex::mask(std::uint32_t cell, std::uint32_t term) const {
  const auto first = cell_terms.begin() + cell_begin[cell];
  const auto last = cell_terms.begin() + cell_begin[cell + 1];
  const auto it = std::lower_bound(first, last, term);
  if (it == last || *it != term) return 0;
  return cell_masks[static_cast<std::size_t>(it - cell_terms.begin())];
}

namespace {

// The texts of field f of a cell (a list field gives each of its entries).
template <class Fn>
void for_each_field_text(const Cell& cell, Fn&& fn) {
  fn(0, std::string_view(cell.name));
  for (const auto& t : cell.tags) fn(1, std::string_view(t));
  for (const auto& t : cell.capabilities) fn(2, std::string_view(t));
  fn(3, std::string_view(cell.tagline));
  fn(4, std::string_view(cell.description));
}

}  // namespace

void prepare_scoring(CellCatalogue& catalogue) {
  auto index = std::make_shared<ScoringIndex>();
  const std::size_t n = catalogue.cells.size();
  TermTable& terms = index->terms;
  std::vector<std::uint32_t> doc_freq;  // per term
  doc_freq.reserve(1 << 16);

  index->cell_begin.reserve(n + 1);
  index->cell_begin.push_back(0);
  index->cell_terms.reserve(n * 64);
  index->cell_masks.reserve(n * 64);

  // The cell's distinct terms with their masks, found through a per-term stamp of the last
  // cell that held it.
  std::vector<std::uint32_t> stamp, slot;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> own;
  std::vector<std::uint32_t> raw;  // the cell's token set as counted for docFreq, when not ASCII
  std::string lowered;
  for (std::uint32_t c = 0; c < n; ++c) {
    own.clear();
    raw.clear();
    bool wide = false;
    auto add = [&](std::uint32_t term, std::uint8_t bit) {
      if (term >= stamp.size()) {
        stamp.resize(std::max<std::size_t>(term + 1, stamp.size() * 2), kNoTerm);
        slot.resize(stamp.size());
      }
      if (stamp[term] != c) {
        stamp[term] = c;
        slot[term] = static_cast<std::uint32_t>(own.size());
        own.emplace_back(term, bit);
      } else {
        own[slot[term]].second |= bit;
      }
    };
    for_each_field_text(catalogue.cells[c], [&](int field, std::string_view text) {
      const auto bit = static_cast<std::uint8_t>(1u << field);
      if (is_ascii_text(text)) {
        // Lower-casing an ASCII text first changes nothing the tokeniser would not do itself,
        // so one pass gives both the counted form and the scoring form.
        for_each_token(text, [&](std::string_view tok) { add(terms.intern(tok), bit); });
        return;
      }
      wide = true;
      for_each_token(text, [&](std::string_view tok) { raw.push_back(terms.intern(tok)); });
      lowered = unicode::to_lower(text);
      for_each_token(lowered, [&](std::string_view tok) { add(terms.intern(tok), bit); });
    });
    if (wide) {
      // ASCII texts count through their scoring tokens; the others were counted raw above.
      for_each_field_text(catalogue.cells[c], [&](int, std::string_view text) {
        if (!is_ascii_text(text)) return;
        for_each_token(text, [&](std::string_view tok) { raw.push_back(terms.find(tok)); });
      });
    }
    std::sort(own.begin(), own.end());
    for (const auto& [term, mask] : own) {
      index->cell_terms.push_back(term);
      index->cell_masks.push_back(mask);
    }
    index->cell_begin.push_back(static_cast<std::uint32_t>(index->cell_terms.size()));
    if (doc_freq.size() < terms.size()) doc_freq.resize(std::max(terms.size(), doc_freq.size() * 2), 0);
    if (!wide) {
      for (const auto& [term, mask] : own) ++doc_freq[term];
    } else {
      std::sort(raw.begin(), raw.end());
      raw.erase(std::unique(raw.begin(), raw.end()), raw.end());
      for (std::uint32_t t : raw) ++doc_freq[t];
    }
  }
  const std::size_t term_count = terms.size();
  doc_freq.resize(term_count, 0);

  catalogue.docFreq.clear();
  catalogue.docFreq.reserve(229376);
  index->salience.resize(term_count);
  for (std::uint32_t t = 0; t < term_count; ++t) {
    if (doc_freq[t] > 0) catalogue.docFreq.emplace(std::string(terms.text(t)), doc_freq[t]);
    index->salience[t] = salience_for(doc_freq[t], n);
  }

  // Inverted index by counting sort: postings of each term come out in catalogue order.
  index->term_begin.assign(term_count + 1, 0);
  for (std::uint32_t t : index->cell_terms) ++index->term_begin[t + 1];
  std::partial_sum(index->term_begin.begin(), index->term_begin.end(), index->term_begin.begin());
  index->postings.resize(index->cell_terms.size());
  std::vector<std::uint32_t> fill(index->term_begin.begin(), index->term_begin.end() - 1);
  for (std::uint32_t c = 0; c < n; ++c) {
    for (std::size_t k = index->cell_begin[c]; k < index->cell_begin[c + 1]; ++k) {
      index->postings[fill[index->cell_terms[k]]++] = Posting{c, index->cell_masks[k]};
    }
  }

  index->name_order.resize(n);
  std::iota(index->name_order.begin(), index->name_order.end(), 0u);
  const auto& cells = catalogue.cells;
  std::sort(index->name_order.begin(), index->name_order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = cells[a].name.compare(cells[b].name);
    return c != 0 ? c < 0 : a < b;
  });
  index->name_rank.resize(n);
  for (std::uint32_t r = 0; r < n; ++r) index->name_rank[index->name_order[r]] = r;
  for (std::uint32_t c : index->name_order) index->category_order[cells[c].category].push_back(c);

  catalogue.scoring = std::move(index);
}

std::uint8_t CellFieldSets::mask(std::string_view token) const {
  if (index_) {
    const std::uint32_t term = index_->terms.find(token);
    return term == kNoTerm ? 0 : index_->mask(cell_, term);
  }
  for (const auto& [t, m] : own_) {
    if (t == token) return m;
  }
  return 0;
}

CellFieldSets field_sets(const CellCatalogue& catalogue, const Cell& cell) {
  CellFieldSets out;
  const auto& cells = catalogue.cells;
  if (catalogue.scoring && !cells.empty() && &cell >= cells.data() && &cell < cells.data() + cells.size()) {
    out.index_ = catalogue.scoring.get();
    out.cell_ = static_cast<std::uint32_t>(&cell - cells.data());
    return out;
  }
  for_each_field_text(cell, [&](int field, std::string_view text) {
    const std::string lowered = unicode::to_lower(text);
    for_each_token(lowered, [&](std::string_view tok) {
      for (auto& [t, m] : out.own_) {
        if (t == tok) {
          m |= static_cast<std::uint8_t>(1u << field);
          return;
        }
      }
      out.own_.emplace_back(std::string(tok), static_cast<std::uint8_t>(1u << field));
    });
  });
  return out;
}

}  // namespace orv::catalog_detail
