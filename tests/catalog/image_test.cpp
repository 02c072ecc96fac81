// The catalogue image: the one compiled into the program equals a run-time build of the same
// documents, field by field and index entry by index entry; its index agrees with counts made
// the plain way; and the image maker that the build runs refuses an invalid document with the
// build's message.
#include <sys/wait.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/catalogue_documents.hpp"
#include "../support/temp_folder.hpp"
#include "catalog/embedded.hpp"
#include "catalog/image_writer.hpp"
#include "catalog/scoring_index.hpp"
#include "catalog/tokens.hpp"
#include "core/unicode.hpp"

namespace orv {
namespace {

using ::testing::HasSubstr;

// Every check but three is an ASSERT, which returns from this helper at the first difference, so
// later loops may index both sides by one side's size. That return ends only the helper: the
// calling test carries on, already marked as failed.
void expect_same_catalogue(const CellCatalogue& a, const CellCatalogue& b) {
  ASSERT_EQ(a.cells.size(), b.cells.size());
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    const Cell& x = a.cells[i];
    const Cell& y = b.cells[i];
    SCOPED_TRACE(::testing::Message() << "cell " << i << " " << std::string_view(x.id));
    ASSERT_EQ(x.id, y.id);
    ASSERT_EQ(x.name, y.name);
    ASSERT_EQ(x.tagline, y.tagline);
    ASSERT_EQ(x.description, y.description);
    ASSERT_EQ(x.category, y.category);
    ASSERT_EQ(x.tags.to_vector(), y.tags.to_vector());
    ASSERT_EQ(x.status, y.status);
    ASSERT_EQ(x.hue, y.hue);
    ASSERT_EQ(x.capabilities.to_vector(), y.capabilities.to_vector());
    ASSERT_EQ(x.example, y.example);
    ASSERT_EQ(x.model, y.model);
    ASSERT_EQ(x.updatedAt, y.updatedAt);
    // Presence is compared before the value. Once both sides agree, testing x.source alone is
    // enough to make both dereferences below valid.
    ASSERT_EQ(x.source.has_value(), y.source.has_value());
    if (x.source) {
      ASSERT_EQ(*x.source, *y.source);
    }
    // The whole-cell comparison comes last: the field checks above say which field differs, and
    // this one catches a field that operator== covers but the list above leaves out.
    ASSERT_EQ(x, y);
  }
  EXPECT_EQ(a.families, b.families);
  EXPECT_EQ(a.packs, b.packs);
  EXPECT_EQ(a.presets, b.presets);

  // Each id must lead back to its own position in both indexes. Two cells with one id would fail
  // here, since a lookup can return only one of their positions.
  ASSERT_EQ(a.index.size(), b.index.size());
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    ASSERT_EQ(a.index.find(a.cells[i].id), std::optional<std::size_t>(i));
    ASSERT_EQ(b.index.find(a.cells[i].id), std::optional<std::size_t>(i));
  }

