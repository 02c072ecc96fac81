#include "catalog/image_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "catalog/cell_record.hpp"
#include "catalog/dom_record.hpp"
#include "catalog/image_format.hpp"
#include "catalog/scoring.hpp"
#include "catalog/scoring_index.hpp"
#include "catalog/tokens.hpp"
#include "core/unicode.hpp"

namespace orv {

namespace {

using catalog_detail::CellRecord;
using catalog_detail::TermTable;
using simdjson::dom::element;
using simdjson::dom::element_type;
namespace img = catalog_image;

constexpr std::size_t kExpectedCells = 21505;

// ---- Reading the documents -------------------------------------------------------------------

struct Documents {
  std::vector<CellRecord> cells;
  std::vector<Family> families;
  std::vector<Pack> packs;
  std::vector<std::string> presets;
};

// A member of a top-level object, if the document is an object and has it.
bool member(element doc, std::string_view key, element& out) {
  if (doc.type() != element_type::OBJECT) return false;
  return dom_record::as_object(doc).at_key(key).get(out) == simdjson::SUCCESS;
}

struct Layer {
  simdjson::dom::parser parser;
  element root;
};

Status parse_layer(Layer& layer, std::string_view text) {
  const simdjson::error_code err = layer.parser.parse(text.data(), text.size(), true).get(layer.root);
  if (err) return fail(fmt::format("catalogue layer is invalid: {}", simdjson::error_message(err)));
  return {};
}

Status read_cells(element doc, std::vector<CellRecord>& cells, std::unordered_set<std::string_view, TextHash>& seen) {
  element skills;
  if (!member(doc, "skills", skills) || skills.type() != element_type::ARRAY) return {};
  for (element e : dom_record::as_array(skills)) {
    CellRecord cell;
    Status st = dom_record::read_record(e, cell);
    if (!st) return fail(fmt::format("cell shape: {}", st.error()));
    // The seen set holds views of the ids it first saw, which stay in place in the documents.
    element id_el;
    const auto found = e.type() == element_type::OBJECT ? dom_record::as_object(e).at_key("id").get(id_el)
                                                        : dom_record::as_array(e).at(0).get(id_el);
    if (found != simdjson::SUCCESS) return fail("cell shape: missing field `id`");  // read above: cannot happen
    const auto id_view = dom_record::as<std::string_view>(id_el);
    if (!seen.insert(id_view).second) continue;
    cells.push_back(std::move(cell));
  }
  return {};
}

std::vector<Pack> read_packs(element doc) {
  element list;
  if (!member(doc, "collections", list)) return {};
  std::vector<Pack> packs;
  if (!dom_record::read(list, packs)) return {};
  return packs;
}

void read_presets(element doc, std::vector<std::string>& out) {
  element list;
  if (!member(doc, "presets", list) || list.type() != element_type::ARRAY) return;
  for (element e : dom_record::as_array(list)) {
    if (e.type() == element_type::STRING) out.emplace_back(dom_record::as<std::string_view>(e));
  }
}

Result<Documents> read_documents(std::string_view base, std::string_view presets, std::string_view imported) {
  // All three parse before any record is read: an invalid document is reported first.
  Layer layers[3];
  const std::string_view texts[3] = {base, presets, imported};
  for (int i = 0; i < 3; ++i) ORV_TRY(parse_layer(layers[i], texts[i]));

  Documents docs;
  docs.cells.reserve(kExpectedCells);
  std::unordered_set<std::string_view, TextHash> seen;
  seen.reserve(kExpectedCells);
  for (auto& layer : layers) ORV_TRY(read_cells(layer.root, docs.cells, seen));

  element categories;
  if (!member(layers[0].root, "categories", categories)) {
    return fail("families shape: missing field `categories`");
  }
  if (Status st = dom_record::read(categories, docs.families); !st) {
    return fail(fmt::format("families shape: {}", st.error()));
  }

  docs.packs = read_packs(layers[0].root);
  for (Pack& p : read_packs(layers[1].root)) docs.packs.push_back(std::move(p));
  read_presets(layers[0].root, docs.presets);
  read_presets(layers[1].root, docs.presets);
  return docs;
}

// ---- Token sets and the scoring index ------------------------------------------------------

// The texts of field f of a cell (a list field gives each of its entries).
template <class Fn>
void for_each_field_text(const CellRecord& cell, Fn&& fn) {
  fn(0, std::string_view(cell.name));
  for (const auto& t : cell.tags) fn(1, std::string_view(t));
  for (const auto& t : cell.capabilities) fn(2, std::string_view(t));
  fn(3, std::string_view(cell.tagline));
  fn(4, std::string_view(cell.description));
}

struct Index {
  TermTable terms;
  std::vector<std::uint32_t> doc_freq;  // per term
  std::vector<float> salience;
  std::vector<std::uint32_t> cell_begin, cell_terms;
  std::vector<std::uint8_t> cell_masks;
  std::vector<std::uint32_t> term_begin;
  std::vector<img::PostingRow> postings;
  std::vector<std::uint32_t> name_order, name_rank;
  std::uint32_t doc_freq_entries = 0;
};

void build_index(const std::vector<CellRecord>& cells, Index& index) {
  const std::size_t n = cells.size();
  TermTable& terms = index.terms;
  std::vector<std::uint32_t>& doc_freq = index.doc_freq;
  doc_freq.reserve(1 << 16);

  index.cell_begin.reserve(n + 1);
  index.cell_begin.push_back(0);
  index.cell_terms.reserve(n * 64);
  index.cell_masks.reserve(n * 64);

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
        stamp.resize(std::max<std::size_t>(term + 1, stamp.size() * 2), catalog_detail::kNoTerm);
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
    for_each_field_text(cells[c], [&](int field, std::string_view text) {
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
      for_each_field_text(cells[c], [&](int, std::string_view text) {
        if (!is_ascii_text(text)) return;
        for_each_token(text, [&](std::string_view tok) { raw.push_back(terms.find(tok)); });
      });
    }
    std::sort(own.begin(), own.end());
    for (const auto& [term, mask] : own) {
      index.cell_terms.push_back(term);
      index.cell_masks.push_back(mask);
    }
    index.cell_begin.push_back(static_cast<std::uint32_t>(index.cell_terms.size()));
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

  index.salience.resize(term_count);
  for (std::uint32_t t = 0; t < term_count; ++t) {
    if (doc_freq[t] > 0) ++index.doc_freq_entries;
    index.salience[t] = salience_for(doc_freq[t], n);
  }

  // Inverted index by counting sort: postings of each term come out in catalogue order.
  index.term_begin.assign(term_count + 1, 0);
  for (std::uint32_t t : index.cell_terms) ++index.term_begin[t + 1];
  std::partial_sum(index.term_begin.begin(), index.term_begin.end(), index.term_begin.begin());
  index.postings.resize(index.cell_terms.size());
  std::vector<std::uint32_t> fill(index.term_begin.begin(), index.term_begin.end() - 1);
  for (std::uint32_t c = 0; c < n; ++c) {
    for (std::size_t k = index.cell_begin[c]; k < index.cell_begin[c + 1]; ++k) {
      img::PostingRow& p = index.postings[fill[index.cell_terms[k]]++];
      p = img::PostingRow{(c << 5) | index.cell_masks[k]};
    }
  }

  index.name_order.resize(n);
  std::iota(index.name_order.begin(), index.name_order.end(), 0u);
  std::sort(index.name_order.begin(), index.name_order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = cells[a].name.compare(cells[b].name);
    return c != 0 ? c < 0 : a < b;
  });
  index.name_rank.resize(n);
  for (std::uint32_t r = 0; r < n; ++r) index.name_rank[index.name_order[r]] = r;
}

// ---- Laying out the image ------------------------------------------------------------------

class Writer {
 public:
  // Texts go into the arena once each, NUL-terminated.
  img::TextRef text(std::string_view s) {
    auto it = seen_.find(s);
    if (it != seen_.end()) return it->second;
    const img::TextRef ref{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(s.size())};
    arena_.append(s);
    arena_.push_back('\0');
    seen_.emplace(keep(s), ref);
    return ref;
  }

