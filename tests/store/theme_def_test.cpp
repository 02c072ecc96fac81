/*
 * Pins the built-in themes and the way a theme record is read from JSON, where `background` is
 * required but other colours, such as `surface1`, fall back to those of the first built-in theme.
 */
#include "store/theme_def.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(BuiltinThemes, FourInOrderWithTheirAccents) {
  const auto themes = builtin_themes();
  ASSERT_EQ(themes.size(), 4u);
  const char* ids[] = {"phosphor", "ulmere", "ice", "ember"};
  const char* accents[] = {"#5EEAD4", "#9D8BFF", "#7DD3FC", "#F5A97F"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(themes[i].id, ids[i]);
    EXPECT_EQ(themes[i].accent, accents[i]);
  }
  // The phosphor accent is held both as hex text and as a constant, and the two must change
  // together.
  EXPECT_EQ(parse_hex_color(themes[0].accent, {}), kPhosphorAccent);
}

TEST(ThemeDefRecord, MissingColoursTakePhosphorsAndCloneIsDeep) {
  auto t = read_record_text<ThemeDef>(R"({"id": "mine", "name": "Mine", "background": "#000000"})");
  ASSERT_TRUE(t) << t.error();
  const ThemeDef phosphor = builtin_themes()[0];
  EXPECT_EQ(t->blurb, "");
  EXPECT_EQ(t->surface1, phosphor.surface1);
  EXPECT_EQ(t->accent2, phosphor.accent2);
  ThemeDef copy = clone_theme_def(*t);
  copy.name = "Other";
  EXPECT_EQ(t->name, "Mine");
  // A missing key is reported at the closing brace, here character 24, while the array form below
  // reports a length instead of a field name.
  auto missing = read_record_text<ThemeDef>(R"({"id": "x", "name": "X"})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "missing field `background` at line 1 column 24");
  auto short_array = read_record_text<ThemeDef>(R"(["x", "X", ""])");
  ASSERT_FALSE(short_array);
  EXPECT_EQ(short_array.error(), "invalid length 3, expected struct ThemeDef with 15 elements at line 1 column 14");
}

}  // namespace
}  // namespace orv
