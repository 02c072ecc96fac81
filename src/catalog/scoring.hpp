#pragma once
// How strongly one cell answers a task: literal matches of the task tokens in five weighted
// fields, scaled by how rare each token is in the catalogue, plus a smaller share for the latent
// terms that a fixed intent table ties to some task words. Single precision throughout, in a
// fixed order of operations, so every path that scores gets the same bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"

namespace orv {

struct ScoredCell {
  std::string id;
  std::string name;
  std::vector<std::string> reasons;  // one per literal match, in match order
  float score = 0;                   // brought to one decimal place
  bool identity = false;             // a literal match in an identity field
  friend bool operator==(const ScoredCell&, const ScoredCell&) = default;
};

struct ScoredField {
  std::string_view label;
  float weight;
  bool identity;
};

// In the order the fields are tested: name, tags, capabilities, tagline, description.
inline constexpr std::array<ScoredField, 5> kScoredFields = {{
    {"name", 4.0f, true},
    {"tag", 2.2f, true},
    {"capability", 1.8f, true},
    {"summary", 1.4f, true},
    {"description", 1.0f, false},
}};

inline constexpr float kLatentShare = 0.4f;

// ln((cells + 1) / (df + 1)), kept between 0.6 and 3.2.
float salience_for(std::uint32_t doc_freq, std::size_t cells);
// The same for a token of this catalogue (0 cells when it is not in docFreq).
float salience(const CellCatalogue& catalogue, std::string_view token);

// The latent terms that a task token calls up, in table order; empty for a non-trigger.
std::span<const std::string_view> latent_terms(std::string_view token);

// Multiplied by ten, rounded half away from zero, divided by ten, in single precision.
float round_score(float score);

// The reason text for a literal match: `name matches "cache"`.
std::string match_reason(std::string_view label, std::string_view token);

// `tokens` as `task_tokens` gives them: distinct, first-occurrence order.
ScoredCell score_cell(const CellCatalogue& catalogue, const Cell& cell, const std::vector<std::string>& tokens);

// The JSON number for a rounded score: the one-decimal value itself (12.8 prints as 12.8).
double score_number(float score);

}  // namespace orv
