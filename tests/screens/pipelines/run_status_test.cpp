// The three status colour tables and the display texts of the run detail.
#include "screens/pipelines/run_status.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Matching is by exact text, so "Failed" and "waiting-approval" match nothing and come out dim in
// all three places. Among the known words the tables differ on purpose: "rejected" is Failure on
// the card and the step but Dim in the detail head, so sharing one table between the places would
// fail here.
TEST(RunStatus, EachPlaceHasItsOwnTable) {
  using T = StatusTone;
  struct Row {
    const char* status;
    T card, head, step;
  };
  const Row rows[] = {
      {"failed", T::Failure, T::Failure, T::Failure},
      {"rejected", T::Failure, T::Dim, T::Failure},
      {"cancelled", T::Dim, T::Failure, T::Dim},
      {"success", T::Accent, T::Dim, T::Accent},
      {"succeeded", T::Accent, T::Accent, T::Dim},
      {"waiting_approval", T::Warning, T::Warning, T::Dim},
      {"waiting", T::Dim, T::Dim, T::Warning},
      {"pending", T::Dim, T::Dim, T::Warning},
      {"Failed", T::Dim, T::Dim, T::Dim},
      {"waiting-approval", T::Dim, T::Dim, T::Dim},
      {"", T::Dim, T::Dim, T::Dim},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.status);
    EXPECT_EQ(card_run_tone(r.status), r.card);
    EXPECT_EQ(detail_run_tone(r.status), r.head);
    EXPECT_EQ(run_step_tone(r.status), r.step);
  }
}

TEST(RunStatus, Texts) {
  // Each underscore becomes one space with no collapsing or trimming, so "a__b_" keeps its double
  // gap and its trailing space.
  EXPECT_EQ(run_status_text("waiting_approval"), "waiting approval");
  EXPECT_EQ(run_status_text("a__b_"), "a  b ");
  // Two digits is a minimum width, so 100 is not cut.
  const std::pair<std::size_t, const char*> positions[] = {{1, "01"}, {3, "03"}, {12, "12"}, {100, "100"}};
  for (const auto& [n, text] : positions) EXPECT_EQ(step_position(n), text);
}

}  // namespace
}  // namespace orv
