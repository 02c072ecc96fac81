#pragma once
// Brains made from a seed: titles from a small word list in mixed letter case (so that links
// meet titles in other cases, titles repeat and some match nothing), bodies with links in every
// form the scanner knows (spaces and no-break spaces inside, repeats, nesting, unclosed ones,
// empty ones, letters outside ASCII), stubs among them.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "store/records.hpp"

namespace orv::synthetic {

inline std::vector<Note> brain(std::uint32_t seed, std::size_t count, std::size_t links_per_note = 4) {
  static const char* const words[] = {"Doctrine", "dynamic island", "Second brain", "Reasoning cells",
                                      "signal & noise", "\xC3\x9C" "ber", "\xC3\xBC" "ber", "Orvelant",
                                      "ledger", "Cache", "cache", "x", "graph", "Missing title"};
  constexpr std::size_t kWords = sizeof words / sizeof words[0];
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  auto vary_case = [&](std::string s) {
    for (char& c : s) {
      if (pick(3) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      else if (pick(3) == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return s;
  };
  std::vector<Note> notes;
  for (std::size_t i = 0; i < count; ++i) {
    Note n;
    n.id = "note_" + std::to_string(i);
    n.title = pick(4) == 0 ? vary_case(words[pick(kWords)]) : std::string(words[pick(kWords)]) + " " + std::to_string(pick(count + 1));
    n.stub = pick(6) == 0;
    if (!n.stub || pick(2) == 0) {
      const std::size_t links = pick(links_per_note + 1);
      for (std::size_t k = 0; k < links; ++k) {
        std::string target = pick(2) == 0 ? vary_case(words[pick(kWords)])
                                           : std::string(words[pick(kWords)]) + " " + std::to_string(pick(count + 1));
        switch (pick(8)) {
          case 0: n.body += "[[ " + target + "\xC2\xA0]] "; break;
          case 1: n.body += "[[" + target + "]] and again [[" + target + "]] "; break;
          case 2: n.body += "[[a [[" + target + "]] c]] "; break;
          case 3: n.body += "[[   ]] [[]] "; break;
          case 4: n.body += "[[[" + target + "]] "; break;
          default: n.body += "see [[" + target + "]], "; break;
        }
        n.body += "text ";
      }
      if (pick(10) == 0) n.body += "[[never closed";
    }
    if (pick(3) == 0) n.tags = {"t" + std::to_string(pick(5))};
    n.source = "workspace";
    n.createdAt = n.updatedAt = static_cast<std::int64_t>(i);
    notes.push_back(std::move(n));
  }
  return notes;
}

}  // namespace orv::synthetic
