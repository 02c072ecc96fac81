// Catalogue content generator: shared records and the tables each part supplies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace catgen {

// Every record in the three documents carries this one update time.
inline constexpr std::int64_t kUpdatedAt = 1767225600000;  // 2026-01-01T00:00:00Z

// What sort of thing a subject is. A method works on some kinds and not others (fit.cpp
// holds the table), so "measure the shared login" or "drill people on the agent's own
// doubt" is never generated.
enum class Kind {
  artefact,  // something built or laid out that can be reviewed: code, a schema, a screen, a plan
  text,      // something written for a reader: a message, a report, a source, notes, a contract
  craft,     // a quality or technique of how things are made: a type scale, move semantics
  system,    // something that runs: a pipeline, a service, a job, a model in production
  process,   // something people do: a meeting, a launch, a migration, a hiring loop
  decision,  // a choice between options: a cut line, a supplier, a sampling strategy
  risk,      // a failure pattern: a leak, a race, a shared login, an injection risk
  idea,      // an idea or bias to apply or avoid: a base rate, sunk cost, user intent
  claim,     // a statement whose truth is in question: a trend claim, a forecast
  measure,   // numbers: a metric, a cohort, a budget, a sample
  media,     // something looked at: a screenshot, a chart image, a scan
  habit,     // a way the agent itself works: a mode, a discipline, its own failure
};

// A thing a cell works on. `noun` always follows "the" in the templates, so it may be
// singular, plural or a mass noun; `detail` is a whole sentence; `signal` is a clause
// that reads after "when". `points` are what goes wrong with it or must be checked, as
// noun phrases that read after a colon or as the object of a verb; the steps, checks and
// example of each cell name them, so two cells of one method differ in what they tell
// the agent to look at.
struct Subject {
  std::string_view noun;
  std::string_view detail;
  std::string_view signal;
  Kind kind;
  std::string_view points[3];
};

// A way of working on a subject. Templates hold "{n}" where the subject's noun goes,
// always preceded by "the", and "{a}", "{b}", "{c}" where its points go; no template lets
// the noun or a point govern a verb or a pronoun. Two forms of the tagline, the steps and
// the check are chosen per cell, so a page of results does not repeat one sentence.
struct Practice {
  std::string_view title;        // appended to the subject's title to make the cell name
  std::string_view tag;          // whole words of the title
  std::string_view taglines[2];  // one line each, contains {n}
  std::string_view does;         // sentence, contains {n}
  std::string_view steps[2];     // sentences, contain {a} and {b}, may contain {n}
  std::string_view when;         // clause after "or", may contain {n}
  std::string_view produces;     // what the cell hands back, a noun phrase after "is"
  std::string_view checks[2];    // sentences, contain {c}, may contain {n}
  std::string_view ask;          // imperative opening of an example request, ends before "the {n}"
  std::string_view caps[3];      // capability phrases, may contain {n}
};

struct FamilyWords {
  std::string_view key;
  std::span<const Subject> subjects;
  std::span<const Practice> practices;   // family-specific, used with the common ones
  std::span<const std::string_view> caps;    // family capability phrases, no placeholder
};

struct Family {
  std::string_view key, label, blurb;
  int hue;
};

struct CellSource {
  std::string repo, path, url, license, commit;
  std::uint64_t stars = 0;
};

struct Cell {
  std::string id, name, tagline, description, category;
  std::vector<std::string> tags;
  std::string status;
  int hue = 0;
  std::vector<std::string> capabilities;
  std::string example;
  std::optional<CellSource> source;
};

// A hand-written cell and the document it belongs to.
enum class Layer { base, presets };
struct HandCell {
  Layer layer;
  std::string_view id, name, category, status;
  int hue;
  std::string_view tagline, description, example;
  std::vector<std::string_view> tags, capabilities;
};

struct PackSpec {
  std::string_view id, name, description;
  int hue;
  std::size_t size;
  std::vector<std::string_view> members;  // explicit members first, in order
  std::string_view fill_family;           // rest filled from generated cells of this family
  std::vector<std::string_view> keywords;   // preferred when filling: a word of the subject noun
  std::vector<std::string_view> practices;  // preferred when filling: practice titles
};

std::span<const Family> families();
std::span<const Practice> common_practices();
std::span<const HandCell> hand_cells();
std::span<const std::string_view> base_presets();
std::span<const std::string_view> named_presets();
std::span<const PackSpec> base_packs();
std::span<const PackSpec> preset_packs();

const FamilyWords& engineering_words();
const FamilyWords& data_words();
const FamilyWords& product_words();
const FamilyWords& design_words();
const FamilyWords& research_words();
const FamilyWords& writing_words();
const FamilyWords& communication_words();
const FamilyWords& business_words();
const FamilyWords& security_words();
const FamilyWords& automation_words();
const FamilyWords& reasoning_words();
const FamilyWords& vision_words();
const FamilyWords& memory_words();
const FamilyWords& modes_words();

