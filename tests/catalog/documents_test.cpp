// Checks the generated catalogue documents: the fixed vocabulary, the data invariants the
// rest of the program relies on, and the text seams that templated content tends to show.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Packs and cells must all carry this one value, so a document stamped at build time would fail.
// It needs 64 bits.
constexpr std::int64_t kUpdatedAt = 1767225600000;

struct Docs {
  json base, presets, imported;
};

// Binary mode keeps the bytes as they are on disk. A missing file throws with its name and
// malformed JSON throws from the parser, so a test that needs the documents fails instead of
// running on empty data.
json load(const std::string& name) {
  std::ifstream in(std::string(ORVELANT_CATALOGUE_DIR) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing document " + name);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

// Parsed on first use and then shared by the tests, since the imported document is large. The
// reference is const, and operator[] on const JSON requires the key to exist; that is why optional
// keys are looked up with contains() first.
const Docs& docs() {
  static const Docs d{load("base.json"), load("presets.json"), load("imported.json")};
  return d;
}

// Every cell of the three documents in load order, with the document it came from.
struct CellRef {
  // Borrowed from the static held by docs(), which is never modified, so the pointer stays valid
  // while the tests run.
  const json* cell;
  std::string doc;
};
// Built once from docs(). The order is base, presets, imported, and the `doc` label lets a test
// apply rules that differ between the documents.
const std::vector<CellRef>& all_cells() {
  static const std::vector<CellRef> cells = [] {
    std::vector<CellRef> out;
    for (const auto& [doc, j] : {std::pair{"base", &docs().base}, std::pair{"presets", &docs().presets},
                                 std::pair{"imported", &docs().imported}})
      for (const auto& c : (*j)["skills"]) out.push_back({&c, doc});
    return out;
  }();
  return cells;
}

// emplace keeps the first entry for an id, so on a duplicate the base cell would win over a
// presets or imported one, without any error. Distinct ids are checked in a test of their own;
// this map only answers whether an id exists and which cell it names.
std::map<std::string, const json*> cells_by_id() {
  std::map<std::string, const json*> out;
  for (const auto& ref : all_cells()) out.emplace((*ref.cell)["id"].get<std::string>(), ref.cell);
  return out;
}

struct FamilyRow {
  const char *key, *label;
  int hue;
  const char* blurb;
};
// Order matters, because the documents are compared with these rows by index. The keys and hues
// also serve later tests: imported cells must take their family's hue, and each key must have a
// word table in the source tree.
const FamilyRow kFamilies[] = {
    {"engineering", "Engineering", 26, "Build, ship and operate software: languages, frameworks, tests, infrastructure and the review before merge."},
    {"data", "Data & AI", 42, "Numbers, pipelines and models: schemas, metrics, analytics, training, evaluation and inference."},
    {"product", "Product", 280, "Discovery to spec: the problem, the scope, the proof of done and the plan that ships it."},
    {"design", "Design", 312, "Interface, visual and interaction craft: hierarchy, tokens, states, accessibility and brand."},
    {"research", "Research", 214, "Find, triangulate and cite \u2014 and say what the evidence does not support."},
    {"writing", "Writing", 232, "Prose, documentation and the edit that makes a reader act: structure first, then sentence, then voice."},
    {"communication", "Communication", 190, "Email, meetings, decks and the update that reaches the person who has to decide."},
    {"business", "Business", 148, "Commercial facts: pricing, revenue, contracts, marketing, sales, hiring and operations."},
    {"security", "Security", 2, "Audit, verify, redact and probe before anything leaves the building."},
    {"automation", "Automation", 108, "Triggers, retries, integrations and agents: the plumbing that runs without a person watching."},
    {"reasoning", "Reasoning", 168, "How an agent argues with itself: assumptions, alternatives, critique, calibration and the decision record."},
    {"vision", "Vision", 254, "Read images, charts, screenshots, documents and video \u2014 and mark what the pixels do not settle."},
    {"memory", "Memory", 126, "Context budgets, recall, provenance and the facts worth carrying into the next session."},
    {"modes", "Modes", 337, "How the agent operates: mission discipline, reading the room, and the rules that hold work to its instruction."},
};

struct PackRow {
  const char *doc, *id, *name;
  int hue;
  std::size_t cells;
};
// Rows follow load order, the 16 base packs first and then the 11 from the presets document. The
// id "always-on-presets" occurs in both, with 8 and with 26 cells, so a row is identified by `doc`
// and id together.
const PackRow kPacks[] = {
    {"base", "deep-research-pack", "Deep Research Pack", 214, 5},
    {"base", "ship-it-pack", "Ship It Pack", 26, 5},
    {"base", "writing-studio", "Writing Studio", 232, 4},
    {"base", "decision-pack", "Decision Pack", 306, 4},
    {"base", "codebase-whisperer", "Codebase Whisperer", 26, 4},
    {"base", "signal-and-noise", "Signal & Noise", 42, 5},
    {"base", "vision-pack", "Vision Pack", 254, 8},
    {"base", "memory-and-context-pack", "Memory & Context Pack", 126, 8},
    {"base", "polyglot-engineer", "Polyglot Engineer", 26, 8},
    {"base", "product-studio", "Product Studio", 280, 8},
    {"base", "automation-and-ops", "Automation & Ops", 108, 8},
    {"base", "safety-and-trust", "Safety & Trust", 2, 9},
    {"base", "data-and-analysis", "Data & Analysis", 150, 8},
    {"base", "red-hat-pack", "Red Hat Pack", 337, 6},
    {"base", "goal-discipline-pack", "Goal Discipline Pack", 72, 7},
    {"base", "always-on-presets", "Always-On Presets", 60, 8},
    {"presets", "always-on-presets", "Always-On Presets", 60, 26},
    {"presets", "model-portability", "Model Portability", 44, 9},
    {"presets", "release-and-licensing", "Release & Licensing", 12, 7},
    {"presets", "evidence-chain", "Evidence Chain", 198, 7},
    {"presets", "catalogue-ops", "Catalogue Ops", 168, 7},
    {"presets", "launch-room", "Launch Room", 28, 7},
    {"presets", "trust-and-safety", "Trust & Safety", 0, 7},
    {"presets", "writing-desk", "Writing Desk", 212, 7},
    {"presets", "learning-loop", "Learning Loop", 268, 7},
    {"presets", "a11y-and-craft", "Accessibility & Craft", 318, 7},
    {"presets", "support-desk", "Support Desk", 148, 6},
};

const std::vector<std::string> kBasePresets{
    "mission-complete", "goal-contract", "definition-of-done", "instruction-re-reader",
    "no-guess-protocol", "blocked-path-finder", "verification-before-stop", "completion-gate"};
// The first 21 entries of the presets document's list, in order. The five that follow are not
// spelled out here; the test only requires them to be ids of imported cells.
const std::vector<std::string> kNamedPresets{
    "skill-router", "minimal-change-engineer", "change-impact-analyst", "regression-sentinel",
    "release-readiness-gate", "diff-reviewer", "test-weaver", "stack-trace-surgeon",
    "refactor-cartographer", "contract-designer", "schema-architect", "secure-code-reviewer",
    "dependency-auditor", "secret-sweep", "injection-scout", "threat-model", "spec-writer",
    "technical-writer", "context-window-budgeter", "fact-ledger", "gap-finder"};

// get<std::string>() throws on an element that is not a string, so a wrongly typed list fails the
// calling test.
std::vector<std::string> strings(const json& array) {
  std::vector<std::string> out;
  for (const auto& s : array) out.push_back(s.get<std::string>());
  return out;
}

bool valid_id(const std::string& id) {
  if (id.empty() || id.size() > 60 || id.front() == '-' || id.back() == '-') return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    char c = id[i];
    // Reading id[i + 1] stays in range: a hyphen in last place was rejected above, so a hyphen
    // seen here has a character after it. In "a--b" the hyphen at index 1 is followed by another
    // one and the id is refused.
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c == '-' && id[i + 1] != '-');
    if (!ok) return false;
  }
  return true;
}

