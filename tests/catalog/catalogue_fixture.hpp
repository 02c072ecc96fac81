#pragma once
// Small catalogues written as documents, built through the real build.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalog/catalogue.hpp"

namespace orv::testing {

using Json = nlohmann::json;

// A cell object with the required keys; `extra` members are merged in (and may replace them).
inline Json cell(const std::string& id, const std::string& name, Json extra = Json::object()) {
  Json c = {{"id", id},     {"name", name},  {"tagline", ""}, {"description", ""}, {"category", "engineering"},
            {"tags", Json::array()}, {"status", "stable"}, {"hue", 26}};
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return c;
}

inline Json families() {
  return Json::array({{{"key", "engineering"}, {"label", "Engineering"}, {"blurb", "b"}, {"hue", 26}},
                      {{"key", "design"}, {"label", "Design"}, {"blurb", "b"}, {"hue", 312}}});
}

// Base document holding `cells`, the families above and `presets`.
inline CellCatalogue catalogue_of(const std::vector<Json>& cells, const std::vector<std::string>& presets = {},
                                  const std::vector<Json>& imported = {}) {
  Json base = {{"skills", cells}, {"categories", families()}, {"presets", presets}};
  Json imp = {{"skills", imported}};
  auto built = build_catalogue_from(base.dump(), "{}", imp.dump());
  EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
  return std::move(built).value();
}

// `n` cells that hold nothing but a filler word, to set the catalogue size.
inline std::vector<Json> filler(std::size_t n) {
  std::vector<Json> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(cell("filler-" + std::to_string(i), "filler"));
  return out;
}

}  // namespace orv::testing
