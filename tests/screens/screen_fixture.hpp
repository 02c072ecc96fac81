#pragma once
// Helpers of the Brain and Settings driver tests: the file as saved, and texts as drawn.
#include <gtest/gtest.h>

#include <string>

#include "shell/widgets.hpp"
#include "store/workspace_json.hpp"
#include "ui_driver.hpp"

namespace orv::testing {

inline DriverOptions sized(Vec2 size) {
  DriverOptions o;
  o.size = size;
  return o;
}

inline Workspace saved(UiDriver& d) {
  auto w = read_workspace_json(d.read_file("workspace.json"));
  EXPECT_TRUE(w) << w.error();
  return w ? *w : Workspace{};
}

inline const Note* find_note(const Workspace& w, std::string_view title) {
  for (const auto& n : w.notes) {
    if (n.title == title) return &n;
  }
  return nullptr;
}

// Selects all of a focused field's text and types over it.
inline void retype(UiDriver& d, std::string_view text) {
  d.key(Key::A, ModCtrl);
  d.key(Key::Backspace);
  if (!text.empty()) d.type(text);
}

}  // namespace orv::testing