// The total restates the parts, 1500 + 5 + 20000 = 21505, and so also proves that all_cells()
// visits the three documents. The absent keys fix which document may supply families, packs and
// presets.
TEST(CatalogueDocuments, HoldTheDeliveredCounts) {
  EXPECT_EQ(docs().base["skills"].size(), 1500u);
  EXPECT_EQ(docs().presets["skills"].size(), 5u);
  EXPECT_EQ(docs().imported["skills"].size(), 20000u);
  EXPECT_EQ(all_cells().size(), 21505u);
  EXPECT_FALSE(docs().presets.contains("categories"));
  EXPECT_FALSE(docs().imported.contains("collections"));
  EXPECT_FALSE(docs().imported.contains("presets"));
}

TEST(CatalogueDocuments, FamiliesAreTheFourteenVerbatim) {
  const auto& cats = docs().base["categories"];
  // Must be an ASSERT, since the loop uses the document's size to index kFamilies.
  ASSERT_EQ(cats.size(), std::size(kFamilies));
  for (std::size_t i = 0; i < cats.size(); ++i) {
    SCOPED_TRACE(kFamilies[i].key);
    EXPECT_EQ(cats[i]["key"], kFamilies[i].key);
    EXPECT_EQ(cats[i]["label"], kFamilies[i].label);
    EXPECT_EQ(cats[i]["hue"], kFamilies[i].hue);
    EXPECT_EQ(cats[i]["blurb"], kFamilies[i].blurb);
  }
}

