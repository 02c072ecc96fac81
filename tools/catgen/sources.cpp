// Invented origins for the imported layer. Owners are made-up words, hosts sit under the
// reserved .example domain, so no record points at a real person or repository.
#include <array>

#include <fmt/format.h>

#include "catgen.hpp"

namespace catgen {
namespace {

constexpr std::array<std::string_view, 24> kOnsets{
    "b", "br", "d", "dr", "f", "fl", "g", "gr", "k", "kl", "m", "n",
    "p", "pl", "qu", "r", "s", "sk", "t", "th", "v", "vr", "z", "zh"};
constexpr std::array<std::string_view, 10> kVowels{"a", "e", "i", "o", "u", "ae", "ei", "io", "ou", "y"};
constexpr std::array<std::string_view, 10> kCodas{"", "", "n", "r", "l", "x", "th", "m", "sk", "v"};

constexpr std::array<std::string_view, 12> kRepoKinds{
    "cells", "agent-cells", "playbooks", "field-notes", "prompt-kit", "cell-library",
    "working-notes", "recipes", "handbook", "practice-cards", "toolbox", "guides"};
constexpr std::array<std::string_view, 4> kFolders{"cells", "playbooks", "docs/cells", "library"};
constexpr std::array<std::string_view, 8> kLicences{
    "MIT", "Apache-2.0", "BSD-3-Clause", "CC-BY-4.0", "ISC", "MPL-2.0", "CC0-1.0", "BSD-2-Clause"};

constexpr std::size_t kReposPerFamily = 40;

std::string invented_word(Rng& rng, std::size_t syllables) {
  std::string w;
  for (std::size_t i = 0; i < syllables; ++i) {
    w += kOnsets[rng.below(kOnsets.size())];
    w += kVowels[rng.below(kVowels.size())];
  }
  w += kCodas[rng.below(kCodas.size())];
  return w;
}

struct Repo {
  std::string owner, name, folder, licence, commit;
  std::uint64_t stars;
};

Repo make_repo(std::string_view family, std::size_t index) {
  Rng rng(fnv1a(family) * 31 + index * 7919 + 17);
  Repo r;
  r.owner = invented_word(rng, 2 + rng.below(2));
  r.name = rng.below(3) == 0 ? fmt::format("{}-{}", family, kRepoKinds[rng.below(kRepoKinds.size())])
                             : fmt::format("{}-{}", invented_word(rng, 2), kRepoKinds[rng.below(kRepoKinds.size())]);
  r.folder = std::string(kFolders[rng.below(kFolders.size())]);
  r.licence = std::string(kLicences[rng.below(kLicences.size())]);
  for (int i = 0; i < 40; ++i) r.commit += "0123456789abcdef"[rng.below(16)];
  // Most repositories are small; a few are popular.
  std::uint64_t roll = rng.below(1000);
  r.stars = roll < 700 ? rng.below(400) : roll < 950 ? 400 + rng.below(4000) : 4400 + rng.below(40000);
  return r;
}

}  // namespace

CellSource imported_source(std::size_t ordinal, std::string_view family, std::string_view id) {
  Repo r = make_repo(family, (fnv1a(id) + ordinal) % kReposPerFamily);
  CellSource s;
  s.repo = r.owner + "/" + r.name;
  s.path = fmt::format("{}/{}.md", r.folder, id);
  s.url = fmt::format("https://code.example/{}/blob/{}/{}", s.repo, r.commit, s.path);
  s.license = r.licence;
  s.stars = r.stars;
  s.commit = r.commit;
  return s;
}

}  // namespace catgen
