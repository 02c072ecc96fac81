// The fast ranking paths against the straightforward reference, over a few hundred tasks made
// from word lists: the same picks, scores, reasons, counts and pages.
#include <gtest/gtest.h>

#include "catalog/embedded.hpp"
#include "catalog/ranking.hpp"
#include "catalog/route_plan.hpp"
#include "core/json_write.hpp"
#include "reference_scoring.hpp"
#include "synthetic_catalogue.hpp"

namespace orv {
namespace {

// The list mixes ordinary requests with inputs that strain tokenising: common words alone, empty
// and blank text, bare punctuation, single letters, accented and non-Latin scripts, and repeated
// or inflected words. The order is fixed, because check_catalogue samples it by index.
std::vector<std::string> make_tasks() {
  std::vector<std::string> tasks = {
      "review this diff for a credential leak, then run the tests",
      "make the checkout page fast and calm",
      "refactor the database migration and add regression tests",
      "research the evidence and draft a brief with citations",
      "polish the settings screen so it feels premium and elegant",
      "investigate churn in the funnel metrics",
      "animate the transition between screens",
      "audit secrets and tokens in the deploy pipeline",
      "summarise the meeting notes into an email update",
      "keep the context budget small and recall provenance",
      "the of and", "", "   ", "this that these those", "you your yours ours", "a b c d", "R&D", "!!! ???",
      "Café Straße naïve", "ΟΔΥΣΣΕΥΣ ΣΟΦΙΑ", "İstanbul DESİGN", "東京 données", "x86_64 e-mail don't",
      "TESTING THE APIS", "Spacing spacing SPACING", "test tests testing tested", "ui", "qq", "zzzz unknownword",
  };
  const char* verbs[] = {"review", "write", "design", "fix", "profile", "audit", "plan", "explain", "migrate", "test"};
  const char* objects[] = {"the parser", "a pricing page", "our data pipeline", "the release notes", "the login screen",
                           "a vision model eval", "the retry policy", "the hiring plan", "the image charts",
                           "a threat model", "the cache layer", "the video summary", "a mission ledger"};
  const char* extras[] = {"", " quickly", " with coverage", " for security", " then deploy", " and keep it minimal"};
  for (std::size_t v = 0; v < std::size(verbs); ++v) {
    for (std::size_t o = 0; o < std::size(objects); ++o) {
      // Each verb meets each object once, giving 10 x 13 = 130 tasks, while the ending cycles with
      // v + o. For v = 2 and o = 5 it is extras[7 % 6], so the task reads "design a vision model
      // eval quickly".
      tasks.push_back(std::string(verbs[v]) + " " + objects[o] + extras[(v + o) % std::size(extras)]);
    }
  }
  for (const char* w : synthetic::kWords) tasks.push_back(w);
  std::string long_text;
  // Four hundred words, picked with a stride of 37 that wraps at the word count, make one very
  // long task. The task after it holds the same text twice, so term repetition is compared at
  // length too.
  for (std::size_t i = 0; i < 400; ++i) long_text += std::string(synthetic::kWords[(i * 37) % synthetic::kWordCount]) + " ";
  tasks.push_back(long_text);
  tasks.push_back(long_text + long_text + "and the rest");
  return tasks;
}

Workspace selection_workspace(const CellCatalogue& cat) {
  Workspace ws;
  // Installs the cells at 0, 37, 74 and so on up to 370, so at most 11, which leaves a larger
  // catalogue with both installed and uninstalled cells to rank.
  for (std::size_t i = 0; i < cat.cells.size() && i < 400; i += 37) ws.installed.push_back({cat.cells[i].id, 1});
  if (!cat.presets.empty()) ws.mutedPresets = {cat.presets.front()};
  return ws;
}

// Every `task_every`-th task is checked, and searched every `search_every`-th of those.
void check_catalogue(const CellCatalogue& cat, std::size_t task_every, std::size_t search_every) {
  const auto tasks = make_tasks();
  ASSERT_GE(tasks.size(), 300u);
  const Workspace ws = selection_workspace(cat);
  const std::string family = cat.families.empty() ? "design" : cat.families[1].key;
  for (std::size_t k = 0; k < tasks.size(); k += task_every) {
    const std::string& task = tasks[k];
    // The slow reference ranking is computed once per task and reused for the three route plans
    // below.
    CellRanking ref = reference::rank_cells(cat, task);
    ASSERT_EQ(rank_cells(cat, task), ref) << task;
    for (auto [limit, adjacent] : {std::pair<std::uint64_t, std::uint64_t>{8, 32}, {0, 0}, {64, 200}}) {
      ASSERT_EQ(json::compact(build_route_plan(cat, task, ws, limit, adjacent)),
                json::compact(reference::route_plan_from(ref, cat, task, ws, limit, adjacent)))
          << task;
    }
    // k / task_every numbers the checked tasks, so the search stride counts those and not raw
    // indexes: with 13 and 4, searches run at k = 0, 52, 104 and so on.
    if ((k / task_every) % search_every != 0) continue;
    struct Page {
      // A view into `family` or a literal, both of which outlive the loop. No category and an
      // empty category are separate cases, and both are tried.
      std::optional<std::string_view> category;
      bool active;
      std::uint64_t limit, offset;
    };
    for (const Page& p : {Page{std::nullopt, false, 20, 0}, Page{family, false, 40, 3}, Page{std::nullopt, true, 100, 0},
                          Page{std::string_view(""), false, 7, 100000}}) {
      ASSERT_EQ(json::compact(search_cells(cat, task, p.category, p.active, ws, p.limit, p.offset)),
                json::compact(reference::search_cells(cat, task, p.category, p.active, ws, p.limit, p.offset)))
          << task;
    }
  }
}

TEST(FastPaths, MatchTheReferenceOnASyntheticCatalogue) {
  const auto docs = synthetic::make_documents(1200, 24);
  auto cat = build_catalogue_from(docs.base, docs.presets, docs.imported);
  // Stops here on a failed build, because the next line dereferences the result.
  ASSERT_TRUE(cat.ok()) << cat.error();
  check_catalogue(*cat, 1, 3);
}

TEST(FastPaths, MatchTheReferenceOnTheEmbeddedCatalogue) {
  if (!embedded_documents_generated()) GTEST_SKIP() << "built with placeholder documents";
  // The reference takes a good part of a second per pass over the full catalogue: a sample.
  check_catalogue(build_catalogue(), 13, 4);
}

}  // namespace
}  // namespace orv
