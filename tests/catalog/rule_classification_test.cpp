/*
 * Runs a table of task texts through classify_by_rules and compares each whole result with the
 * expected one, so a change in a single field fails its row. The rows mix keyword hits, including
 * hits inside longer words such as "the latest", with generated texts that probe the word-count
 * limits.
 */
#include "catalog/rule_classification.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Joins n copies of a word with single spaces; zero or a negative n gives an empty string.
std::string words(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += "word";
  }
  return out;
}

TEST(RuleClassification, KeywordsWordCountsAndTiers) {
  struct Case {
    std::string task;
    // Rows fill this by position, so swapping the two adjacent bools would still compile but
    // change what each row expects.
    TaskClassification expected;  // family, complexity, needsTools, securitySensitive, tier
  };
  // Complexity steps between 12 and 13 words (low to medium) and between 40 and 41 (medium to
  // high, which also moves the tier to frontier).
  const std::vector<Case> cases = {
      {"review this diff for a credential leak, then run the tests", {"engineering", "low", true, true, "frontier"}},
      {"Build the parser", {"design", "low", true, false, "local"}},
      {"update the required guide", {"design", "low", false, false, "local"}},
      {"ask the author", {"security", "low", false, true, "frontier"}},
      {"a tokenizer", {"security", "low", false, true, "frontier"}},
      {"truncate and prune", {"reasoning", "low", true, false, "local"}},
      {"the latest", {"engineering", "low", true, false, "local"}},
      {"a resource", {"research", "low", false, false, "local"}},
      {"metadata", {"data", "low", false, false, "local"}},
      {"test the screen", {"design", "low", true, false, "local"}},
      {"audit the secret store", {"security", "low", false, true, "frontier"}},
      {"draft a note", {"writing", "low", false, false, "local"}},
      {"", {"reasoning", "low", false, false, "local"}},
      {"DEPLOY NOW", {"reasoning", "low", true, false, "local"}},
      {"fix it, now!", {"reasoning", "low", false, false, "local"}},
      {words(12), {"reasoning", "low", false, false, "local"}},
      {words(13), {"reasoning", "medium", false, false, "local"}},
      {words(40), {"reasoning", "medium", false, false, "local"}},
      {words(41), {"reasoning", "high", false, false, "frontier"}},
      // Runs of Unicode white space are one separator; leading and trailing ones make no word.
      {"\u3000 one\u00a0\u2003two \t\n three  ", {"reasoning", "low", false, false, "local"}},
      // Lower-casing is full Unicode: "İ" is not "i" but "i̇", so "DESİGN" holds no "design".
      {"DESİGN", {"reasoning", "low", false, false, "local"}},
  };
  // EXPECT_EQ lets later rows run after a mismatch, and the streamed task tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(classify_by_rules(c.task), c.expected) << c.task;
}

}  // namespace
}  // namespace orv
