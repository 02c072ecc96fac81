/*
 * Turns a catalogue image, one block of bytes, into a CellCatalogue whose cells and indexes are
 * read from that block. open_catalogue_image first runs CatalogueOpener::check, which copies the
 * header and tests the section table, and then open, which builds spans from that table without
 * testing it again. Families, packs and presets are converted at once, while CellList::Store lays
 * out cells in blocks when operator[] or at first reaches them. Lookups by id or token go straight
 * to the image, so its bytes must outlive the catalogue.
 */
#include "catalog/catalogue.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include <fmt/format.h>

#include "catalog/image_format.hpp"
#include "catalog/scoring_index.hpp"

namespace orv {

namespace img = catalog_image;

std::optional<std::size_t> CellIndex::find(std::string_view id) const {
  // The lambda turns a row position into that row's id text inside the image, so a lookup lays out
  // no cell.
  const std::uint32_t at = catalog_detail::find_in_slots(slots_, id, [&](std::uint32_t pos) {
    return std::string_view(arena_ + rows_[pos].id.off, rows_[pos].id.len);
  });
  if (at == catalog_detail::kNoTerm) return std::nullopt;
  return at;
}

std::uint32_t DocFreqTable::get(std::string_view token) const {
  // A table that was never opened has no index and counts 0 for every token.
  if (!index_) return 0;
  const std::uint32_t term = index_->find_term(token);
  return term == catalog_detail::kNoTerm ? 0 : index_->doc_freq[term];
}

std::uint32_t DocFreqTable::at(std::string_view token) const {
  const std::uint32_t n = get(token);
  // get answers 0 for an unknown token, so a zero count is treated as no entry.
  if (n == 0) throw std::out_of_range("no such token");
  return n;
}

// The cells and their list texts, laid out block by block from the image rows. The memory is
// taken up front but untouched, so blocks never reached cost nothing.
struct CellList::Store {
  // Cells per block: position 35 falls in block 2, which covers positions 32 to 47.
  static constexpr std::size_t kBlock = 16;

  // The block count is rounded up, so 40 rows make 3 blocks, the last with 8 cells. Cells and
  // texts start as raw memory with no object in it until fill constructs them. ready is sized from
  // the member blocks, which must therefore stay declared before it.
  Store(std::span<const img::CellRow> rows, std::span<const img::TextRef> lists, const char* arena,
        std::shared_ptr<const void> owner)
      : owner(std::move(owner)), rows(rows), lists(lists), arena(arena), blocks((rows.size() + kBlock - 1) / kBlock),
        cells(static_cast<Cell*>(::operator new(std::max<std::size_t>(1, rows.size()) * sizeof(Cell)))),
        texts(static_cast<Text*>(::operator new(std::max<std::size_t>(1, lists.size()) * sizeof(Text)))),
        ready(new std::atomic<bool>[std::max<std::size_t>(1, blocks)]) {
    // Relaxed is enough here because no other thread can see the store yet.
    for (std::size_t b = 0; b < blocks; ++b) ready[b].store(false, std::memory_order_relaxed);
  }
  ~Store() {
    // Cells and texts only view the image: nothing to destroy but the memory.
    ::operator delete(cells);
    ::operator delete(texts);
  }
  // A copy would free the same two allocations a second time.
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The caller must keep i below the row count. The acquire load pairs with the release store that
  // ends fill: a thread that reads true also sees the finished cells, and takes no lock.
  const Cell& get(std::size_t i) {
    const std::size_t b = i / kBlock;
    if (!ready[b].load(std::memory_order_acquire)) fill(b);
    return cells[i];
  }

  void fill(std::size_t b) {
    std::lock_guard<std::mutex> lock(mutex);
    // Another thread may have filled the block while this one waited for the mutex. Constructing
    // its cells again would overwrite objects that readers already hold references to.
    if (ready[b].load(std::memory_order_relaxed)) return;
    auto text = [this](img::TextRef r) { return Text(std::string_view(arena + r.off, r.len)); };
    // Texts take the same positions in texts as their refs have in lists, so a row with begin 10
    // and count 3 fills texts[10] to texts[12], and the returned list views exactly those.
    auto list = [&](std::uint32_t begin, std::uint32_t count) {
      for (std::uint32_t k = begin; k < begin + count; ++k) ::new (&texts[k]) Text(text(lists[k]));
      return TextList(std::span<const Text>(texts + begin, count));
    };
    // The last block may be short: with 40 rows, block 2 ends at 40 and not at 48.
    const std::size_t end = std::min(rows.size(), (b + 1) * kBlock);
    for (std::size_t i = b * kBlock; i < end; ++i) {
      const img::CellRow& r = rows[i];
      Cell* c = ::new (&cells[i]) Cell{};
      c->id = text(r.id);
      c->name = text(r.name);
      c->tagline = text(r.tagline);
      c->description = text(r.description);
      c->category = text(r.category);
      c->tags = list(r.tags_begin, r.tags_count);
      c->status = text(r.status);
      c->hue = static_cast<std::uint16_t>(r.hue);
      c->capabilities = list(r.caps_begin, r.caps_count);
      c->example = text(r.example);
      c->model = text(r.model);
      c->updatedAt = r.updated_at;
      // Without has_source, the source stays empty, as Cell{} left it.
      if (r.has_source) c->source = CellSource{text(r.repo), text(r.path), text(r.url), text(r.license), r.stars, text(r.commit)};
    }
    // This must come last, since from here on get hands out the block's cells without the mutex.
    ready[b].store(true, std::memory_order_release);
  }