// Fixed-seed generator: the output must not depend on anything but these tables.
struct Rng {
  std::uint64_t state;
  explicit Rng(std::uint64_t seed) : state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

inline std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Text helpers (compose.cpp). `fill` puts the noun in place of "{n}" and the points, when
// given, in place of "{a}", "{b}" and "{c}".
std::string fill(std::string_view tmpl, std::string_view noun);
std::string fill(std::string_view tmpl, std::string_view noun, const std::string_view (&points)[3]);
std::string title_case(std::string_view noun);
std::string make_id(std::string_view name);
std::string capitalise_first(std::string_view s);

struct Documents {
  std::string base, presets, imported;
};

// A generated cell with what it was made from, the sentences of its description that
// come from the method's steps and check, and the trigger it says to use it on.
struct Generated {
  const Cell* cell;
  std::string_view family;
  const Subject* subject;
  const Practice* practice;
  std::vector<std::string> method_sentences;
  std::string trigger;
};

struct Catalogue {
  Documents documents;
  std::vector<Cell> cells;            // every generated cell, base ones first
  std::vector<Generated> generated;   // one per entry of `cells`, pointing into it
};
Catalogue build_catalogue();
Documents build_documents();

// When a method applies, relative to something that happens to its subject.
enum class Moment {
  any,     // whenever the subject is at hand
  before,  // before it starts, ships or is decided: a pre-mortem, a rollout plan
  during,  // while it is under way or in use: triage, a debugger
  after,   // once it has happened: a retrospective, a postmortem
};

// Who the method's result is for. A subject whose trigger asks for an action (identify,
// extract, fix, write) takes only methods that do that action or check it.
enum class Output {
  work,    // does the work or checks it, for the one who asked
  plans,   // a map, record, plan or estimate around the subject rather than work on it:
           // options compared, risks, owners, edge cases, the steps and cost of the work
  others,  // a text for someone else to read: an explainer, a FAQ, a glossary
  people,  // for people to use: questions, a guide, a drill
};

// The table of which methods fit which kinds of subject (fit.cpp).
struct Fit {
  std::string_view title;
  std::vector<Kind> kinds;
  Moment moment;
  Output output;
  std::string_view needs;  // when not empty, the subject's noun must hold one of these words
};
std::span<const Fit> fits();
const Fit* fit_of(std::string_view practice_title);
std::string_view kind_name(Kind k);
std::string_view moment_name(Moment m);

// What a kind of subject has that a method can name (fit.cpp), and a trigger for each
// moment the kind has, for a method whose moment the subject's own signal does not meet.
// `parts` and `keeps` are noun phrases: what there is to check in one ("units, totals and
// the period covered") and what a change must leave intact. A trigger reads after "when"
// and holds "{n}"; an empty one means the kind has no such moment.
struct KindWords {
  Kind kind;
  std::string_view family;  // empty: every family without a row of its own
  bool wanted;              // the user's ask is the thing itself: a message or a text to write
  std::string_view parts, keeps;
  std::string_view before, during, after;
};
std::span<const KindWords> kind_table();
const KindWords& kind_words(Kind k, std::string_view family);

// The moment a trigger clause speaks of: after when it says something has happened, before
// when something is still to come, during otherwise.
Moment moment_of(std::string_view clause);
bool moment_meets(Moment method, Moment trigger);
// Whether the clause asks for an action on the subject: "needs identifying", "must be
// extracted", "needs a summary".
bool asks_for_action(std::string_view clause);
// The trigger a cell of this method on this subject opens with: the subject's own signal
// when its moment meets the method's, else the kind's trigger for that moment; none when
// the kind has no such moment.
std::optional<std::string> trigger_of(const Fit& f, const Subject& s, std::string_view family);
bool practice_suits(const Practice& p, const Subject& s, std::string_view family);

// The words people type for a method's kind of work ("debug fix bug" for a debugger) and
// for a subject ("pr" for a pull request, "k8s" for Kubernetes), each a tag, space-separated;
// empty when there are none (fit.cpp, words/synonyms.cpp).
std::string_view method_words(std::string_view practice_title);
std::string_view method_capability(std::string_view practice_title);  // empty when none
std::string_view subject_words(std::string_view noun);
std::vector<std::string_view> split_words(std::string_view words);
// Whether a method does the work the user brings (writes, fixes, designs, plans, tests) or
// reviews a thing that exists (a check, an audit, a critique). Most methods are neither.
bool does_work(std::string_view practice_title);
bool reviews(std::string_view practice_title);
// The methods that do the work in the families that build things, each with the families
// it is for (words/doing.cpp).
struct FamilyPractice {
  const Practice* practice;
  std::string_view families;  // space-separated family keys
};
std::span<const FamilyPractice> building_practices();

// The generator's own origin for an imported cell: this program and the table its subject
// came from (sources.cpp).
CellSource imported_source(std::string_view family);

}  // namespace catgen