TEST(CatalogueDocuments, PacksMatchTheTableAndNameDeliveredCells) {
  std::vector<const json*> packs;
  for (const auto& p : docs().base["collections"]) packs.push_back(&p);
  // Taken before the presets packs are appended, so it marks the border: below this index a pack
  // came from base, from it on from presets. The loop compares that with the row's `doc`.
  std::size_t base_count = packs.size();
  for (const auto& p : docs().presets["collections"]) packs.push_back(&p);
  ASSERT_EQ(packs.size(), std::size(kPacks));
  EXPECT_EQ(base_count, 16u);
  const auto ids = cells_by_id();
  for (std::size_t i = 0; i < packs.size(); ++i) {
    const auto& p = *packs[i];
    const auto& row = kPacks[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(std::string(i < base_count ? "base" : "presets"), row.doc);
    EXPECT_EQ(p["id"], row.id);
    EXPECT_EQ(p["name"], row.name);
    EXPECT_EQ(p["hue"], row.hue);
    EXPECT_FALSE(p.contains("custom"));
    EXPECT_EQ(p["updatedAt"], kUpdatedAt);
    EXPECT_FALSE(p["description"].get<std::string>().empty());
    auto members = strings(p["skillIds"]);
    EXPECT_EQ(members.size(), row.cells);
    // A set drops repeats, so equal sizes mean that the pack lists no cell twice.
    EXPECT_EQ(std::set<std::string>(members.begin(), members.end()).size(), members.size());
    // A member may come from any of the three documents, so a base pack can name an imported cell.
    for (const auto& id : members) EXPECT_TRUE(ids.count(id)) << id;
  }
}

TEST(CatalogueDocuments, PresetListsAndAlwaysOnPacksAgree) {
  const auto ids = cells_by_id();
  auto base = strings(docs().base["presets"]);
  EXPECT_EQ(base, kBasePresets);

  auto presets = strings(docs().presets["presets"]);
  // The iterator range up to 21 and the loop up to 26 below both rely on this size, so a shorter
  // list has to end the test here.
  ASSERT_EQ(presets.size(), 26u);
  EXPECT_EQ(std::vector<std::string>(presets.begin(), presets.begin() + 21), kNamedPresets);

  // The ids are kept apart by document, because the checks below ask where a preset's cell lives
  // and not just whether it exists.
  std::set<std::string> base_ids, preset_doc_ids, imported_ids;
  for (const auto& c : docs().base["skills"]) base_ids.insert(c["id"]);
  for (const auto& c : docs().presets["skills"]) preset_doc_ids.insert(c["id"]);
  for (const auto& c : docs().imported["skills"]) imported_ids.insert(c["id"]);
  for (const auto& id : base) EXPECT_TRUE(base_ids.count(id)) << id;
  // The presets document's own cells are five of the named presets; the other named ones
  // are base cells and the last five are imported cells.
  std::size_t own = 0;
  for (std::size_t i = 0; i < 21; ++i) {
    const auto& id = presets[i];
    EXPECT_TRUE(base_ids.count(id) || preset_doc_ids.count(id)) << id;
    // count() on a set gives 0 or 1, so `own` ends as the number of named presets that the presets
    // document defines itself. The other 16 have to come from base.
    own += preset_doc_ids.count(id);
  }
  EXPECT_EQ(own, 5u);
  for (std::size_t i = 21; i < 26; ++i) EXPECT_TRUE(imported_ids.count(presets[i])) << presets[i];

  // Returns the pack's members in document order, or an empty list if the pack is absent. Both
  // preset lists are known to be non-empty by then, so a missing pack fails the comparison, as
  // does a different order.
  auto always_on = [](const json& doc) {
    for (const auto& p : doc["collections"])
      if (p["id"] == "always-on-presets") return strings(p["skillIds"]);
    return std::vector<std::string>{};
  };
  EXPECT_EQ(always_on(docs().base), base);
  EXPECT_EQ(always_on(docs().presets), presets);
}

TEST(CatalogueDocuments, IdsAreDistinctAndWellFormed) {
  std::set<std::string> seen;
  for (const auto& ref : all_cells()) {
    auto id = (*ref.cell)["id"].get<std::string>();
    EXPECT_TRUE(valid_id(id)) << id;
    EXPECT_TRUE(seen.insert(id).second) << "duplicate id " << id;
  }
  // Counterexamples for valid_id itself, one per rule: empty, hyphen at either end, doubled
  // hyphen, upper case, underscore, space. The two lengths after them pin the limit between 60 and
  // 61. Without these, a checker that accepted everything would let the loop above pass.
  for (const char* bad : {"", "-a", "a-", "a--b", "A-b", "a_b", "a b"}) EXPECT_FALSE(valid_id(bad)) << bad;
  EXPECT_FALSE(valid_id(std::string(61, 'a')));
  EXPECT_TRUE(valid_id(std::string(60, 'a')));
}

TEST(CatalogueDocuments, NamesAreDistinctIgnoringCase) {
  std::set<std::string> seen;
  for (const auto& ref : all_cells()) {
    auto name = (*ref.cell)["name"].get<std::string>();
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // of non-ASCII text can have where char is signed.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
  }
}

TEST(CatalogueDocuments, EveryCellKeepsTheRecordInvariants) {
  std::map<std::string, int> family_hue;
  for (const auto& f : kFamilies) family_hue[f.key] = f.hue;
  const std::set<std::string> statuses{"stable", "beta", "experimental"};
  for (const auto& ref : all_cells()) {
    const auto& c = *ref.cell;
    SCOPED_TRACE(c["id"].get<std::string>());
    // Presence and type are asserted before the values are used, since the const lookups below
    // need the keys to exist.
    for (const char* key : {"id", "name", "tagline", "description", "category", "status", "example", "model"})
      ASSERT_TRUE(c.contains(key) && c[key].is_string()) << key;
    // An ASSERT, because family_hue[...] further down would insert an unknown category with hue 0
    // and compare against that.
    ASSERT_TRUE(family_hue.count(c["category"])) << c["category"];
    EXPECT_EQ(c["model"], "universal");
    EXPECT_EQ(c["updatedAt"], kUpdatedAt);
    EXPECT_TRUE(statuses.count(c["status"]));
    int hue = c["hue"];
    EXPECT_GE(hue, 2);
    EXPECT_LE(hue, 356);
    EXPECT_GE(c["tags"].size(), 1u);
    EXPECT_LE(c["tags"].size(), 7u);
    EXPECT_GE(c["capabilities"].size(), 4u);
    EXPECT_LE(c["capabilities"].size(), 6u);

    if (ref.doc == "presets") {
      EXPECT_EQ(c["status"], "stable");
    }
    // Base and presets cells stop here: they must have no source, and their hue only has to lie
    // within 2 to 356. The lines after this bind imported cells, which are beta, wear exactly
    // their family's hue and carry a source object.
    if (ref.doc != "imported") {
      EXPECT_FALSE(c.contains("source"));
      continue;
    }
    EXPECT_EQ(c["status"], "beta");
    EXPECT_EQ(hue, family_hue[c["category"]]);
    ASSERT_TRUE(c.contains("source") && c["source"].is_object());
  }
}

TEST(CatalogueDocuments, ImportedCellsNameTheGeneratorAndTheirTable) {
  // The imported layer is this program's own generated text: its origin is the generator
  // and the word table of the cell's family, with no address, commit, licence or
  // popularity that nobody published.
  for (const auto& c : docs().imported["skills"]) {
    SCOPED_TRACE(c["id"].get<std::string>());
    const auto& s = c["source"];
    // The expected path is derived from the cell's own category, so a "data" cell must name
    // tools/catgen/words/data.cpp. A cell filed under one family but built from another family's
    // table would fail.
    const auto path = "tools/catgen/words/" + c["category"].get<std::string>() + ".cpp";
    EXPECT_EQ(s["repo"], "orvelant/catgen");
    EXPECT_EQ(s["path"], path);
    EXPECT_EQ(s["url"], "");
    EXPECT_EQ(s["license"], "");
    EXPECT_EQ(s["stars"], 0u);
    EXPECT_EQ(s["commit"], "");
  }
  // Comparing path strings does not show that the files exist, so this opens the word table of
  // each family in the source tree.
  for (const auto& f : kFamilies) {
    std::ifstream table(std::string(ORVELANT_SOURCE_DIR) + "/tools/catgen/words/" + f.key + ".cpp");
    EXPECT_TRUE(table.good()) << f.key;
  }
}

TEST(CatalogueDocuments, CellsTheProgramNamesExist) {
  const auto ids = cells_by_id();
  const std::pair<const char*, const char*> named[] = {
      {"mission-complete", "Mission Complete"}, {"taste-skill", "Taste Skill"},
      {"chain-of-draft", "Chain-of-Draft"}, {"rust", "Rust"}};
  for (const auto& [id, name] : named) {
    // Guards the at() call on the next line, which throws for an unknown id.
    ASSERT_TRUE(ids.count(id)) << id;
    EXPECT_EQ((*ids.at(id))["name"], name);
  }
  // The sample workspace installs these from the base document.
  std::set<std::string> base_ids;
  for (const auto& c : docs().base["skills"]) base_ids.insert(c["id"]);
  for (const char* id : {"mission-complete", "taste-skill", "rust", "chain-of-draft"})
    EXPECT_TRUE(base_ids.count(id)) << id;
  // Two words the text has to keep, so that this description stays about the language itself and
  // does not turn into generic filler.
  const auto rust = (*ids.at("rust"))["description"].get<std::string>();
  EXPECT_NE(rust.find("ownership"), std::string::npos);
  EXPECT_NE(rust.find("borrow"), std::string::npos);
  EXPECT_EQ((*ids.at("rust"))["category"], "engineering");
}

// --- text seams -------------------------------------------------------------------------

std::vector<std::string> words_of(const std::string& text) {
  // Splits text into words and one-character separators: a space stays " ", anything else outside
  // a word becomes "|". "Fine, really." gives "Fine", "|", " ", "really", "|". Non-ASCII
  // characters are read byte by byte, so in the default locale a dash of three UTF-8 bytes yields
  // three "|" marks.
  std::vector<std::string> out;
  std::string w;
  for (char c : text) {
    // These four signs count as letters so that "don't", "one-page", "A/B" and "C++" stay whole.
    // If "A/B" were split, its "A" would look like an article left before punctuation.
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-' || c == '/' || c == '+') {
      w += c;
    } else {
      if (!w.empty()) out.push_back(w);
      out.push_back(std::string(1, c == ' ' ? ' ' : '|'));
      w.clear();
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Words whose spelling and sound disagree on the first letter.
bool vowel_sound(const std::string& word) {
  // The order of the tests matters. The prefix lists come first, so "user" and "usability" take
  // "a" despite their u, and "hour" takes "an". The abbreviation rule comes next and looks at the
  // original case, which is why `word` is kept beside its lowered copy.
  const std::string w = lower(word);
  for (const char* consonant : {"uni", "usa", "use", "usu", "one", "once", "eu", "ur"})
    if (w.rfind(consonant, 0) == 0) return false;
  for (const char* vowel : {"hour", "honest", "honour"})
    if (w.rfind(vowel, 0) == 0) return true;
  // An upper-case abbreviation is read letter by letter.
  if (word.size() > 1 && word.size() <= 4 && std::isupper(static_cast<unsigned char>(word[0])) &&
      std::isupper(static_cast<unsigned char>(word[1])))
    return std::string("AEFHILMNORSX").find(word[0]) != std::string::npos;
  // Words that met no exception go by their first letter. "README" ends up here too, since six
  // letters are too many for the abbreviation rule, and its r asks for "a"; "SQL" was decided
  // above by its S and asks for "an".
  return std::string("aeiou").find(w[0]) != std::string::npos;
}

// The first seam found in a text, or an empty string.
std::string seam(const std::string& text) {
  // Has to come first, since front() and back() need a non-empty string. The checks then run from
  // whole-text patterns to word-level ones, and only the first hit is reported.
  if (text.empty()) return "empty text";
  if (text.front() == ' ' || text.back() == ' ') return "leading or trailing space";
  if (text.find("  ") != std::string::npos) return "double space";
  if (text.find('\n') != std::string::npos || text.find('\t') != std::string::npos) return "control character";
  if (text.find('{') != std::string::npos || text.find('}') != std::string::npos) return "template placeholder";
  for (const char* p : {" ,", " .", " :", " ;", ",,", "..", ", .", "()"})
    if (text.find(p) != std::string::npos) return std::string("stray punctuation '") + p + "'";
  // "when A, or B, or C" within one sentence: two clauses joined where one was meant.
  for (std::size_t at = text.find(", or "); at != std::string::npos; at = text.find(", or ", at + 1)) {
    // Two ", or " count as chained when no full stop lies between them. In "fails, or a test
    // hangs, or when the cache is cold." the stop comes after the second, so it is reported; in
    // "hangs. Or, later, when a cache is cold, or worse." it comes before. With no full stop at
    // all, find returns npos, which is greater than any position, so the text counts as one
    // sentence.
    auto next = text.find(", or ", at + 1);
    if (next != std::string::npos && text.find('.', at) > next) return "chained 'or' clauses";
  }
  // Real words only, separators dropped; "|" marks punctuation between words.
  std::vector<std::string> tokens;
  // With the spaces gone, neighbouring entries are neighbouring words unless a "|" stands between
  // them, which is what the checks on tokens[i + 1] depend on.
  for (auto& t : words_of(text))
    if (t != " ") tokens.push_back(t);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const auto& w = tokens[i];
    if (w == "|") continue;
    // True when the word ends the text or stands before punctuation. Where it is false, tokens[i +
    // 1] exists and is a word, so the article checks below can read it.
    bool last = i + 1 == tokens.size() || tokens[i + 1] == "|";
    const std::string lw = lower(w);
    if (i + 1 < tokens.size() && tokens[i + 1] != "|" && lw == lower(tokens[i + 1]))
      return "doubled word '" + w + "'";
    if ((lw == "a" || lw == "an" || lw == "the") && last) return "dangling article '" + w + "'";
    // Narrower than the article rule: a preposition is reported only as the very last token, with
    // no punctuation after it. "It ends with a." is caught by the article line above, while a
    // preposition before a comma or full stop passes.
    if ((lw == "for" || lw == "of" || lw == "to" || lw == "with") && last && i + 1 == tokens.size())
      return "dangling preposition '" + w + "'";
    if (!last && lw == "a" && vowel_sound(tokens[i + 1])) return "'a' before '" + tokens[i + 1] + "'";
    if (!last && lw == "an" && !vowel_sound(tokens[i + 1])) return "'an' before '" + tokens[i + 1] + "'";
  }
  return {};
}

TEST(CatalogueText, SeamDetectorCatchesTheUsualFaults) {
  const std::pair<const char*, bool> cases[] = {
      {"Review the retry policy.", false},
      {"Review the the retry policy.", true},
      {"Plan for for the launch.", true},
      {"Write a outline.", true},
      {"Write an outline.", false},
      {"Write an plan.", true},
      {"Write a user guide and a one-page brief.", false},
      {"Find an hour.", false},
      {"Open an API key and a CI pipeline.", false},
      {"It ends with a", true},
      {"It ends with a.", true},
      {"Two  spaces.", true},
      {"Trailing space. ", true},
      {"", true},
      {"Left {n} in.", true},
      {"Stray , comma.", true},
      {"Fine, really.", false},
      {"Read the A/B test and a C++ move.", false},
      {"A usability test, a README and an SQL query.", false},
      {"Use it when a build fails, or when a test is slow.", false},
      {"Use it when a build fails, or a test hangs, or when the cache is cold.", true},
      {"Use it when a build fails, or a test hangs. Or, later, when a cache is cold, or worse.", false},
  };
  // Only whether a seam was found is compared, not which one; the message prints the reason. The
  // harmless samples matter as much as the faulty ones, because a false alarm would repeat over
  // thousands of cells.
  for (const auto& [text, faulty] : cases) EXPECT_EQ(!seam(text).empty(), faulty) << text << ": " << seam(text);
}

TEST(CatalogueText, NoTemplateSeamsInAnyCellText) {
  std::size_t reported = 0;
  for (const auto& ref : all_cells()) {
    const auto& c = *ref.cell;
    std::vector<std::pair<std::string, std::string>> texts;
    for (const char* key : {"name", "tagline", "description", "example"}) texts.emplace_back(key, c[key]);
    for (const auto& t : c["tags"]) texts.emplace_back("tag", t);
    for (const auto& t : c["capabilities"]) texts.emplace_back("capability", t);
    // Each text is checked on its own, so a seam between two fields is not looked for. Names, tags
    // and capabilities go through the same rules as full sentences.
    for (const auto& [field, text] : texts) {
      auto why = seam(text);
      if (why.empty()) continue;
      ADD_FAILURE() << c["id"].get<std::string>() << " " << field << ": " << why << " in \"" << text << "\"";
      // Gives up at the 21st failure. One bad template can spoil thousands of cells, and a few
      // samples are enough to find it.
      if (++reported > 20) return;
    }
  }
}

TEST(CatalogueText, SentencesAreCompleteAndFieldsDiffer) {
  for (const auto& ref : all_cells()) {
    const auto& c = *ref.cell;
    SCOPED_TRACE(c["id"].get<std::string>());
    const auto description = c["description"].get<std::string>();
    const auto tagline = c["tagline"].get<std::string>();
    const auto example = c["example"].get<std::string>();
    for (const auto* text : {&description, &tagline, &example}) {
      // Ends the test on an empty text, because front() and back() below need at least one
      // character.
      ASSERT_FALSE(text->empty());
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text->front()))) << *text;
      EXPECT_TRUE(text->back() == '.' || text->back() == '?') << *text;
    }
    // Counts bytes, not characters, so a dash in the text adds three.
    EXPECT_GE(description.size(), 200u);
    // Position 0 means that the description opens with the tagline word for word. The tagline may
    // still appear further on.
    EXPECT_NE(description.find(tagline), 0u) << "description repeats the tagline";
    std::set<std::string> tags;
    for (const auto& t : c["tags"]) {
      // Tags obey the same spelling rule as cell ids: lower case, digits and single inner hyphens,
      // at most 60 characters.
      EXPECT_TRUE(valid_id(t)) << t;
      EXPECT_TRUE(tags.insert(t).second) << "repeated tag " << t;
    }
    std::set<std::string> caps;
    for (const auto& t : c["capabilities"]) EXPECT_TRUE(caps.insert(t).second) << "repeated capability " << t;
  }
}

