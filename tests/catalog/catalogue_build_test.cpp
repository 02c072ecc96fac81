/*
 * Builds catalogues from three JSON texts, given in the order base, presets, imported, and checks
 * either the result or the error message. The cell reading tests wrap one cell's text in an
 * otherwise empty base document, through one helper that gives the error and another that gives
 * the catalogue. The build tests pass whole documents to show how layers merge, which faults stop
 * the build and which only empty a list. The last two tests use the embedded documents and skip
 * their main checks when those are placeholders.
 */
#include "catalog/catalogue.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/embedded.hpp"
#include "catalogue_fixture.hpp"

namespace orv {
namespace {

using testing::catalogue_of;
using testing::cell;
using testing::Json;

// The build's message for a base document holding one cell written as `cell_text`.
std::string build_error(const std::string& cell_text) {
  const std::string base = R"({"categories": [], "skills": [)" + cell_text + "]}";
  auto built = build_catalogue_from(base, "{}", "{}");
  // A build that succeeds gives the empty text, so a cell accepted by mistake shows up as a
  // mismatch with the expected message.
  return built.ok() ? "" : built.error();
}

// The catalogue of one cell: its cell's texts live as long as it does.
CellCatalogue read_one(const std::string& cell_text) {
  const std::string base = R"({"categories": [], "skills": [)" + cell_text + "]}";
  auto built = build_catalogue_from(base, "{}", "{}");
  EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
  EXPECT_EQ(built->cells.size(), 1u);
  return std::move(built).value();
}

// The eight keys that have no default, without the braces, so that a test can append further keys
// before closing the object.
constexpr const char* kMinimal =
    R"("id": "c", "name": "N", "tagline": "T", "description": "D", "category": "data", "tags": [], "status": "beta", "hue": 5)";

TEST(CellReading, AbsentDefaultedKeysTakeTheirDefaults) {
  // The catalogue is held in a local because `c` refers into it; a reference taken from the
  // temporary would dangle.
  const CellCatalogue cat = read_one(std::string("{") + kMinimal + "}");
  const Cell& c = cat.cells.at(0);
  EXPECT_TRUE(c.capabilities.empty());
  EXPECT_EQ(c.example, "");
  EXPECT_EQ(c.model, "universal");
  EXPECT_EQ(c.updatedAt, 0);
  EXPECT_FALSE(c.source.has_value());
}

TEST(CellReading, SourceNullOrWithRepoOnly) {
  EXPECT_FALSE(read_one(std::string("{") + kMinimal + R"(, "source": null})").cells.at(0).source.has_value());
  // Reading a cell does not check its category against the families or its status against a list,
  // and the unknown key `owner` is passed over. Of the source's members only `repo` is given, so
  // the rest take their defaults.
  const CellCatalogue cat = read_one(
      R"({"id": "c", "name": "N", "tagline": "T", "description": "D", "category": "no-such-family", "tags": [],)"
      R"( "status": "retired", "hue": 5, "source": {"repo": "o/r"}, "owner": "x"})");
  const Cell& c = cat.cells.at(0);
  ASSERT_TRUE(c.source.has_value());
  EXPECT_EQ(*c.source, (CellSource{"o/r", "", "", "", 0, ""}));
  EXPECT_EQ(c.status, "retired");
  EXPECT_EQ(c.category, "no-such-family");
}

// In the array form the first eight positions are the required fields, and a shorter tail takes
// the defaults, as absent keys do. The long form fills all 13.
TEST(CellReading, ArrayFormByPosition) {
  const CellCatalogue short_form = read_one(R"(["c", "N", "T", "D", "data", ["x"], "beta", 5])");
  const Cell& c = short_form.cells.at(0);
  EXPECT_EQ(c.id, "c");
  EXPECT_EQ(c.tags, std::vector<std::string>{"x"});
  EXPECT_EQ(c.model, "universal");
  // The star count is 2^64 - 1, the largest unsigned 64-bit value: a reader that went through a
  // signed integer or a double would not give it back exactly.
  const CellCatalogue long_form = read_one(R"(["c", "N", "T", "D", "data", [], "beta", 5, ["cap"], "ex", "m", 9, {"repo": "o/r", "stars": 18446744073709551615}])");
  const Cell& full = long_form.cells.at(0);
  EXPECT_EQ(full.capabilities, std::vector<std::string>{"cap"});
  EXPECT_EQ(full.updatedAt, 9);
  EXPECT_EQ(full.source->stars, 18446744073709551615ull);
}

TEST(CellReading, UnreadableCellsStopTheBuildWithTheirReason) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string m = kMinimal;
  // Each row isolates one fault, and the messages are compared whole. For `hue`, 70000 is past the
  // u16 limit of 65535, and 1e2 is refused although its value is whole, because it is written as a
  // floating point number. kMinimal already holds `tags`, so appending the key again reports the
  // duplicate before the bad element 3 is looked at; the row after it cuts kMinimal off before
  // `tags` to reach that element.
  const std::vector<Case> cases = {
      {R"({"name": "N", "tagline": "T", "description": "D", "category": "x", "tags": [], "status": "s", "hue": 1})",
       "cell shape: missing field `id`"},
      {R"({"id": "c", "name": "N", "tagline": "T", "description": "D", "category": "x", "tags": [], "status": "s"})",
       "cell shape: missing field `hue`"},
      {R"({"id": "c", "name": "N", "tagline": "T", "description": "D", "category": "x", "status": "s", "hue": 1})",
       "cell shape: missing field `tags`"},
      {"{" + m + R"(, "example": null})", "cell shape: invalid type: null, expected a string"},
      {R"({"id": "c", "name": "N", "tagline": "T", "description": "D", "category": "x", "tags": [], "status": "s", "hue": 70000})",
       "cell shape: invalid value: integer `70000`, expected u16"},
      {R"({"id": "c", "name": "N", "tagline": "T", "description": "D", "category": "x", "tags": [], "status": "s", "hue": -1})",
       "cell shape: invalid value: integer `-1`, expected u16"},
      {R"({"id": "c", "name": "N", "tagline": "T", "description": "D", "category": "x", "tags": [], "status": "s", "hue": 12.5})",
       "cell shape: invalid type: floating point `12.5`, expected u16"},
      {R"({"id": "c", "name": "N", "tagline": "T", "description": "D", "category": "x", "tags": [], "status": "s", "hue": 1e2})",
       "cell shape: invalid type: floating point `100.0`, expected u16"},
      {"{" + m + R"(, "tags": ["a", 3]})", "cell shape: duplicate field `tags`"},
      {std::string("{").append(m, 0, m.find(", \"tags\"")).append(R"(, "tags": ["a", 3], "status": "s", "hue": 1})"),
       "cell shape: invalid type: integer `3`, expected a string"},
      {"{" + m + R"(, "source": {"path": "p"}})", "cell shape: missing field `repo`"},
      {R"("just text")", R"(cell shape: invalid type: string "just text", expected struct Cell)"},
      {R"(["c", "N", "T", "D", "data", [], "beta"])", "cell shape: invalid length 7, expected struct Cell with 13 elements"},
      {R"(["c", "N", "T", "D", "data", [], "beta", 5, [], "", "m", 0, null, "extra"])",
       "cell shape: invalid length 14, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(build_error(c.text), c.error) << c.text;
}

TEST(CatalogueBuild, LayersInOrderFirstIdWinsAndDroppedCellsCountForNothing) {
  // The repeated `y` tests the first-wins rule within one document, and the `x` of the imported
  // document tests it across documents.
  Json base = {{"categories", testing::families()},
               {"skills", {cell("x", "Base x", {{"tags", {"alpha"}}}), cell("y", "First y"), cell("y", "Second y")}},
               {"presets", {"x", 1, "missing", "x"}},
               {"collections", {{{"id", "always-on-presets"}, {"name", "A"}, {"description", "d"}, {"hue", 60}}}}};
  Json presets = {{"skills", {cell("p", "Preset")}},
                  {"presets", {"p"}},
                  {"categories", Json::array()},  // only the base document's families count
                  {"collections", {{{"id", "always-on-presets"}, {"name", "B"}, {"description", "d"}, {"hue", 60}}}}};
  Json imported = {{"skills", {cell("x", "Imported x", {{"tags", {"omega"}}}), cell("i", "Imported")}},
                   {"presets", {"i"}}};
  auto built = build_catalogue_from(base.dump(), presets.dump(), imported.dump());
  ASSERT_TRUE(built.ok()) << built.error();
  const CellCatalogue& cat = *built;
  std::vector<std::string> names;
  for (const Cell& c : cat.cells) names.push_back(c.name);
  // Six cells go in and four stay: the second `y` and the imported `x` are dropped.
  EXPECT_EQ(names, (std::vector<std::string>{"Base x", "First y", "Preset", "Imported"}));
  // Only the number 1 is left out of the base list; the unknown id and the repeated `x` stay. The
  // preset document's `p` follows, but the imported document's `i` does not count as a preset.
  EXPECT_EQ(cat.presets, (std::vector<std::string>{"x", "missing", "x", "p"}));
  // Packs, unlike cells, are not merged by id: both documents use the same one and both packs are
  // kept, in layer order.
  ASSERT_EQ(cat.packs.size(), 2u);
  EXPECT_EQ(cat.packs[0].name, "A");
  EXPECT_EQ(cat.packs[1].name, "B");
  EXPECT_EQ(cat.families.size(), 2u);
  EXPECT_EQ(cat.index.size(), 4u);
  EXPECT_EQ(find_cell(cat, "x")->name, "Base x");
  EXPECT_EQ(find_cell(cat, "X"), nullptr);
  EXPECT_EQ(find_cell(cat, ""), nullptr);
  // `alpha` is a tag of the `x` that was kept, `omega` of the one that was dropped, so a dropped
  // cell must not reach the token counts.
  EXPECT_EQ(cat.docFreq.count("alpha"), 1u);
  EXPECT_EQ(cat.docFreq.count("omega"), 0u);
}

TEST(CatalogueBuild, TokenCountsOncePerCellAcrossItsFields) {
  auto cat = catalogue_of({cell("a", "Tests", {{"tags", {"test"}}, {"capabilities", {"Testing"}}, {"example", "cache"}}),
                           cell("b", "Test bench", {{"description", "the cache layer"}})});
  // The name "Tests", the tag "test" and the capability "Testing" of cell `a` all reduce to `test`
  // and count once; the name of `b` adds the second.
  EXPECT_EQ(cat.docFreq.at("test"), 2u);
  EXPECT_EQ(cat.docFreq.at("cache"), 1u);  // the example adds nothing
  EXPECT_EQ(cat.docFreq.at("bench"), 1u);
  EXPECT_EQ(cat.docFreq.count("the"), 0u);
  EXPECT_EQ(cat.docFreq.count("engineering"), 0u);  // nor does the category
}

TEST(CatalogueBuild, FaultyPacksEmptyOnlyTheirDocument) {
  Json base = {{"categories", Json::array()},
               {"collections", {{{"id", "a"}, {"name", "A"}, {"description", "d"}, {"hue", 1}}}}};
  // This pack has no `hue`. Its fault costs the preset document its packs, while the build
  // succeeds and the base document's pack stays.
  Json presets = {{"collections", {{{"id", "b"}, {"name", "B"}, {"description", "d"}}}}};
  auto built = build_catalogue_from(base.dump(), presets.dump(), "{}");
  ASSERT_TRUE(built.ok());
  ASSERT_EQ(built->packs.size(), 1u);
  EXPECT_EQ(built->packs[0].id, "a");
  EXPECT_FALSE(built->packs[0].custom);

  // Wrong shapes in valid JSON: a text where a list belongs, or an array as a whole document, are
  // read as holding nothing instead of failing the build.
  base["collections"] = "not a list";
  built = build_catalogue_from(base.dump(), "[1, 2]", R"({"skills": "none"})");
  ASSERT_TRUE(built.ok());
  EXPECT_TRUE(built->packs.empty());
  EXPECT_TRUE(built->cells.empty());
}

TEST(CatalogueBuild, FatalMessages) {
  const std::string good_base = R"({"categories": []})";
  struct Case {
    std::string base, presets, imported, prefix;
  };
  // Broken JSON in any layer, an unreadable cell and unreadable families are fatal. The base
  // document must have `categories`, even if empty, whereas "{}" is enough for the other two.
  const std::vector<Case> cases = {
      {"{", "{}", "{}", "catalogue layer is invalid: "},
      // An invalid later document is reported before a bad cell of an earlier one.
      {R"({"categories": [], "skills": [1]})", "{}", "[1,", "catalogue layer is invalid: "},
      {good_base, "{}", R"({"skills": [{"id": 1}]})", "cell shape: "},
      {"{}", "{}", "{}", "families shape: "},
      {R"({"categories": {}})", "{}", "{}", "families shape: "},
      {R"({"categories": [{"key": "k", "label": "L", "hue": 1}]})", "{}", "{}", "families shape: missing field `blurb`"},
  };
  for (const auto& c : cases) {
    auto built = build_catalogue_from(c.base, c.presets, c.imported);
    ASSERT_FALSE(built.ok()) << c.base;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // it leaves the rest of the message open.
    EXPECT_EQ(built.error().rfind(c.prefix, 0), 0u) << built.error();
  }
}

TEST(CatalogueBuild, EmbeddedDocumentsBuild) {
  const CellCatalogue cat = build_catalogue();
  if (!embedded_documents_generated()) {
    EXPECT_TRUE(cat.cells.empty());
    GTEST_SKIP() << "built with placeholder documents";
  }
  // These totals are pinned to the embedded data and must be updated with it. An index as large as
  // the cell list means that no two cells share an id.
  EXPECT_EQ(cat.cells.size(), 21505u);
  EXPECT_EQ(cat.families.size(), 14u);
  EXPECT_EQ(cat.packs.size(), 27u);
  EXPECT_EQ(cat.presets.size(), 34u);
  EXPECT_EQ(cat.index.size(), 21505u);
  // The build itself keeps preset ids that name no cell, so a dangling one in the embedded data
  // would be noticed only here.
  for (const std::string& id : cat.presets) EXPECT_NE(find_cell(cat, id), nullptr) << id;
}

TEST(CatalogueBuild, NamesAndCategoriesReadInPlaceAreTheCellsOwn) {
  const CellCatalogue cat = build_catalogue();
  if (cat.cells.empty()) GTEST_SKIP() << "built with placeholder documents";
  // Read before any cell is laid out, then against the laid-out cells.
  std::vector<std::pair<std::string_view, std::string_view>> read;
  // This loop must finish before the next one starts, since indexing `cells` lays a cell out.
  // Comparing inside one loop would not show that the views read earlier still hold once the cells
  // are laid out.
  for (std::size_t i = 0; i < cat.cells.size(); ++i) read.emplace_back(cat.cells.name(i), cat.cells.category(i));
  for (std::size_t i = 0; i < cat.cells.size(); ++i) {
    ASSERT_EQ(read[i].first, std::string_view(cat.cells[i].name)) << i;
    ASSERT_EQ(read[i].second, std::string_view(cat.cells[i].category)) << i;
  }
  // The size is the first index past the end, so this checks the exact bound of both in-place
  // readers.
  EXPECT_THROW((void)cat.cells.name(cat.cells.size()), std::out_of_range);
  EXPECT_THROW((void)cat.cells.category(cat.cells.size()), std::out_of_range);
}

}  // namespace
}  // namespace orv
