// The code points the first atlas is baked with come from the records' texts directly; they
// must be exactly those of the written workspace.json and control.json, in the same order.
#include <gtest/gtest.h>

#include "control/control_file.hpp"
#include "control/records.hpp"
#include "shell/app_state.hpp"
#include "shell/fonts.hpp"
#include "shell/texts_arrived.hpp"
#include "store/workspace_json.hpp"
#include "support/generated_workspace.hpp"

namespace orv {
namespace {

// Gives every string value of a stored form (and every key of a free-form value below it) a
// code point of its own, so that a field the walk missed shows as a missing code point.
void tag_strings(json::Value& v, char32_t& next, bool keys) {
  auto tag = [&](std::string& s) {
    char32_t c = next++;
    char buf[4];
    const std::size_t n = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (n == 2) {
      buf[0] = static_cast<char>(0xC0 | (c >> 6));
    } else if (n == 3) {
      buf[0] = static_cast<char>(0xE0 | (c >> 12));
    } else {
      buf[0] = static_cast<char>(0xF0 | (c >> 18));
    }
    for (std::size_t k = 1; k < n; ++k) buf[k] = static_cast<char>(0x80 | ((c >> (6 * (n - 1 - k))) & 0x3F));
    s.append(buf, n);
  };
  if (v.is_string()) {
    tag(v.get_ref<std::string&>());
  } else if (v.is_object()) {
    json::Value out = json::Value::object();
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::string key = it.key();
      // Free-form maps (a theme's colours, say) are whatever the user stored; record keys stay.
      if (keys) tag(key);
      json::Value inner = it.value();
      tag_strings(inner, next, keys || key == "colors" || key == "vars");
      out[key] = std::move(inner);
    }
    v = std::move(out);
  } else if (v.is_array()) {
    for (auto& e : v) tag_strings(e, next, keys);
  }
}

std::vector<char32_t> written_code_points(const AppState& s) {
  return text_code_points(write_workspace_json(s.workspace) + write_control_text(s.control));
}

TEST(StoredCodePoints, AreThoseOfTheWrittenFormsForEveryField) {
  char32_t next = 0x4E00;  // one block of wide letters, then the supplementary planes
  AppState s;
  json::Value ws = json::Value::parse(write_workspace_json(testing::generated_workspace(40, 7)));
  tag_strings(ws, next, false);
  auto workspace = read_workspace_json(ws.dump());
  ASSERT_TRUE(workspace.ok()) << workspace.error();
  s.workspace = std::move(*workspace);
  next = 0x20000;
  json::Value ctl = json::Value::parse(write_control_text(default_control()));
  tag_strings(ctl, next, false);
  auto control = read_control_text(ctl.dump());
  ASSERT_TRUE(control.ok()) << control.error();
  s.control = std::move(*control);

  const std::vector<char32_t> written = written_code_points(s);
  // The fixture reaches far: every note's fields, runs, packs, the theme and the control plane.
  ASSERT_GT(next - 0x20000, 10u);
  ASSERT_GT(written.size(), 200u);
  EXPECT_EQ(stored_code_points(s), written);

  // The registry is handed the same set for its next rebuild.
  FontRegistry fonts;
  fonts.build(glyph_code_points(nullptr));
  texts_arrived(s, fonts);
  fonts.finish();
  for (char32_t c : written) EXPECT_TRUE(fonts.baked(c)) << static_cast<std::uint32_t>(c);
}

TEST(StoredCodePoints, AnAsciiWorkspaceHasNone) {
  AppState s;
  s.workspace.name = "plain";
  EXPECT_EQ(stored_code_points(s), written_code_points(s));
  s.workspace.name = "plain then caf\xC3\xA9";
  EXPECT_EQ(stored_code_points(s), std::vector<char32_t>{U'\u00E9'});
}

}  // namespace
}  // namespace orv