// Two adjacent content words said twice in one text: "...the team wiki: the team wiki is...".
std::string repeated_pair(const std::string& text) {
  static const std::set<std::string> glue{"the", "a", "an", "of", "to", "in", "for", "and", "or",
                                          "on", "with", "is", "are", "it", "its", "all", "this", "by", "as", "at"};
  // Punctuation is dropped along with spaces, so a pair can span a colon or a full stop. That is
  // needed to see the repeat in "the team wiki: the team wiki is", where the two halves sit on
  // either side of a colon.
  std::vector<std::string> words;
  for (auto& t : words_of(text))
    if (t != " " && t != "|") words.push_back(lower(t));
  std::set<std::string> seen;
  // Writing i + 1 < size() keeps the bound from wrapping round when there are no words. In the
  // sample "Review the team wiki: the team wiki is hard to navigate." the pair "team wiki" is
  // stored on its first pass and returned on its second, while "the team" and "wiki is" are
  // skipped for their glue words.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (glue.count(words[i]) || glue.count(words[i + 1])) continue;
    auto pair = words[i] + " " + words[i + 1];
    if (!seen.insert(pair).second) return pair;
  }
  return {};
}

TEST(CatalogueText, ExamplesNameTheirSubjectOnce) {
  // These two samples test the helper before it is turned on the catalogue: one repeats its
  // subject, the other names it once and refers back with "it".
  EXPECT_EQ(repeated_pair("Review the team wiki: the team wiki is hard to navigate."), "team wiki");
  EXPECT_EQ(repeated_pair("The team wiki is hard to navigate. Review it."), "");
  std::size_t reported = 0;
  for (const auto& ref : all_cells()) {
    auto example = (*ref.cell)["example"].get<std::string>();
    auto pair = repeated_pair(example);
    if (pair.empty()) continue;
    ADD_FAILURE() << (*ref.cell)["id"].get<std::string>() << ": '" << pair << "' twice in \"" << example << "\"";
    if (++reported > 20) return;
  }
}

