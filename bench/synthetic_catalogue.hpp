/*
 * Turns a seed and two sizes into three JSON documents, returned as text, whose cells are filled
 * with words picked from fixed lists. One generator is passed by reference through every step, and
 * each draw moves it on, so equal arguments give equal documents. For the same reason, adding,
 * removing or reordering a draw changes everything generated after it. Cell ids run on from one
 * document to the next without a gap.
 */
#pragma once
// A catalogue made from word lists, shaped like the delivered one (families, tags, capabilities,
// long descriptions, imported cells with a source, some non-ASCII text), for benchmarks and
// tests that must not depend on the generated documents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace orv::synthetic {

// The length, 14, is written out again in make_documents, in the draw of a cell's category and in
// the loop over families, so all three must change together.
inline constexpr const char* kFamilies[] = {"engineering", "data",     "product",    "design",    "research",
                                            "writing",     "communication", "business", "security", "automation",
                                            "reasoning",   "vision",   "memory",     "modes"};

// Words the cells are made of: ordinary vocabulary, the intent table's terms, words that stem,
// rare words, and a few texts outside ASCII.
inline constexpr const char* kWords[] = {
    "cache", "latency", "throughput", "profile", "optimise", "refactor", "restructure", "extract", "module",
    "cleanup", "migration", "schema", "table", "database", "backfill", "test", "coverage", "regression",
    "assert", "fixture", "security", "threat", "vulnerability", "attack", "risk", "setting", "configuration",
    "preference", "option", "panel", "screen", "interface", "ui", "page", "layout", "funnel", "conversion",
    "checkout", "retention", "metric", "business", "growth", "motion", "transition", "animation", "quiet",
    "calm", "hierarchy", "spacing", "design", "taste", "visual", "polish", "craft", "research", "source",
    "citation", "evidence", "brief", "writing", "copy", "draft", "edit", "voice", "parser", "compiler",
    "pipeline", "deploy", "release", "review", "diff", "commit", "branch", "credential", "secret", "token",
    "audit", "report", "summary", "meeting", "email", "pricing", "revenue", "contract", "hiring", "agent",
    "trigger", "retry", "integration", "image", "chart", "screenshot", "video", "context", "budget", "recall",
    "provenance", "mission", "discipline", "instruction", "policies", "testing", "settings", "polished",
    "flies", "series", "status", "class", "bus", "needed", "speeding", "things", "strings", "APIs", "x86_64",
    "R&D", "e-mail", "don't", "café", "Straße", "naïve", "ΟΔΥΣΣΕΥΣ", "İstanbul", "東京", "données",
    "the", "of", "and", "with", "this", "yours", "quantum", "zephyr", "obsidian", "lattice", "heuristic",
    "ledger", "gate", "sentinel", "router", "weaver", "surgeon", "cartographer", "scout", "sweep"};

// Follows the array, so words can be added freely. A word's place matters, though: phrase favours
// the front, and an insertion changes the text that a given seed yields.
inline constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// A linear congruential generator whose state wraps modulo 2^64. The low bits of such a state
// repeat after short periods, so next returns the top 31. The state may start at zero, as the
// added constant moves it on.
struct Lcg {
  std::uint64_t s;
  std::uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(s >> 33);
  }
  // Gives 0 to n - 1. n must not be zero, as it is the divisor.
  std::size_t below(std::size_t n) { return next() % n; }
};

// Zero words give an empty string. About one gap in nine gets a comma.
inline std::string phrase(Lcg& r, std::size_t words) {
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    if (i) out += (r.below(9) == 0) ? ", " : " ";
    // Skewed towards the front of the list so that some words are common and some rare.
    const std::size_t a = r.below(kWordCount), b = r.below(kWordCount);
    // With ten words, the smaller of two draws would be the first word in 19 of 100 pairs and the
    // last in only 1.
    out += kWords[std::min(a, b)];
  }
  return out;
}

// Three documents (base, presets, imported) holding `cells` cells in all.
struct Documents {
  std::string base, presets, imported;
};

// description_words must be at least 1, as it bounds a draw. At exactly 1 the descriptions come
// out empty.
inline Documents make_documents(std::size_t cells, std::size_t description_words, std::uint64_t seed = 7) {
  using nlohmann::json;
  Lcg r{seed};
  auto make_cell = [&](std::size_t n, bool imported) {
    json c = json::object();
    c["id"] = "cell-" + std::to_string(n);
    // Some names repeat so that ties go to catalogue order.
    c["name"] = phrase(r, 1 + r.below(3));
    c["tagline"] = phrase(r, 4 + r.below(8));
    // For 40 this gives 20 to 59 words.
    c["description"] = phrase(r, description_words / 2 + r.below(description_words));
    c["category"] = kFamilies[r.below(14)];
    json tags = json::array();
    // The count, 1 to 7, is drawn once in the loop's initialiser; in the condition it would be
    // drawn anew on every turn. A cell may get the same tag twice.
    for (std::size_t k = 0, m = 1 + r.below(7); k < m; ++k) tags.push_back(phrase(r, 1));
    c["tags"] = tags;
    c["status"] = imported ? "beta" : "stable";
    c["hue"] = 2 + r.below(354);
    json caps = json::array();
    for (std::size_t k = 0, m = 4 + r.below(3); k < m; ++k) caps.push_back(phrase(r, 2 + r.below(4)));
    c["capabilities"] = caps;
    c["example"] = phrase(r, 6);
    c["model"] = "universal";
    // A constant and not the clock, so that the text depends on the arguments alone.
    c["updatedAt"] = 1767225600000;
    if (imported) c["source"] = {{"repo", "owner/repo"}, {"path", "cells/x.md"}, {"stars", 12}};
    return c;
  };
  // 1,000 cells split into 71, 5 and 924. Below 14 the base gets none, and 3 cells all go to the
  // presets document.
  const std::size_t base_n = cells / 14, presets_n = std::min<std::size_t>(5, cells - base_n);
  json base = json::object(), presets = json::object(), imported = json::object();
  json families = json::array();
  for (std::size_t f = 0; f < 14; ++f) {
    families.push_back({{"key", kFamilies[f]}, {"label", kFamilies[f]}, {"blurb", "blurb"}, {"hue", 10 * f}});
  }
  base["categories"] = families;
  json skills = json::array();
  // Shared by the three loops below, which keeps ids unique across the documents.
  std::size_t n = 0;
  for (; n < base_n; ++n) skills.push_back(make_cell(n, false));
  base["skills"] = skills;
  // These three lie in the base document only from 42 cells up, where 42 / 14 = 3.
  base["presets"] = {"cell-0", "cell-1", "cell-2"};
  base["collections"] = json::array({{{"id", "p"}, {"name", "P"}, {"description", "d"}, {"hue", 1}}});
  // The assignment above copied the list, so it can start afresh here; without this the base cells
  // would appear again among the presets.
  skills = json::array();
  for (; n < base_n + presets_n; ++n) skills.push_back(make_cell(n, false));
  presets["skills"] = skills;
  // The first cell of this same document, cell-71 in the case of 1,000. It exists whenever there
  // is at least one cell.
  presets["presets"] = {"cell-" + std::to_string(base_n)};
  skills = json::array();
  for (; n < cells; ++n) skills.push_back(make_cell(n, true));
  imported["skills"] = skills;
  // By default dump throws on text that is not valid UTF-8, so every entry of the word lists must
  // be valid.
  return {base.dump(), presets.dump(), imported.dump()};
}

}  // namespace orv::synthetic
