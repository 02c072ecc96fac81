#include "catalog/scoring.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "catalog/tokens.hpp"
#include "catalogue_fixture.hpp"
#include "reference_scoring.hpp"

namespace orv {
namespace {

using testing::catalogue_of;
using testing::cell;
using testing::filler;
using testing::Json;

TEST(Salience, ClampsAndSitsOnTheFormula) {
  EXPECT_FLOAT_EQ(salience_for(0, 21505), 3.2f);
  EXPECT_FLOAT_EQ(salience_for(875, 21505), 3.2f);
  EXPECT_LT(salience_for(876, 21505), 3.2f);
  EXPECT_FLOAT_EQ(salience_for(11802, 21505), 0.6f);
  EXPECT_GT(salience_for(11801, 21505), 0.6f);
  EXPECT_FLOAT_EQ(salience_for(21505, 21505), 0.6f);
  EXPECT_FLOAT_EQ(salience_for(2000, 21505), std::log(21506.0f / 2001.0f));
}

TEST(Rounding, OneDecimalHalfAwayFromZero) {
  EXPECT_FLOAT_EQ(round_score(12.8f), 12.8f);
  EXPECT_FLOAT_EQ(round_score(2.816f), 2.8f);
  EXPECT_FLOAT_EQ(round_score(0.24f), 0.2f);
  EXPECT_FLOAT_EQ(round_score(0.25f), 0.3f);
  EXPECT_EQ(score_number(12.8f), 12.8);
  EXPECT_EQ(score_number(2.8f), 2.8);
}

TEST(IntentTable, TriggersAreStemmedTokens) {
  EXPECT_EQ(latent_terms("fast").size(), 5u);
  EXPECT_EQ(latent_terms("fast")[2], "throughput");
  EXPECT_EQ(latent_terms("animation").size(), 4u);
  EXPECT_EQ(latent_terms("setting")[0], "setting");
  EXPECT_TRUE(latent_terms("polish").empty());
  EXPECT_TRUE(latent_terms("writ").empty());
  EXPECT_TRUE(latent_terms("configurations").empty());
}

// Enough cells that a token held by one or two of them sits on the salience ceiling.
class WorkedScores : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cells = filler(100);
    cells.push_back(cell("tok", "Token", {{"description", "a rare token"}}));
    cells.push_back(cell("nm", "Cache"));
    cells.push_back(cell("lat", "Tuner", {{"tags", {"latency"}}}));
    cells.push_back(cell("desc", "Notes", {{"description", "cache cache"}}));
    cells.push_back(cell("spacing", "Spacer", {{"tags", {"spacing"}}}));
    cells.push_back(cell("tst", "Test harness", {{"tagline", "test"}}));
    cat = catalogue_of(cells);
  }
  ScoredCell score(const std::string& id, const std::string& task) {
    return score_cell(cat, *find_cell(cat, id), task_tokens(task));
  }
  CellCatalogue cat;
};

TEST_F(WorkedScores, LiteralLatentAndIdentity) {
  ScoredCell nm = score("nm", "cache");
  EXPECT_EQ(nm.score, 12.8f);
  EXPECT_EQ(nm.reasons, std::vector<std::string>{R"(name matches "cache")"});
  EXPECT_TRUE(nm.identity);

  ScoredCell tok = score("tok", "token");
  EXPECT_EQ(tok.score, 16.0f);
  EXPECT_EQ(tok.reasons, (std::vector<std::string>{R"(name matches "token")", R"(description matches "token")"}));

  ScoredCell lat = score("lat", "make it fast");
  EXPECT_EQ(lat.score, 2.8f);
  EXPECT_TRUE(lat.reasons.empty());
  EXPECT_FALSE(lat.identity);

  ScoredCell desc = score("desc", "cache");
  EXPECT_EQ(desc.score, 3.2f);
  EXPECT_FALSE(desc.identity);

  // "spacing" stems to "spac": the latent term "spacing" never matches.
  EXPECT_EQ(score("spacing", "calm").score, 0.0f);
  // "polished" stems to "polish" and triggers nothing.
  EXPECT_EQ(score("spacing", "polished").score, 0.0f);
  // A latent term equal to its trigger counts again: 1.4 × the literal value.
  // 12.8 + 4.48 literal, then 5.12 + 1.792 latent.
  EXPECT_EQ(score("tst", "test").score, 24.2f);
  EXPECT_EQ(score("tst", "").score, 0.0f);
  EXPECT_EQ(score("tst", "").reasons.size(), 0u);
}

TEST_F(WorkedScores, FastAndReferenceAgreeOnEveryCell) {
  for (const char* task : {"cache", "token test", "fast calm", "test harness cache", "notes latency"}) {
    for (const Cell& c : cat.cells) {
      EXPECT_EQ(score_cell(cat, c, task_tokens(task)), reference::score_cell(cat, c, task_tokens(task))) << task << " " << c.id;
    }
  }
  // A cell that is not one of the catalogue's is scored from its own texts.
  Cell outsider = *find_cell(cat, "nm");
  EXPECT_EQ(score_cell(cat, outsider, task_tokens("cache")).score, 12.8f);
}

TEST(Scoring, CommonTermFloorAndSmallestContribution) {
  // Every cell holds "preference" in its description: the floor 0.6, latent share 0.24 → 0.2.
  std::vector<Json> cells;
  for (const char* id : {"c0", "c1", "c2", "c3", "c4"}) cells.push_back(cell(id, id, {{"description", "preference"}}));
  auto cat = catalogue_of(cells);
  // The task token "configuration" triggers the settings group, and only the latent term matches.
  EXPECT_EQ(score_cell(cat, cat.cells[0], task_tokens("configuration")).score, 0.2f);
  // A description holding "setting" tokenises to "sett": the latent term "setting" never matches it.
  auto sett = catalogue_of({cell("s", "x", {{"description", "setting"}})});
  EXPECT_EQ(score_cell(sett, sett.cells[0], task_tokens("configuration")).score, 0.0f);
}

}  // namespace
}  // namespace orv
