/*
 * Classifies a task from fixed word lists and its length. The lists are searched in a lower-cased
 * copy, while words are counted in the original text. The security flag is set first because both
 * the family fallback and the model tier read it.
 */
#include "catalog/rule_classification.hpp"

#include <initializer_list>
#include <string>

#include "core/unicode.hpp"

namespace orv {

namespace {

// Matches anywhere in the text, even inside a longer word: "test" is found in "latest". The words
// must be given in lower case.
bool any_of(const std::string& text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text.find(w) != std::string::npos) return true;
  }
  return false;
}

std::size_t word_count(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  // No increment here: `next_code_point` moves `i` forward.
  for (std::size_t i = 0; i < text.size();) {
    const bool space = unicode::is_white_space(unicode::next_code_point(text, i));
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

}  // namespace

TaskClassification classify_by_rules(std::string_view task) {
  const std::string lower = unicode::to_lower(task);
  TaskClassification out;
  out.needsTools = any_of(lower, {"file", "repo", "repository", "test", "build", "compile", "deploy", "script", "diff",
                                  "commit", "branch", "package", "install", "run", "cli"});
  out.securitySensitive = any_of(lower, {"security", "vulnerability", "exploit", "threat", "attack", "secret",
                                         "credential", "auth", "injection", "malware", "ransomware", "token"});
  // The first matching list wins, so "draft a test" is engineering, not writing.
  if (any_of(lower, {"design", "screen", "ui"})) out.taskFamily = "design";
  else if (any_of(lower, {"test", "refactor", "code"})) out.taskFamily = "engineering";
  else if (any_of(lower, {"data", "metric", "churn"})) out.taskFamily = "data";
  else if (any_of(lower, {"write", "copy", "draft"})) out.taskFamily = "writing";
  else if (any_of(lower, {"research", "source"})) out.taskFamily = "research";
  else out.taskFamily = out.securitySensitive ? "security" : "reasoning";

  const std::size_t words = word_count(task);
  // Up to 12 words is low, 13 to 40 medium, 41 or more high.
  out.complexity = words < 13 ? "low" : words < 41 ? "medium" : "high";
  out.modelTier = (words > 40 || out.securitySensitive) ? "frontier" : "local";
  return out;
}

}  // namespace orv
