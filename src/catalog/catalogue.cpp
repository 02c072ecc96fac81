#include "catalog/catalogue.hpp"

#include <unordered_set>

#include <fmt/format.h>

#include "catalog/dom_record.hpp"
#include "catalog/embedded.hpp"
#include "catalog/scoring_index.hpp"
#include "core/panic.hpp"

namespace orv {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

constexpr std::size_t kExpectedCells = 21505;

// A member of a top-level object, if the document is an object and has it.
bool member(element doc, std::string_view key, element& out) {
  if (doc.type() != element_type::OBJECT) return false;
  return dom_record::as_object(doc).at_key(key).get(out) == simdjson::SUCCESS;
}

struct Layer {
  simdjson::dom::parser parser;
  element root;
};

Status parse_layer(Layer& layer, std::string_view text, bool padded) {
  // Without room for the parser's padding after the text, the parser reads from a copy.
  const simdjson::error_code err = layer.parser.parse(text.data(), text.size(), !padded).get(layer.root);
  if (err) return fail(fmt::format("catalogue layer is invalid: {}", simdjson::error_message(err)));
  return {};
}

Status read_cells(element doc, std::vector<Cell>& cells, std::unordered_set<std::string_view, TextHash>& seen) {
  element skills;
  if (!member(doc, "skills", skills) || skills.type() != element_type::ARRAY) return {};
  for (element e : dom_record::as_array(skills)) {
    Cell cell;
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

Result<CellCatalogue> build(std::string_view base, std::string_view presets, std::string_view imported, bool padded) {
  // All three parse before any record is read: an invalid document is reported first.
  Layer layers[3];
  const std::string_view texts[3] = {base, presets, imported};
  for (int i = 0; i < 3; ++i) ORV_TRY(parse_layer(layers[i], texts[i], padded));

  CellCatalogue cat;
  cat.cells.reserve(kExpectedCells);
  std::unordered_set<std::string_view, TextHash> seen;
  seen.reserve(kExpectedCells);
  for (auto& layer : layers) ORV_TRY(read_cells(layer.root, cat.cells, seen));

  element categories;
  if (!member(layers[0].root, "categories", categories)) {
    return fail("families shape: missing field `categories`");
  }
  if (Status st = dom_record::read(categories, cat.families); !st) {
    return fail(fmt::format("families shape: {}", st.error()));
  }

  cat.packs = read_packs(layers[0].root);
  for (Pack& p : read_packs(layers[1].root)) cat.packs.push_back(std::move(p));
  read_presets(layers[0].root, cat.presets);
  read_presets(layers[1].root, cat.presets);

  cat.index.reserve(cat.cells.size());
  for (std::size_t p = 0; p < cat.cells.size(); ++p) cat.index.emplace(cat.cells[p].id, p);

  catalog_detail::prepare_scoring(cat);
  return cat;
}

}  // namespace

Result<CellCatalogue> build_catalogue_from(std::string_view base, std::string_view presets, std::string_view imported) {
  return build(base, presets, imported, false);
}

CellCatalogue build_catalogue() {
  static_assert(kEmbeddedPadding >= simdjson::SIMDJSON_PADDING);
  const EmbeddedDocuments docs = embedded_documents();
  auto built = build(docs.base, docs.presets, docs.imported, true);
  if (!built) panic(built.error());
  return std::move(built).value();
}

const Cell* find_cell(const CellCatalogue& catalogue, std::string_view id) {
  auto it = catalogue.index.find(id);
  return it == catalogue.index.end() ? nullptr : &catalogue.cells[it->second];
}

}  // namespace orv
