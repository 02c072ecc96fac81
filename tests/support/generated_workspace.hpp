#pragma once
// A grown workspace made from a seed: the sample plus `notes` notes of about 1.3 KB each as
// workspace.json holds them (bodies of prose with links, quotes, back-slashes, line ends, tabs,
// an odd control character and text outside ASCII), runs, packs of both kinds, a full list of
// call times and a custom theme, so that every field and every escape of the file is met.
#include <cstdint>
#include <random>
#include <string>

#include "store/records.hpp"
#include "store/seed.hpp"

namespace orv::testing {

inline Workspace generated_workspace(std::size_t notes, std::uint32_t seed = 1) {
  static const char* const words[] = {"ledger", "cache", "graph", "doctrine", "the", "a", "of", "and", "route",
                                      "\xC3\xBC" "ber", "caf\xC3\xA9", "\xE2\x80\x94", "\xF0\x9F\x93\x9D", "signal",
                                      "noise", "island", "capsule", "verify", "claim", "stop"};
  constexpr std::size_t kWords = sizeof words / sizeof words[0];
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::int64_t t0 = 1'700'000'000'000;

  Workspace w = seed_workspace(t0);
  w.revision = 41;
  for (std::size_t i = 0; i < notes; ++i) {
    std::string body;
    while (body.size() < 1'050) {
      switch (pick(40)) {
        case 0: body += "[[Note " + std::to_string(pick(notes + 1)) + "]] "; break;
        case 1: body += "\"quoted\" "; break;
        case 2: body += "C:\\path\\to "; break;
        case 3: body += "\n\n"; break;
        case 4: body += "\t"; break;
        case 5: body += pick(4) == 0 ? "\x01" : "\r\n"; break;
        default: body += words[pick(kWords)]; body += ' '; break;
      }
    }
    Note n = seed_note("note_g" + std::to_string(i), "Note " + std::to_string(i), std::move(body),
                       pick(3) == 0 ? std::vector<std::string>{} : std::vector<std::string>{"t" + std::to_string(pick(7))},
                       pick(50) == 0, t0 - static_cast<std::int64_t>(i) * 1'000);
    n.source = pick(5) == 0 ? "" : "workspace";
    w.notes.push_back(std::move(n));
  }
  for (std::size_t i = 0; i < notes / 10; ++i) {
    Run r = seed_run("run_g" + std::to_string(i), "mission-complete", "Mission Complete", "Prove it is done.",
                     i % 7 ? "success" : "failed", 900 + i, i % 7 ? 100 : 60, t0 - static_cast<std::int64_t>(i));
    if (i % 3 == 0) r.tokens = 1'000 + i;
    if (i % 5 == 0) r.completion.reset();
    r.source = "workspace";
    w.runs.push_back(std::move(r));
  }
  w.customPacks.push_back(Pack{"pack_a", "Mine", "My own.", {"rust", "taste-skill"}, 170, t0, true});
  w.customPacks.push_back(Pack{"pack_b", "Empty", "", {}, 65535, 0, false});
  w.mutedPresets = {"goal-contract"};
  for (int k = 0; k < 512; ++k) w.mcpCallTimes.push_back(t0 - 512 + k);
  w.mcpCalls = 9'000;
  w.lastAgentAt = t0;
  ThemeDef theme;
  theme.id = "custom-dusk";
  theme.name = "Dusk \"mine\"";
  theme.blurb = "Warm.";
  theme.background = "#101010";
  w.appearance.customThemes.push_back(theme);
  w.appearance.theme.reset();
  return w;
}

}  // namespace orv::testing
