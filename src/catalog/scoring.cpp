/*
 * Adds up one cell's score for a task and collects the reasons for it. Each token is looked up in
 * the cell's field sets, and the weight of every field that holds it is multiplied by the token's
 * salience, which falls as more cells hold the token. A token that triggers an intent sends that
 * group's terms through the same lookup at a reduced share. The trigger index is built on first
 * use and only read afterwards.
 */
#include "catalog/scoring.hpp"

#include <cmath>

#include "catalog/scoring_index.hpp"

namespace orv {

namespace {

struct IntentGroup {
  std::array<std::string_view, 4> triggers;  // unused slots empty
  std::array<std::string_view, 5> terms;
  // The number of filled terms. latent_terms hands out exactly this many, so the animation group
  // says 4 to keep its empty fifth slot out.
  std::size_t term_count;
};

constexpr std::array<IntentGroup, 14> kIntents = {{
    {{"research", "investigate"}, {"research", "source", "citation", "evidence", "brief"}, 5},
    {{"copy", "edit", "writing"}, {"writing", "copy", "draft", "edit", "voice"}, 5},
    {{"fast", "slow", "latency", "performance"}, {"performance", "latency", "throughput", "profile", "optimise"}, 5},
    {{"cleanup", "refactor"}, {"refactor", "restructure", "extract", "module", "cleanup"}, 5},
    {{"migrate", "database", "migration"}, {"migration", "schema", "table", "database", "backfill"}, 5},
    {{"test", "tests", "testing"}, {"test", "coverage", "regression", "assert", "fixture"}, 5},
    {{"secure", "security", "vulnerability"}, {"security", "threat", "vulnerability", "attack", "risk"}, 5},
    {{"setting", "settings", "configuration"}, {"setting", "configuration", "preference", "option", "panel"}, 5},
    {{"ui", "page", "screen"}, {"screen", "interface", "ui", "page", "layout"}, 5},
    {{"funnel"}, {"funnel", "conversion", "checkout", "retention", "metric"}, 5},
    {{"churn"}, {"retention", "business", "metric", "funnel", "growth"}, 5},
    {{"animate", "animation", "transition"}, {"motion", "transition", "interface", "animation"}, 4},
    {{"calm", "quiet", "minimal"}, {"quiet", "calm", "hierarchy", "motion", "spacing"}, 5},
    {{"premium", "elegant", "polished", "expensive"}, {"design", "taste", "visual", "polish", "craft"}, 5},
}};

// Must not be less than the longest trigger ("configuration" has 13 letters): it sizes by_length,
// which the constructor indexes by trigger length without a check.
constexpr std::size_t kLongestTrigger = 13;

// Triggers grouped by byte length, so a token is compared only with triggers of its length.
struct TriggerIndex {
  struct Entry {
    std::string_view trigger;
    std::size_t group;
  };
  std::array<std::vector<Entry>, kLongestTrigger + 1> by_length;
  TriggerIndex() {
    for (std::size_t g = 0; g < kIntents.size(); ++g) {
      for (std::string_view t : kIntents[g].triggers) {
        if (!t.empty()) by_length[t.size()].push_back({t, g});
      }
    }
  }
};

const TriggerIndex& triggers() {
  static const TriggerIndex index;
  return index;
}

}  // namespace

// With 99 cells, a token held by 9 gives ln(100 / 10), about 2.30; one held by none gives about
// 4.61, cut to 3.2; one held by all gives 0, raised to 0.6.
float salience_for(std::uint32_t doc_freq, std::size_t cells) {
  const float ratio = static_cast<float>(cells + 1) / static_cast<float>(static_cast<std::uint64_t>(doc_freq) + 1);
  const float s = std::log(ratio);
  if (s < 0.6f) return 0.6f;
  if (s > 3.2f) return 3.2f;
  return s;
}

float salience(const CellCatalogue& catalogue, std::string_view token) {
  return salience_for(catalogue.docFreq.get(token), catalogue.cells.size());
}

std::span<const std::string_view> latent_terms(std::string_view token) {
  // by_length has no row beyond the longest trigger, so longer tokens must leave before the
  // lookup.
  if (token.size() > kLongestTrigger) return {};
  for (const auto& e : triggers().by_length[token.size()]) {
    if (e.trigger == token) return std::span<const std::string_view>(kIntents[e.group].terms.data(), kIntents[e.group].term_count);
  }
  return {};
}

float round_score(float score) { return std::round(score * 10.0f) / 10.0f; }

std::string match_reason(std::string_view label, std::string_view token) {
  std::string out;
  out.reserve(label.size() + token.size() + 11);
  out.append(label).append(" matches \"").append(token).push_back('"');
  return out;
}

// The float nearest 12.8 widens to about 12.8000002; rounding again in double precision yields the
// double nearest 12.8.
double score_number(float score) { return std::round(static_cast<double>(score) * 10.0) / 10.0; }

ScoredCell score_cell(const CellCatalogue& catalogue, const Cell& cell, const std::vector<std::string>& tokens) {
  ScoredCell out{cell.id, cell.name, {}, 0.0f, false};
  if (tokens.empty()) return out;
  catalog_detail::CellFieldSets sets = catalog_detail::field_sets(catalogue, cell);
  float score = 0.0f;
  for (const std::string& t : tokens) {
    const float s = salience(catalogue, t);
    const std::uint8_t mask = sets.mask(t);
    for (std::size_t f = 0; f < kScoredFields.size(); ++f) {
      if (!(mask & (1u << f))) continue;
      score += kScoredFields[f].weight * s;
      out.reasons.push_back(match_reason(kScoredFields[f].label, t));
      if (kScoredFields[f].identity) out.identity = true;
    }
    // A trigger may be among its own terms: "funnel" in a name earns 4.0 times its salience as a
    // literal match and 0.4 of that again here. Latent hits add no reason and leave identity
    // alone.
    for (std::string_view u : latent_terms(t)) {
      const std::uint8_t um = sets.mask(u);
      if (!um) continue;
      const float su = salience(catalogue, u);
      for (std::size_t f = 0; f < kScoredFields.size(); ++f) {
        if (um & (1u << f)) score += kScoredFields[f].weight * su * kLatentShare;
      }
    }
  }
  // Rounded once, after the sum: a literal match in name and tag at salience 2.0 gives 12.4, a
  // latent summary hit at 2.0 adds 1.12, and 13.52 becomes 13.5.
  out.score = round_score(score);
  return out;
}

}  // namespace orv