  const auto& x = *a.scoring;
  const auto& y = *b.scoring;
  ASSERT_EQ(a.docFreq.size(), b.docFreq.size());
  ASSERT_EQ(x.term_count(), y.term_count());
  for (std::uint32_t t = 0; t < x.term_count(); ++t) {
    SCOPED_TRACE(::testing::Message() << "term " << t << " " << x.term_text(t));
    ASSERT_EQ(x.term_text(t), y.term_text(t));
    // The round trip from number to text and back must end at the same number in both catalogues.
    // y is searched with x's text, so equal numbering is checked as well as equal spelling.
    ASSERT_EQ(x.find_term(x.term_text(t)), t);
    ASSERT_EQ(y.find_term(x.term_text(t)), t);
    ASSERT_EQ(x.doc_freq[t], y.doc_freq[t]);
    ASSERT_EQ(a.docFreq.get(x.term_text(t)), b.docFreq.get(x.term_text(t)));
    // Salience is compared bit by bit, not within a tolerance: a build-time and a run-time
    // computation must give the identical float. Bits also tell 0.0 from -0.0, which == on floats
    // would not.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(x.salience[t]), std::bit_cast<std::uint32_t>(y.salience[t]));
    ASSERT_EQ(x.term_begin[t], y.term_begin[t]);
    // Term t owns the postings from term_begin[t] up to term_begin[t + 1], so the array needs one
    // entry more than there are terms. Reading t + 1 also covers that closing entry on the last
    // round.
    ASSERT_EQ(x.term_begin[t + 1], y.term_begin[t + 1]);
  }
  ASSERT_EQ(x.postings.size(), y.postings.size());
  for (std::size_t k = 0; k < x.postings.size(); ++k) {
    ASSERT_EQ(x.postings[k].cell(), y.postings[k].cell()) << "posting " << k;
    ASSERT_EQ(x.postings[k].mask(), y.postings[k].mask()) << "posting " << k;
  }
  // The four-iterator form of std::equal also compares lengths. Arrays of different sizes give
  // false here, where the three-iterator form would read past the end of the shorter second one.
  ASSERT_TRUE(std::equal(x.cell_begin.begin(), x.cell_begin.end(), y.cell_begin.begin(), y.cell_begin.end()));
  ASSERT_TRUE(std::equal(x.cell_terms.begin(), x.cell_terms.end(), y.cell_terms.begin(), y.cell_terms.end()));
  ASSERT_TRUE(std::equal(x.cell_masks.begin(), x.cell_masks.end(), y.cell_masks.begin(), y.cell_masks.end()));
  ASSERT_TRUE(std::equal(x.name_order.begin(), x.name_order.end(), y.name_order.begin(), y.name_order.end()));
  ASSERT_TRUE(std::equal(x.name_rank.begin(), x.name_rank.end(), y.name_rank.begin(), y.name_rank.end()));
  // The order within each category is looked up by family key. The keys come from a for both
  // sides, because the families check above is an EXPECT and does not stop the helper when the
  // lists differ.
  for (const Family& f : a.families) {
    const auto p = x.category_order(f.key), q = y.category_order(f.key);
    ASSERT_TRUE(std::equal(p.begin(), p.end(), q.begin(), q.end())) << f.key;
  }
}

TEST(CatalogueImage, EmbeddedImageEqualsARunTimeBuildOfTheSameDocuments) {
  // With placeholder documents compiled in, the embedded image has no real documents to be
  // compared with, so the test is reported as skipped, not as passed.
  if (!embedded_documents_generated()) GTEST_SKIP() << "built with placeholder documents";
  const auto d = testing::read_catalogue_documents();
  auto built = build_catalogue_from(d.base, d.presets, d.imported);
  // The result must be known to hold a catalogue before it is dereferenced below; on failure the
  // build's own error is printed.
  ASSERT_TRUE(built.ok()) << built.error();
  expect_same_catalogue(build_catalogue(), *built);
}

