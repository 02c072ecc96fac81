// How often route_task puts a cell that does the task first and in its top three, over the
// benchmark tasks of route_tasks.hpp, by kind and over all; and how many distinct subjects its
// eight primaries hold. With --each, every task with its first three primaries.
//
//     route_bench [--each | --why TASK...]
//
// --why prints the ranking of a task text: the first ten picks with their scores and reasons.
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "catalog/catalogue.hpp"
#include "catalog/ranking.hpp"
#include "catgen.hpp"
#include "route_tasks.hpp"

int main(int argc, char** argv) {
  using namespace orv::route_bench;
  const bool each = argc > 1 && std::string_view(argv[1]) == "--each";
  if (argc > 2 && std::string_view(argv[1]) == "--why") {
    const auto catalogue = orv::build_catalogue();
    for (int a = 2; a < argc; ++a) {
      const auto ranking = orv::rank_cells(catalogue, argv[a]);
      std::printf("%s\n", argv[a]);
      for (std::size_t i = 0; i < ranking.picks.size() && i < 12; ++i) {
        const auto& p = ranking.picks[i];
        std::string reasons;
        for (const auto& r : p.reasons) reasons += " " + std::string(r);
        std::printf("  %5.1f %s%s\n", p.score, std::string(p.id).c_str(), reasons.c_str());
      }
    }
    return 0;
  }
  const auto generated = catgen::build_catalogue();
  std::map<std::string, std::string, std::less<>> subject;
  for (const auto& g : generated.generated) subject[g.cell->id] = std::string(g.subject->noun);
  const auto catalogue = orv::build_catalogue();
  const auto results = run(catalogue, [&](std::string_view id) {
    auto it = subject.find(id);
    return it == subject.end() ? std::string(id) : it->second;
  });
  if (each) {
    for (const auto& r : results) {
      std::printf("%s %s %-9s %s\n", r.first ? "1" : r.top3 ? "3" : "-", r.top3 ? "+" : " ",
                  std::string(r.task->kind).c_str(), std::string(r.task->text).c_str());
      for (std::size_t i = 0; i < r.primaries.size() && i < 3; ++i)
        std::printf("      %s%s\n", r.primaries[i].c_str(), helps(*r.task, r.primaries[i]) ? "  *" : "");
    }
    std::printf("\n");
  }
  std::printf("%-10s %5s %10s %10s %9s\n", "kind", "tasks", "first", "top three", "subjects");
  auto row = [](std::string_view kind, const Figures& f) {
    std::printf("%-10s %5zu %9.0f%% %9.0f%% %9.1f\n", std::string(kind).c_str(), f.tasks, 100 * f.first_share(),
                100 * f.top3_share(), f.median_subjects);
  };
  for (auto kind : kinds()) row(kind, figures(results, kind));
  row("all", figures(results));
  return 0;
}