TEST(CatalogueText, PracticesOnlyMeetSubjectsTheySuit) {
  // Pairings that read as nonsense once spelled out; each stands for a rule of the
  // generator (coaching a concept, cutting down a technique, evaluating a non-model,
  // rolling out a stance, critiquing an image, naming the vocabulary of a claim).
  const auto ids = cells_by_id();
  for (const char* id : {"clarifying-question-coach", "summary-compression-simplifier",
                         "experiment-sample-size-model-evaluator", "model-card-metric-definer",
                         "red-team-stance-rollout-plan", "table-in-a-pdf-critic",
                         "root-cause-claim-glossary", "base-rate-scorecard", "flaky-test-critic",
                         "memory-leak-simplifier", "crisis-mode-estimator"})
    EXPECT_FALSE(ids.count(id)) << id;
  // A model evaluator always has a model, or what grades one, to evaluate.
  for (const auto& ref : all_cells()) {
    auto name = (*ref.cell)["name"].get<std::string>();
    if (!name.ends_with(" Model Evaluator")) continue;
    // Cuts the 16 characters of " Model Evaluator" before searching. Left in place, the suffix's
    // own "model" would satisfy the check for each such name. "Sample Size Model Evaluator" leaves
    // "sample size", which holds none of the words and fails.
    auto subject = lower(name.substr(0, name.size() - 16));
    bool model = false;
    for (const char* w : {"model", "llm", "evaluation", "grader", "fine-tuning", "embedding"})
      model = model || subject.find(w) != std::string::npos;
    EXPECT_TRUE(model) << name;
  }
}

}  // namespace
