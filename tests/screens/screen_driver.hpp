/*
 * Lets screen tests ask two things: what the last save wrote to workspace.json, and what the last
 * pass drew. The file helpers count entries in the parsed JSON, and the shape helpers filter the
 * driver's shape list by kind, size or exact text.
 */
#pragma once
// Helpers for driving the catalogue screens through the headless UI driver.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/theme.hpp"
#include "shell/widgets.hpp"
#include "ui_driver.hpp"

namespace orv::testing {

// workspace.json as the last save left it.
inline nlohmann::json workspace_file(const UiDriver& d) { return nlohmann::json::parse(d.read_file("workspace.json")); }

inline std::size_t installs_of(const nlohmann::json& w, const std::string& id) {
  std::size_t n = 0;
  // The comparison adds 0 or 1, so duplicates show up as 2. The `installed` key must exist, since
  // a const lookup does not create it.
  for (const auto& i : w["installed"]) n += i["skillId"] == id;
  return n;
}

inline std::size_t mutes_of(const nlohmann::json& w, const std::string& id) {
  std::size_t n = 0;
  // A file without `mutedPresets` counts as zero mutes.
  for (const auto& m : w.value("mutedPresets", nlohmann::json::array())) n += m == id;
  return n;
}

inline bool near(float a, float b) { return std::fabs(a - b) < 0.01f; }

// The shapes of one kind and size, in paint order.
inline std::vector<const Shape*> shapes_sized(const UiDriver& d, ShapeKind kind, float w, float h) {
  // The pointers refer into the driver's own list, so use them before it is rebuilt.
  std::vector<const Shape*> out;
  for (const Shape& s : d.shapes()) {
    if (s.kind == kind && near(s.rect.width(), w) && near(s.rect.height(), h)) out.push_back(&s);
  }
  return out;
}

inline std::size_t count_text(const UiDriver& d, std::string_view text) {
  std::size_t n = 0;
  // The whole text has to match, not a part of it.
  for (const Shape& s : d.shapes()) n += s.kind == ShapeKind::Text && s.text == text;
  return n;
}

inline std::vector<const Shape*> all_texts(const UiDriver& d, std::string_view text) {
  std::vector<const Shape*> out;
  for (const Shape& s : d.shapes()) {
    if (s.kind == ShapeKind::Text && s.text == text) out.push_back(&s);
  }
  return out;
}

}  // namespace orv::testing