  template <class T>
  void section(img::Section which, const std::vector<T>& items) {
    sections_[which] = Pending{std::string(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T)), items.size()};
  }

  std::string finish() {
    section(img::kCodePoints, code_points_above_ascii(arena_));
    sections_[img::kArena] = Pending{std::move(arena_), 0};
    sections_[img::kArena].count = sections_[img::kArena].bytes.size();
    img::Header header{};
    std::memcpy(header.magic, img::kMagic, sizeof header.magic);
    header.version = img::kVersion;
    header.doc_freq_entries = doc_freq_entries;
    std::size_t at = align(sizeof header);
    for (const img::Section s : layout_order()) {
      header.sections[s] = img::SectionRef{at, sections_[s].count};
      at = align(at + sections_[s].bytes.size());
    }
    std::string out(at, '\0');
    std::memcpy(out.data(), &header, sizeof header);
    for (std::uint32_t s = 0; s < img::kSectionCount; ++s) {
      std::memcpy(out.data() + header.sections[s].offset, sections_[s].bytes.data(), sections_[s].bytes.size());
    }
    return out;
  }

  std::uint32_t doc_freq_entries = 0;

 private:
  struct Pending {
    std::string bytes;
    std::uint64_t count = 0;
  };
  static std::size_t align(std::size_t n) { return (n + 63) & ~std::size_t{63}; }
  // The sections in the order they lie in the image. The image's two ends border the program's
  // other data, whose faults read the file around them into the page cache, so each end holds
  // what a request seldom reads: the arena starts with its long texts, and each cell's own term
  // list (read only to score a single cell) goes last, after the posting lists.
  static std::array<img::Section, img::kSectionCount> layout_order() {
    std::array<img::Section, img::kSectionCount> order{};
    std::size_t n = 0;
    for (std::uint32_t s = 0; s < img::kSectionCount; ++s) {
      if (!is_last(static_cast<img::Section>(s))) order[n++] = static_cast<img::Section>(s);
    }
    for (const img::Section s : {img::kCellBegin, img::kCellTerms, img::kCellMasks}) order[n++] = s;
    return order;
  }
  static bool is_last(img::Section s) { return s == img::kCellBegin || s == img::kCellTerms || s == img::kCellMasks; }
  // The window bakes a glyph for each of these before its first frame; kept in the image, they
  // cost it no walk over the texts.
  static std::vector<std::uint32_t> code_points_above_ascii(std::string_view texts) {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < texts.size();) {
      if (static_cast<unsigned char>(texts[i]) < 0x80) {
        ++i;
        continue;
      }
      seen.insert(static_cast<std::uint32_t>(unicode::next_code_point(texts, i)));
    }
    return {seen.begin(), seen.end()};
  }
  std::string_view keep(std::string_view s) {
    kept_.emplace_back(s);
    return kept_.back();
  }

