#pragma once
// The layout of a catalogue image: the built catalogue as flat arrays and one text arena, read in
// place. Made at build time from the documents (and at run time by `build_catalogue_from`), read
// by the catalogue on the same machine type: little-endian, naturally aligned, no pointers.
#include <cstddef>
#include <cstdint>

namespace orv::catalog_image {

inline constexpr char kMagic[8] = {'O', 'R', 'V', 'C', 'A', 'T', 'I', 'M'};
inline constexpr std::uint32_t kVersion = 4;

// A text of the arena: its offset and byte length. Every text is followed by a NUL byte.
struct TextRef {
  std::uint32_t off;
  std::uint32_t len;
};

struct CellRow {
  TextRef id, name, tagline, description, category, status, example, model;
  std::uint32_t tags_begin, tags_count;  // into the list section
  std::uint32_t caps_begin, caps_count;
  std::uint32_t hue;
  std::uint32_t has_source;
  TextRef repo, path, url, license, commit;
  std::uint64_t stars;
  std::int64_t updated_at;
};

struct FamilyRow {
  TextRef key, label, blurb;
  std::uint32_t hue;
  std::uint32_t pad;
};

struct PackRow {
  TextRef id, name, description;
  std::uint32_t ids_begin, ids_count;  // into the list section
  std::uint32_t hue;
  std::uint32_t custom;
  std::int64_t updated_at;
};

// A cell holding a term, with the mask of the fields that hold it: (cell << 5) | mask.
struct PostingRow {
  std::uint32_t packed;
  std::uint32_t cell() const { return packed >> 5; }
  std::uint8_t mask() const { return static_cast<std::uint8_t>(packed & 31u); }
};
inline constexpr std::size_t kMaxCells = std::size_t{1} << 27;

struct CategoryRow {
  TextRef category;
  std::uint32_t begin, count;  // into the category-cells section
};

enum Section : std::uint32_t {
  kArena,          // char
  kCells,          // CellRow
  kLists,          // TextRef: tags, capabilities, pack ids
  kFamilies,       // FamilyRow
  kPacks,          // PackRow
  kPresets,        // TextRef
  kIdSlots,        // u64: (hash high bits << 32) | (cell + 1); 0 = empty; a power of two long
  kTermSlots,      // u64: the same for terms
  kTerms,          // TextRef per term
  kDocFreq,        // u32 per term: cells whose raw token set holds it (0: only a scoring form)
  kSalience,       // f32 per term
  kCellBegin,      // u32 per cell + 1: into cell terms
  kCellTerms,      // u32: each cell's terms in ascending id order
  kCellMasks,      // u8: the field mask beside each cell term
  kTermBegin,      // u32 per term + 1: into postings
  kPostings,       // PostingRow: per term, its cells in catalogue order
  kNameOrder,      // u32 per cell: positions by name bytes, then position
  kNameRank,       // u32 per cell: its place in that order
  kCategories,     // CategoryRow: each category text with its cells in name order
  kCategoryCells,  // u32
  kCodePoints,     // u32: every code point above ASCII that the arena's texts hold, ascending
  kSectionCount
};

// The sections need not lie in the order of `Section`: the writer chooses their places.
struct SectionRef {
  std::uint64_t offset;  // from the start of the image; a multiple of 8
  std::uint64_t count;   // elements
};

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t doc_freq_entries;  // terms with a count above 0
  SectionRef sections[kSectionCount];
};

}  // namespace orv::catalog_image
