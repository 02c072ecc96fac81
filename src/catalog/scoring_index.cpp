/*
 * Answers which fields of a cell hold a token, and holds the hash tables that turn token texts
 * into dense ids. Field sets come from the catalogue's index when the cell belongs to it, and
 * otherwise from tokenising the cell on the spot; callers see the same masks through one type. The
 * tables probe linearly from the low bits of one shared hash, so that hash fixes the position of
 * every stored slot.
 */
#include "catalog/scoring_index.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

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
  // The last 0 to 7 bytes are padded with zeros. The length in the start value keeps "a" apart
  // from "a" followed by a zero byte.
  std::uint64_t w = 0;
  if (i < s.size()) std::memcpy(&w, s.data() + i, s.size() - i);
  h = (h ^ w) * 0x100000001b3ull;
  h ^= h >> 32;
  // Tables take the start position from the low bits and the tag from the high 32, so both halves
  // need thorough mixing.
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
  // The probe ends because intern keeps the table at most half full, so an empty slot is always
  // reached. Wrapping with the mask needs a size that is a power of two.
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
  // Texts are copied into chunks that never move, so the views in texts_ stay valid as more are
  // added. A text that does not fit abandons the rest of the current chunk; one above 65536 bytes
  // gets a chunk of its own size.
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
  // Storing id + 1 keeps 0 free to mean an empty slot, even for id 0.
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
    // A slot keeps only the high half of the hash, while positions use the low bits, so the hash
    // is computed again from the text. The slot value itself does not depend on the table size and
    // moves unchanged.
    const std::uint64_t h = TextHash{}(texts_[static_cast<std::uint32_t>(slot) - 1]);
    std::size_t i = h & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::vector<std::uint64_t> make_slots(std::size_t count, const std::vector<std::string_view>& texts) {
  // Ten texts need at least 20 slots and get 32; eight fit in 16. The half left empty is what ends
  // a probe for an absent text.
  std::size_t size = 16;
  while (size < count * 2) size *= 2;
  std::vector<std::uint64_t> slots(size, 0);
  const std::size_t mask = size - 1;
  for (std::size_t id = 0; id < count; ++id) {
    const std::uint64_t h = TextHash{}(texts[id]);
    std::size_t i = h & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = ((h >> 32) << 32) | (id + 1);
  }
  return slots;
}

std::uint8_t ScoringIndex::mask(std::uint32_t cell, std::uint32_t term) const {
  const auto first = cell_terms.begin() + cell_begin[cell];
  const auto last = cell_terms.begin() + cell_begin[cell + 1];
  // The binary search relies on each cell's terms being in ascending id order, and cell_masks runs
  // parallel to cell_terms.
  const auto it = std::lower_bound(first, last, term);
  if (it == last || *it != term) return 0;
  return cell_masks[static_cast<std::size_t>(it - cell_terms.begin())];
}

std::span<const std::uint32_t> ScoringIndex::category_order(std::string_view category) const {
  for (const CategoryRow& row : categories) {
    if (std::string_view(arena + row.category.off, row.category.len) == category) {
      return category_cells.subspan(row.begin, row.count);
    }
  }
  return {};
}

namespace {

// The texts of field f of a cell (a list field gives each of its entries).
template <class Fn>
void for_each_field_text(const Cell& cell, Fn&& fn) {
  // These numbers become mask bits and must follow the order of kScoredFields, or matches would
  // get another field's weight and label.
  fn(0, std::string_view(cell.name));
  for (const auto& t : cell.tags) fn(1, std::string_view(t));
  for (const auto& t : cell.capabilities) fn(2, std::string_view(t));
  fn(3, std::string_view(cell.tagline));
  fn(4, std::string_view(cell.description));
}

}  // namespace

std::uint8_t CellFieldSets::mask(std::string_view token) const {
  if (index_) {
    const std::uint32_t term = index_->find_term(token);
    return term == kNoTerm ? 0 : index_->mask(cell_, term);
  }
  for (const auto& [t, m] : own_) {
    if (t == token) return m;
  }
  return 0;
}

CellFieldSets field_sets(const CellCatalogue& catalogue, const Cell& cell) {
  CellFieldSets out;
  // The result keeps a plain pointer into the catalogue's index, so the catalogue must outlive it.
  if (const auto at = catalogue.cells.position_of(cell); at && catalogue.scoring) {
    out.index_ = catalogue.scoring.get();
    out.cell_ = static_cast<std::uint32_t>(*at);
    return out;
  }
  for_each_field_text(cell, [&](int field, std::string_view text) {
    const std::string lowered = unicode::to_lower(text);
    for_each_token(lowered, [&](std::string_view tok) {
      for (auto& [t, m] : out.own_) {
        if (t == tok) {
          // A token found in both name and tagline ends with bits 0 and 3 set, mask 9. The return
          // leaves only this token's callback.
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