  std::string arena_;
  std::unordered_map<std::string_view, img::TextRef, TextHash> seen_;
  std::deque<std::string> kept_;  // a deque: its strings never move
  Pending sections_[img::kSectionCount];
};

std::string lay_out(const Documents& docs, const Index& index) {
  Writer w;
  std::vector<img::TextRef> lists;
  auto list = [&](const std::vector<std::string>& items, std::uint32_t& begin, std::uint32_t& count) {
    begin = static_cast<std::uint32_t>(lists.size());
    count = static_cast<std::uint32_t>(items.size());
    for (const auto& s : items) lists.push_back(w.text(s));
  };

  // What every request reads lies together: the token texts that each lookup compares, then the
  // texts that a pick or a search item shows. A request touches a few cells scattered over the
  // catalogue, and each touched page brings its neighbours into memory with it.
  //
  // These texts go after the long ones (descriptions, examples, lists, links) rather than at the
  // arena's start, which is the image's start. A fault on the program's other read-only data just
  // before the image reads a window of the file around it into the page cache (megabytes on some
  // disks); every later fault inside that window then maps its whole neighbourhood. The long
  // texts, read only for a cell's detail, are the part that can bear it.
  std::unordered_set<std::string_view, TextHash> short_texts;
  for (std::uint32_t t = 0; t < index.terms.size(); ++t) short_texts.insert(index.terms.text(t));
  for (const CellRecord& c : docs.cells) {
    for (const std::string* s : {&c.id, &c.name, &c.tagline, &c.category, &c.status}) short_texts.insert(*s);
  }
  auto long_text = [&](std::string_view s) {
    if (!short_texts.contains(s)) w.text(s);
  };
  for (const CellRecord& c : docs.cells) {
    long_text(c.description);
    long_text(c.example);
    long_text(c.model);
    for (const auto& s : c.tags) long_text(s);
    for (const auto& s : c.capabilities) long_text(s);
    if (c.source) {
      for (const std::string* s : {&c.source->repo, &c.source->path, &c.source->url, &c.source->license, &c.source->commit}) {
        long_text(*s);
      }
    }
  }
  for (std::uint32_t t = 0; t < index.terms.size(); ++t) w.text(index.terms.text(t));
  for (const CellRecord& c : docs.cells) {
    for (const std::string* s : {&c.id, &c.name, &c.tagline, &c.category, &c.status}) w.text(*s);
  }

  std::vector<img::CellRow> cells(docs.cells.size());
  for (std::size_t i = 0; i < docs.cells.size(); ++i) {
    const CellRecord& c = docs.cells[i];
    img::CellRow& r = cells[i];
    r = img::CellRow{};
    r.id = w.text(c.id);
    r.name = w.text(c.name);
    r.tagline = w.text(c.tagline);
    r.description = w.text(c.description);
    r.category = w.text(c.category);
    r.status = w.text(c.status);
    r.example = w.text(c.example);
    r.model = w.text(c.model);
    list(c.tags, r.tags_begin, r.tags_count);
    list(c.capabilities, r.caps_begin, r.caps_count);
    r.hue = c.hue;
    r.updated_at = c.updatedAt;
    if (c.source) {
      r.has_source = 1;
      r.repo = w.text(c.source->repo);
      r.path = w.text(c.source->path);
      r.url = w.text(c.source->url);
      r.license = w.text(c.source->license);
      r.commit = w.text(c.source->commit);
      r.stars = c.source->stars;
    } else {
      r.repo = r.path = r.url = r.license = r.commit = w.text("");
    }
  }

  std::vector<img::FamilyRow> families;
  for (const Family& f : docs.families) families.push_back({w.text(f.key), w.text(f.label), w.text(f.blurb), f.hue, 0});

  std::vector<img::PackRow> packs;
  for (const Pack& p : docs.packs) {
    img::PackRow r{};
    r.id = w.text(p.id);
    r.name = w.text(p.name);
    r.description = w.text(p.description);
    list(p.skillIds, r.ids_begin, r.ids_count);
    r.hue = p.hue;
    r.custom = p.custom ? 1 : 0;
    r.updated_at = p.updatedAt;
    packs.push_back(r);
  }

  std::vector<img::TextRef> presets;
  for (const auto& id : docs.presets) presets.push_back(w.text(id));

  std::vector<std::string_view> ids;
  ids.reserve(docs.cells.size());
  for (const CellRecord& c : docs.cells) ids.push_back(c.id);
  const std::vector<std::uint64_t> id_slots = catalog_detail::make_slots(ids.size(), ids);

  std::vector<img::TextRef> terms;
  terms.reserve(index.terms.size());
  for (std::uint32_t t = 0; t < index.terms.size(); ++t) terms.push_back(w.text(index.terms.text(t)));

  // Each category's cells in name order, categories in order of first appearance by name.
  std::vector<img::CategoryRow> categories;
  std::vector<std::uint32_t> category_cells;
  {
    std::vector<std::string_view> keys;
    std::unordered_map<std::string_view, std::vector<std::uint32_t>, TextHash> by_key;
    for (std::uint32_t c : index.name_order) {
      auto [it, fresh] = by_key.try_emplace(docs.cells[c].category);
      if (fresh) keys.push_back(it->first);
      it->second.push_back(c);
    }
    for (std::string_view k : keys) {
      const auto& list_of = by_key[k];
      categories.push_back({w.text(k), static_cast<std::uint32_t>(category_cells.size()),
                            static_cast<std::uint32_t>(list_of.size())});
      category_cells.insert(category_cells.end(), list_of.begin(), list_of.end());
    }
  }

  w.section(img::kCells, cells);
  w.section(img::kLists, lists);
  w.section(img::kFamilies, families);
  w.section(img::kPacks, packs);
  w.section(img::kPresets, presets);
  w.section(img::kIdSlots, id_slots);
  w.section(img::kTermSlots, index.terms.slots());
  w.section(img::kTerms, terms);
  w.section(img::kDocFreq, index.doc_freq);
  w.section(img::kSalience, index.salience);
  w.section(img::kCellBegin, index.cell_begin);
  w.section(img::kCellTerms, index.cell_terms);
  w.section(img::kCellMasks, index.cell_masks);
  w.section(img::kTermBegin, index.term_begin);
  w.section(img::kPostings, index.postings);
  w.section(img::kNameOrder, index.name_order);
  w.section(img::kNameRank, index.name_rank);
  w.section(img::kCategories, categories);
  w.section(img::kCategoryCells, category_cells);
  w.doc_freq_entries = index.doc_freq_entries;
  return w.finish();
}

}  // namespace

Result<std::string> make_catalogue_image(std::string_view base, std::string_view presets, std::string_view imported) {
  auto docs = read_documents(base, presets, imported);
  if (!docs) return std::move(docs).take_error();
  if (docs->cells.size() >= img::kMaxCells) return fail("catalogue layer is invalid: too many cells");
  Index index;
  build_index(docs->cells, index);
  return lay_out(*docs, index);
}

}  // namespace orv