  std::shared_ptr<const void> owner;  // the image, when the catalogue owns it
  std::span<const img::CellRow> rows;
  std::span<const img::TextRef> lists;
  const char* arena;
  std::size_t blocks;
  Cell* cells;
  Text* texts;
  std::unique_ptr<std::atomic<bool>[]> ready;
  std::mutex mutex;
};

static_assert(std::is_trivially_destructible_v<Cell>, "the cell store never runs destructors");

// There is no range check, and a default-made list has no store to ask, so i must be below size().
const Cell& CellList::operator[](std::size_t i) const { return store_->get(i); }

const Cell& CellList::at(std::size_t i) const {
  // This also covers a default-made list: its size is 0, so it throws before the null store_ is
  // touched.
  if (i >= size_) throw std::out_of_range("cell position out of range");
  return store_->get(i);
}

std::string_view CellList::name(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("cell position out of range");
  const img::TextRef r = store_->rows[i].name;
  return {store_->arena + r.off, r.len};
}

std::string_view CellList::category(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("cell position out of range");
  const img::TextRef r = store_->rows[i].category;
  return {store_->arena + r.off, r.len};
}

std::optional<std::size_t> CellList::position_of(const Cell& cell) const {
  if (!store_ || size_ == 0) return std::nullopt;
  const Cell* base = store_->cells;
  // Cells are matched by address and not by content, so a copy of a listed cell has no position.
  if (&cell < base || &cell >= base + size_) return std::nullopt;
  return static_cast<std::size_t>(&cell - base);
}

// Builds the catalogue's views over an image whose layout has been checked.
struct CatalogueOpener {
  std::string_view image;
  img::Header header;

  // Views a section in place. It relies on the header that check has read and tested.
  template <class T>
  std::span<const T> section(img::Section s) const {
    const img::SectionRef ref = header.sections[s];
    return {reinterpret_cast<const T*>(image.data() + ref.offset), static_cast<std::size_t>(ref.count)};
  }

  // The offset is compared before it is subtracted, and the room is divided rather than the count
  // multiplied, so no large value can wrap around. In an image of 100 bytes, a section of 4-byte
  // items at offset 40 may hold at most 15.
  template <class T>
  bool fits(img::Section s) const {
    const img::SectionRef ref = header.sections[s];
    return ref.offset % alignof(T) == 0 && ref.offset <= image.size() &&
           ref.count <= (image.size() - ref.offset) / sizeof(T);
  }