// The index of the embedded image against the plain reading of the build's rules: docFreq counts
// the distinct raw tokens of each cell's five texts; a field mask holds the tokens of the
// lower-cased field text; postings list exactly the cells that hold a term, in order.
TEST(CatalogueImage, EmbeddedIndexAgreesWithCountsMadeThePlainWay) {
  if (!embedded_documents_generated()) GTEST_SKIP() << "built with placeholder documents";
  const CellCatalogue cat = build_catalogue();
  const auto& index = *cat.scoring;
  std::unordered_map<std::string, std::uint32_t> counts;
  for (const Cell& c : cat.cells) {
    // A fresh set for each cell makes a token count once per cell, however often it occurs. A word
    // in the name and in two tags of one cell raises its count by 1, not by 3.
    std::unordered_set<std::string> set;
    auto add = [&](std::string_view text) {
      for (const std::string& t : tokenize(text)) set.insert(t);
    };
    add(c.name);
    add(c.tagline);
    add(c.description);
    for (const Text& t : c.tags) add(t);
    for (const Text& t : c.capabilities) add(t);
    for (const std::string& t : set) ++counts[t];
  }
  // Equal sizes, together with the lookup of each counted token below, show that docFreq holds no
  // token that the plain count lacks.
  ASSERT_EQ(cat.docFreq.size(), counts.size());
  for (const auto& [token, n] : counts) ASSERT_EQ(cat.docFreq.get(token), n) << token;

  // Samples cells 0, 17, 34 and so on. Each sampled cell costs a linear scan of the posting list
  // of each of its tokens, so checking all cells would take far longer.
  for (std::size_t p = 0; p < cat.cells.size(); p += 17) {
    const Cell& c = cat.cells[p];
    std::unordered_map<std::string, std::uint8_t> masks;
    auto add = [&](int field, std::string_view text) {
      // Field numbers 0 to 4 become bits 1, 2, 4, 8 and 16, in the order of the add calls below. A
      // token found in the name and the tagline gets 1 | 8 = 9. The tokens come from text_tokens
      // on lower-cased text, not from tokenize as in the counts above.
      for (const std::string& t : text_tokens(unicode::to_lower(text))) masks[t] |= static_cast<std::uint8_t>(1u << field);
    };
    add(0, c.name);
    for (const Text& t : c.tags) add(1, t);
    for (const Text& t : c.capabilities) add(2, t);
    add(3, c.tagline);
    add(4, c.description);
    const auto cell = static_cast<std::uint32_t>(p);
    // The cell's range must be as long as its number of distinct tokens. As each token is then
    // found with its mask, the index can hold no further term for this cell.
    ASSERT_EQ(index.cell_begin[cell + 1] - index.cell_begin[cell], masks.size()) << std::string_view(c.id);
    for (const auto& [token, mask] : masks) {
      const std::uint32_t term = index.find_term(token);
      // This has to come before term is used as a subscript into term_begin: a token that is not
      // found has no range there.
      ASSERT_NE(term, catalog_detail::kNoTerm) << token;
      // The mask can be reached by cell and term, and again through the term's postings. Both ways
      // must give the plainly computed value.
      ASSERT_EQ(index.mask(cell, term), mask) << std::string_view(c.id) << " " << token;
      const auto first = index.postings.begin() + index.term_begin[term];
      const auto last = index.postings.begin() + index.term_begin[term + 1];
      // A linear search is used on purpose: it finds the row even in a badly ordered list, and the
      // order is checked by itself in the last loop.
      const auto hit = std::find_if(first, last, [&](const auto& row) { return row.cell() == cell; });
      ASSERT_NE(hit, last) << token;
      ASSERT_EQ(hit->mask(), mask);
    }
  }
  for (std::uint32_t t = 0; t < index.term_count(); ++t) {
    // Starting at the second posting compares neighbours only, so lists with no or one entry pass
    // without a check. The strict less-than rules out a cell listed twice as well as a wrong
    // order.
    for (std::uint32_t k = index.term_begin[t] + 1; k < index.term_begin[t + 1]; ++k) {
      ASSERT_LT(index.postings[k - 1].cell(), index.postings[k].cell()) << index.term_text(t);
    }
  }
}

// Where the image puts what a request reads. The file around the program's data on either side
// of the image is read into memory with that data, so the image's ends hold what requests seldom
// read: every text that a search item or a pick prints, and every term text that a lookup
// compares, lies after the long texts that only a cell's detail shows; each cell's own term list
// lies after the posting lists.
TEST(CatalogueImage, WhatRequestsReadLiesAwayFromTheImageEnds) {
  if (!embedded_documents_generated()) GTEST_SKIP() << "built with placeholder documents";
  const CellCatalogue cat = build_catalogue();
  const auto& index = *cat.scoring;
  // The set holds views, not copies, so it is valid only while cat lives. It must be filled
  // completely before add_long is first used, because add_long consults it.
  std::unordered_set<std::string_view> short_texts;
  const char* first_short = nullptr;
  auto add_short = [&](std::string_view s) {
    // An empty text is left out because its data pointer need not point among the stored texts and
    // could spoil the lowest address.
    if (s.empty()) return;
    short_texts.insert(s);
    if (!first_short || s.data() < first_short) first_short = s.data();
  };
  for (const Cell& c : cat.cells) {
    for (const Text* s : {&c.id, &c.name, &c.tagline, &c.category, &c.status}) add_short(*s);
  }
  for (std::uint32_t t = 0; t < index.term_count(); ++t) add_short(index.term_text(t));
  const char* last_long = nullptr;
  auto add_long = [&](std::string_view s) {
    // The test is by content, not by address: a tag spelled like a term text or a category counts
    // as short, wherever it is stored, and must not move the last long address.
    if (s.empty() || short_texts.contains(s)) return;
    if (!last_long || s.data() > last_long) last_long = s.data();
  };
  for (const Cell& c : cat.cells) {
    add_long(c.description);
    add_long(c.example);
    for (const Text& t : c.tags) add_long(t);
    for (const Text& t : c.capabilities) add_long(t);
  }
  // If either pointer were still null, no text of that kind was seen and the address comparison
  // below would say nothing.
  ASSERT_NE(first_short, nullptr);
  ASSERT_NE(last_long, nullptr);
  // Compares the start of the highest long text with the start of the lowest short one. If even
  // these two are in order, all the others are.
  EXPECT_LT(last_long, first_short);
  auto at = [](const void* p) { return static_cast<const char*>(p); };
  const char* postings_end = at(index.postings.data() + index.postings.size());
  // postings_end is one past the last posting, so less-or-equal lets the next array begin directly
  // behind the list.
  EXPECT_LE(postings_end, at(index.cell_begin.data()));
  EXPECT_LE(postings_end, at(index.cell_terms.data()));
  EXPECT_LE(postings_end, at(index.cell_masks.data()));
}

