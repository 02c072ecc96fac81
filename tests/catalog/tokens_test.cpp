#include "catalog/tokens.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Tokens = std::vector<std::string>;

TEST(Tokens, CutLowerStemAndFilter) {
  struct Case {
    const char* text;
    Tokens tokens;
  };
  const std::vector<Case> cases = {
      {"Testing the APIs", {"test", "api"}},
      {"This", {"thi"}},
      {"yours ours", {}},
      {"class status bus", {"class", "status", "bus"}},
      {"ties flies series", {"tie", "fly", "sery"}},
      {"string thing speed need red", {"str", "th", "spe", "need", "red"}},
      {"settings setting polished writing", {"setting", "sett", "polish", "writ"}},
      {"R&D", {}},
      {"x86_64", {"x86", "64"}},
      {"don't", {"don"}},
      {"e-mail", {"mail"}},
      {"Café", {"café"}},
      {"", {}},
      {" ,;  the of and -- ", {}},
      // Upper-case input lower-cased before the rules: STATUS keeps "us", CLASSES loses "es"? no: only "s".
      {"STATUS CLASSES", {"status", "classe"}},
      // Lower-casing a piece as a whole: final sigma, and a multi-character mapping.
      {"ΟΔΥΣΣΕΥΣ", {"οδυσσευς"}},
      {"İx", {"i̇x"}},
      // Numbers of every kind join words; symbols and punctuation cut them.
      {"v2 ½cup ⅷ 東京", {"v2", "½cup", "ⅷ", "東京"}},
      {"a b c", {}},
      // Ill-formed bytes separate words.
      {"ab\xff" "cd", {"ab", "cd"}},
  };
  for (const auto& c : cases) EXPECT_EQ(text_tokens(c.text), c.tokens) << c.text;
}

TEST(Tokens, TaskTokensKeepFirstOccurrences) {
  EXPECT_EQ(task_tokens("test tests testing"), Tokens{"test"});
  EXPECT_EQ(task_tokens("cache db Cache layer db"), (Tokens{"cache", "db", "layer"}));
  EXPECT_EQ(text_tokens("test tests testing"), (Tokens{"test", "test", "test"}));
}

TEST(Tokens, LazySequenceYieldsTheSameTokens) {
  Tokens lazy;
  for (const std::string& t : tokenize("Build the parser, then profile it")) lazy.push_back(t);
  EXPECT_EQ(lazy, text_tokens("Build the parser, then profile it"));
}

}  // namespace
}  // namespace orv