  Status check() {
    // fits tests alignment relative to the start of the image, which only carries over to real
    // addresses if the start itself is aligned.
    if (image.size() < sizeof header || reinterpret_cast<std::uintptr_t>(image.data()) % 8 != 0) {
      return fail("catalogue image is invalid: too short or misaligned");
    }
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.magic, img::kMagic, sizeof header.magic) != 0 || header.version != img::kVersion) {
      return fail("catalogue image is invalid: unknown format");
    }
    // Each section is tested with the element type that open later reads it as, so a type changed
    // in one place must change in the other.
    const bool ok = fits<char>(img::kArena) && fits<img::CellRow>(img::kCells) && fits<img::TextRef>(img::kLists) &&
                    fits<img::FamilyRow>(img::kFamilies) && fits<img::PackRow>(img::kPacks) &&
                    fits<img::TextRef>(img::kPresets) && fits<std::uint64_t>(img::kIdSlots) &&
                    fits<std::uint64_t>(img::kTermSlots) && fits<img::TextRef>(img::kTerms) &&
                    fits<std::uint32_t>(img::kDocFreq) && fits<float>(img::kSalience) &&
                    fits<std::uint32_t>(img::kCellBegin) && fits<std::uint32_t>(img::kCellTerms) &&
                    fits<std::uint8_t>(img::kCellMasks) && fits<std::uint32_t>(img::kTermBegin) &&
                    fits<img::PostingRow>(img::kPostings) && fits<std::uint32_t>(img::kNameOrder) &&
                    fits<std::uint32_t>(img::kNameRank) && fits<img::CategoryRow>(img::kCategories) &&
                    fits<std::uint32_t>(img::kCategoryCells) && fits<std::uint32_t>(img::kCodePoints);
    if (!ok) return fail("catalogue image is invalid: a section lies outside it");
    const std::size_t cells = header.sections[img::kCells].count;
    const std::size_t terms = header.sections[img::kTerms].count;
    // Tables indexed by cell or term must match those counts, as DocFreqTable::get indexes
    // doc_freq by term number. The begin tables hold one entry more: 3 cells need 4 entries in
    // kCellBegin.
    if (header.sections[img::kCellBegin].count != cells + 1 || header.sections[img::kTermBegin].count != terms + 1 ||
        header.sections[img::kNameRank].count != cells || header.sections[img::kDocFreq].count != terms ||
        header.sections[img::kSalience].count != terms) {
      return fail("catalogue image is invalid: its sections disagree");
    }
    return {};
  }

  // Call only after check has succeeded. The cell store gets its own share of owner, so a copied
  // CellList keeps an owned image alive even after the catalogue is gone.
  CellCatalogue open(std::shared_ptr<const void> owner) const {
    const char* arena = image.data() + header.sections[img::kArena].offset;
    auto text = [arena](img::TextRef r) { return Text(std::string_view(arena + r.off, r.len)); };
    const auto lists = section<img::TextRef>(img::kLists);
    const auto rows = section<img::CellRow>(img::kCells);

    CellCatalogue cat;
    auto store = std::make_shared<CellList::Store>(rows, lists, arena, owner);
    cat.cells.store_ = std::move(store);
    cat.cells.size_ = rows.size();
    for (const img::FamilyRow& f : section<img::FamilyRow>(img::kFamilies)) {
      cat.families.push_back(Family{text(f.key).str(), text(f.label).str(), text(f.blurb).str(), static_cast<std::uint16_t>(f.hue)});
    }
    for (const img::PackRow& p : section<img::PackRow>(img::kPacks)) {
      Pack pack;
      pack.id = text(p.id);
      pack.name = text(p.name);
      pack.description = text(p.description);
      // Pack ids come from the same lists section as the cells' tags and capabilities.
      for (std::uint32_t k = 0; k < p.ids_count; ++k) pack.skillIds.push_back(text(lists[p.ids_begin + k]));
      pack.hue = static_cast<std::uint16_t>(p.hue);
      pack.updatedAt = p.updated_at;
      pack.custom = p.custom != 0;
      cat.packs.push_back(std::move(pack));
    }
    for (const img::TextRef& r : section<img::TextRef>(img::kPresets)) cat.presets.push_back(text(r));

    cat.index.slots_ = section<std::uint64_t>(img::kIdSlots);
    cat.index.rows_ = rows.data();
    cat.index.arena_ = arena;
    cat.index.size_ = rows.size();

    auto index = std::make_shared<catalog_detail::ScoringIndex>();
    index->arena = arena;
    index->term_slots = section<std::uint64_t>(img::kTermSlots);
    index->terms = section<img::TextRef>(img::kTerms);
    index->doc_freq = section<std::uint32_t>(img::kDocFreq);
    index->salience = section<float>(img::kSalience);
    index->cell_begin = section<std::uint32_t>(img::kCellBegin);
    index->cell_terms = section<std::uint32_t>(img::kCellTerms);
    index->cell_masks = section<std::uint8_t>(img::kCellMasks);
    index->term_begin = section<std::uint32_t>(img::kTermBegin);
    index->postings = section<img::PostingRow>(img::kPostings);
    index->name_order = section<std::uint32_t>(img::kNameOrder);
    index->name_rank = section<std::uint32_t>(img::kNameRank);
    index->categories = section<img::CategoryRow>(img::kCategories);
    index->category_cells = section<std::uint32_t>(img::kCategoryCells);
    // docFreq holds a plain pointer, kept valid by the share in cat.scoring, so a copy of the
    // table alone must not outlive the index. The pointer is taken before the move below empties
    // index.
    cat.docFreq.index_ = index.get();
    cat.docFreq.size_ = header.doc_freq_entries;
    cat.scoring = std::move(index);
    cat.code_points = section<std::uint32_t>(img::kCodePoints);
    cat.storage = std::move(owner);
    return cat;
  }
};

Result<CellCatalogue> open_catalogue_image(std::string_view image, std::shared_ptr<const void> owner) {
  CatalogueOpener opener{image, {}};
  ORV_TRY(opener.check());
  return opener.open(std::move(owner));
}

// A hit lays out the cell's block if needed, while a miss lays out nothing. The pointer leads into
// the store that copies of the catalogue share.
const Cell* find_cell(const CellCatalogue& catalogue, std::string_view id) {
  const auto at = catalogue.index.find(id);
  return at ? &catalogue.cells[*at] : nullptr;
}

}  // namespace orv
