// The benchmark tasks through route_task over the shipped catalogue: a cell that does the task
// must stand first, or in the top three, in at least the share of tasks the catalogue reaches.
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "catalog/catalogue.hpp"
#include "catgen.hpp"
#include "route_tasks.hpp"

namespace {

using namespace orv::route_bench;

// The routing run happens once, on the first call, and its outcome stays in a function-local
// static, so later callers read the same results instead of building both catalogues again.
const std::vector<TaskResult>& results() {
  static const std::vector<TaskResult> r = [] {
    const auto generated = catgen::build_catalogue();
    // Maps a generated cell's id to its subject noun. An id that is not in the map stands as its
    // own subject. The transparent comparator lets find take a string_view directly.
    std::map<std::string, std::string, std::less<>> subject;
    for (const auto& g : generated.generated) subject[g.cell->id] = std::string(g.subject->noun);
    const auto catalogue = orv::build_catalogue();
    return run(catalogue, [&](std::string_view id) {
      auto it = subject.find(id);
      return it == subject.end() ? std::string(id) : it->second;
    });
  }();
  return r;
}

TEST(RouteBenchmark, MatchesCellsByTheirSubjectAndMethod) {
  // A cell helps when its id starts with one of the subject alternatives and ends with one of the
  // method alternatives, or is listed by name. "retry-policy-root-cause-finder" passes through
  // "retr" and "root-cause-finder", while "flaky-test-debugger-guide" fails because the method is
  // not at the end.
  const Task t{"test", "", "flaky-test|retr", "debugger|root-cause-finder", {"test-weaver"}};
  EXPECT_TRUE(helps(t, "flaky-test-debugger"));
  EXPECT_TRUE(helps(t, "retry-policy-root-cause-finder"));
  EXPECT_TRUE(helps(t, "test-weaver"));
  EXPECT_FALSE(helps(t, "flaky-test-reviewer"));
  EXPECT_FALSE(helps(t, "unit-test-suite-debugger"));
  EXPECT_FALSE(helps(t, "flaky-test-debugger-guide"));
  EXPECT_EQ(median({3, 1, 2}), 2.0);
  // An even count averages the two middle values: 1, 2, 3, 4 gives (2 + 3) / 2.
  EXPECT_EQ(median({4, 1, 2, 3}), 2.5);
}

TEST(RouteBenchmark, TheTopPicksDoTheTask) {
  ASSERT_GE(tasks().size(), 60u);
  const auto all = figures(results());
  for (const auto& r : results())
    if (!r.top3) std::printf("not in the top three: %s\n", std::string(r.task->text).c_str());
  // The figures for each kind are only printed; the floors below apply to all tasks together.
  for (auto kind : kinds()) {
    const auto f = figures(results(), kind);
    std::printf("%-10s first %zu of %zu, top three %zu of %zu, median subjects %.1f\n", std::string(kind).c_str(),
                f.first, f.tasks, f.top3, f.tasks, f.median_subjects);
  }
  std::printf("all        first %zu of %zu, top three %zu of %zu, median subjects %.1f\n", all.first, all.tasks,
              all.top3, all.tasks, all.median_subjects);
  // The floors are the shares the shipped catalogue reaches; content that loses ground fails.
  EXPECT_GE(all.top3_share(), 0.85);
  EXPECT_GE(all.first_share(), 0.70);
}

TEST(RouteBenchmark, EveryHandCellWinsATaskOfItsOwn) {
  const auto catalogue = orv::build_catalogue();
  const auto ranks = hand_ranks(catalogue);
  std::size_t won = 0;
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    // A rank of 0 fails the lower bound, so it counts as a miss and not as better than first.
    won += ranks[i] >= 1 && ranks[i] <= 3;
    EXPECT_TRUE(ranks[i] >= 1 && ranks[i] <= 3)
        << hand_tasks()[i].id << " ranks " << ranks[i] << " for \"" << hand_tasks()[i].text << "\"";
  }
  std::printf("hand cells in the top three of their own task: %zu of %zu\n", won, ranks.size());
}

}  // namespace