// The code points the window bakes before its first frame come from the image, not from a walk
// over the cells: they hold every code point above ASCII of every text a cell, family or pack
// shows, and nothing at or below ASCII.
TEST(CatalogueImage, ItsCodePointsHoldEveryCodePointItsTextsShow) {
  // Each shown text carries its own characters above ASCII, in several scripts, so a field left
  // out of the collection shows up as missing code points.
  const std::string base = R"({"categories": [{"key": "k", "label": "Ξένα", "hue": 1, "blurb": "日本語"}], "skills": [)"
                           R"({"id": "c", "name": "Café", "tagline": "Ünïcode", "description": "emoji 🧪 and ‘quotes’",)"
                           R"( "category": "k", "tags": ["naïve"], "status": "s", "hue": 7}]})";
  const std::string presets = R"({"collections": [{"id": "p", "name": "Пакет", "description": "한국어", "skillIds": ["c"], "hue": 3}]})";
  auto built = build_catalogue_from(base, presets, "{}");
  ASSERT_TRUE(built.ok()) << built.error();
  std::vector<std::uint32_t> expected;
  for (std::string_view text : {"Ξένα", "日本語", "Café", "Ünïcode", "🧪‘’", "naïve", "Пакет", "한국어"}) {
    // The loop has no step of its own: next_code_point moves i past the code point it decodes.
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<std::uint32_t>(unicode::next_code_point(text, i));
      if (c > 0x7F) expected.push_back(c);
    }
  }
  std::sort(expected.begin(), expected.end());
  // The ï occurs in both "Ünïcode" and "naïve" and would be listed twice. Sorting first brings
  // equal values together, as std::unique removes only neighbours; set_difference below needs the
  // sorted order too.
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  const std::span<const std::uint32_t> points = built->code_points;
  EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
  // With the points sorted, equal values would be neighbours, so finding no equal pair means that
  // there are no duplicates.
  EXPECT_EQ(std::adjacent_find(points.begin(), points.end()), points.end());
  std::vector<std::uint32_t> missing;
  // Only the expected points absent from the image are collected, so a failure prints them.
  // Further points above ASCII in the image are allowed.
  std::set_difference(expected.begin(), expected.end(), points.begin(), points.end(), std::back_inserter(missing));
  EXPECT_THAT(missing, ::testing::IsEmpty());
  EXPECT_TRUE(std::all_of(points.begin(), points.end(), [](std::uint32_t c) { return c > 0x7F; }));

  // A plain return, not a skip: the checks on the small catalogue have already run, and their
  // result should stand.
  if (!embedded_documents_generated()) return;
  const CellCatalogue cat = build_catalogue();
  // An ordered set, because std::includes below needs both ranges sorted.
  std::set<std::uint32_t> shown;
  auto add = [&](std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<std::uint32_t>(unicode::next_code_point(text, i));
      if (c > 0x7F) shown.insert(c);
    }
  };
  for (const Cell& c : cat.cells) {
    for (std::string_view t : {std::string_view(c.name), std::string_view(c.tagline), std::string_view(c.description),
                               std::string_view(c.category), std::string_view(c.status), std::string_view(c.model),
                               std::string_view(c.example)}) {
      add(t);
    }
    for (const Text& t : c.tags) add(t);
    for (const Text& t : c.capabilities) add(t);
  }
  for (const Family& f : cat.families) add(f.label), add(f.blurb);
  for (const Pack& p : cat.packs) add(p.name), add(p.description);
  // The check goes one way: each shown code point must be in the image, while the image may hold
  // more.
  EXPECT_TRUE(std::includes(cat.code_points.begin(), cat.code_points.end(), shown.begin(), shown.end()));
}

TEST(CatalogueImage, AFaultyImageIsRefused) {
  auto image = make_catalogue_image(R"({"categories": []})", "{}", "{}");
  ASSERT_TRUE(image.ok());
  auto owned = std::make_shared<std::string>(*image);
  // The untouched bytes must open first; otherwise the refusals below could have another cause
  // than the damage done to them.
  EXPECT_TRUE(open_catalogue_image(*owned, owned).ok());
  (*owned)[0] = 'X';
  auto bad_magic = open_catalogue_image(*owned, owned);
  ASSERT_FALSE(bad_magic.ok());
  EXPECT_THAT(bad_magic.error(), HasSubstr("catalogue image is invalid"));
  // Cut from the original image, whose first byte is intact, so this refusal comes from the
  // missing bytes and not from the changed start.
  auto cut = std::make_shared<std::string>(image->substr(0, 100));
  EXPECT_FALSE(open_catalogue_image(*cut, cut).ok());
}

// What the build runs to make the image: an invalid document fails it with the build's message.
struct MakerRun {
  // Stays -1 when the maker could not be started or did not end by a normal exit.
  int exit_code;
  std::string output;
  bool wrote_image;
};

MakerRun run_maker(const std::string& base, const std::string& presets, const std::string& imported) {
  testing::TempFolder dir;
  const std::string names[3] = {"base.json", "presets.json", "imported.json"};
  const std::string texts[3] = {base, presets, imported};
  // Each stream is a temporary that closes at the end of its statement, so all three files are
  // fully written before the command starts.
  for (int i = 0; i < 3; ++i) std::ofstream(dir.path() / names[i], std::ios::binary) << texts[i];
  const auto image = dir.path() / "catalogue.img";
  // popen in read mode carries only standard output; 2>&1 adds the error stream, so messages
  // written to either one end up in the output.
  std::string cmd = std::string(ORV_CATIMAGE) + " " + (dir.path() / names[0]).string() + " " +
                    (dir.path() / names[1]).string() + " " + (dir.path() / names[2]).string() + " " + image.string() +
                    " 2>&1";
  MakerRun run{-1, "", false};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return run;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) run.output.append(buf, n);
  // Called only after reading to the end of the pipe. It waits for the process and returns a wait
  // status, not the exit code: on Linux an exit code of 1 arrives as 256, which WEXITSTATUS turns
  // back into 1.
  const int status = ::pclose(p);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.wrote_image = std::filesystem::exists(image);
  return run;
}

TEST(CatalogueImageMaker, RefusesAnInvalidDocumentWithTheBuildMessage) {
  struct Case {
    std::string base, presets, imported, message;
  };
  // The closing brace is left off on purpose, so that each case can either close the cell without
  // a hue or append one first.
  const std::string cell =
      R"({"id": "c", "name": "N", "tagline": "T", "description": "D", "category": "x", "tags": [], "status": "s")";
  // The faults are spread over all three documents: a cell without a hue in base, a hue above the
  // u16 limit of 65535 in imported, missing family data in base, and JSON that breaks off in
  // presets.
  const Case cases[] = {
      {R"({"categories": [], "skills": [)" + cell + "}]}", "{}", "{}", "cell shape: missing field `hue`"},
      {R"({"categories": []})", "{}", R"({"skills": [)" + cell + R"(, "hue": 70000}]})",
       "cell shape: invalid value: integer `70000`, expected u16"},
      {R"({"skills": []})", "{}", "{}", "families shape: missing field `categories`"},
      {R"({"categories": [{"key": "k", "label": "L", "hue": 1}]})", "{}", "{}", "families shape: missing field `blurb`"},
      {R"({"categories": []})", R"({"skills": [)", "{}", "catalogue layer is invalid: "},
  };
  for (const Case& c : cases) {
    const MakerRun run = run_maker(c.base, c.presets, c.imported);
    EXPECT_NE(run.exit_code, 0) << c.message;
    EXPECT_THAT(run.output, HasSubstr(c.message));
    // A refusal must also leave no image file behind, so that a later build step cannot pick one
    // up.
    EXPECT_FALSE(run.wrote_image) << c.message;
  }
  // The same cell with a valid hue must succeed. This shows that the first case failed for its
  // missing hue and not for the rest of the text or the way the maker is called.
  const MakerRun good = run_maker(R"({"categories": [], "skills": [)" + cell + R"(, "hue": 7}]})", "{}", "{}");
  EXPECT_EQ(good.exit_code, 0) << good.output;
  EXPECT_TRUE(good.wrote_image);
}

}  // namespace
}  // namespace orv
