/*
 * Pins how a new custom theme is derived from the active one, along with the small lookups for
 * theme cards and colour tokens. The draft cases share one table: each row gives an active theme
 * and the existing custom ones, and the loop compares the resulting id, name, blurb and token
 * texts.
 */
#include "screens/settings/theme_drafts.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

ThemeDef theme(std::string id, std::string accent = "#123456") {
  ThemeDef t = builtin_themes()[0];
  t.id = std::move(id);
  t.accent = std::move(accent);
  return t;
}

// The number in the id is the lowest one free for its base, while the name's number is one more
// than the count of themes whose id holds "custom". With phosphor-custom-1 and ice-custom-1
// present, a draft from ice becomes ice-custom-2 but is named Custom 3.
TEST(NewThemeDraft, IdsCountPerBaseAndNamesCountEveryCustomTheme) {
  const ThemeDef phosphor = builtin_themes()[0], ice = builtin_themes()[2];
  const struct {
    const char* what;
    ThemeDef active;
    std::vector<ThemeDef> customs;
    const char* id;
    const char* name;
  } cases[] = {
      {"first", phosphor, {}, "phosphor-custom-1", "Custom 1"},
      {"from a custom one", theme("phosphor-custom-1"), {theme("phosphor-custom-1")}, "phosphor-custom-2", "Custom 2"},
      {"per base", ice, {theme("phosphor-custom-1"), theme("ice-custom-1")}, "ice-custom-2", "Custom 3"},
      {"a freed id is reused", phosphor, {theme("phosphor-custom-2")}, "phosphor-custom-1", "Custom 2"},
      {"the base is lower-cased up to the first dash", theme("My-Theme"), {theme("My-Theme")}, "my-custom-1",
       "Custom 1"},
      {"ids without custom do not count for the name", theme("Dusk"), {theme("Dusk")}, "dusk-custom-1", "Custom 1"},
  };
  for (const auto& c : cases) {
    const ThemeDef d = new_theme_draft(c.active, c.customs);
    EXPECT_EQ(d.id, c.id) << c.what;
    EXPECT_EQ(d.name, c.name) << c.what;
    EXPECT_EQ(d.blurb, "Your own token set, stored in this workspace.") << c.what;
    for (const auto& token : kThemeTokens) EXPECT_EQ(d.*token.text, c.active.*token.text) << c.what << token.label;
  }
}

TEST(ThemeCards, WidthAndTag) {
  // Half of what is left after a gap of 12, so (400 - 12) / 2 = 194, with 120 as the floor.
  EXPECT_EQ(theme_card_width(400), 194);
  EXPECT_EQ(theme_card_width(252), 120);
  EXPECT_EQ(theme_card_width(100), 120);  // a row of two is then wider than the content
  EXPECT_STREQ(theme_card_tag("phosphor"), "built-in");
  EXPECT_STREQ(theme_card_tag("Dusk"), "built-in");
  EXPECT_STREQ(theme_card_tag("ice-custom-1"), "custom");
  // The word anywhere in the id makes a theme custom, with or without dashes around it.
  EXPECT_STREQ(theme_card_tag("mycustomtheme"), "custom");
}

TEST(ThemeTokens, OrderAndPickedColourText) {
  EXPECT_STREQ(kThemeTokens[0].label, "background");
  EXPECT_STREQ(kThemeTokens[6].label, "muted text");
  EXPECT_EQ(kThemeTokens[9].text, &ThemeDef::lineStrong);
  EXPECT_EQ(kThemeTokens[11].text, &ThemeDef::accent2);
  // Alpha is dropped, and 0x0c keeps its leading zero.
  EXPECT_EQ(hex_color_text({0x7d, 0xd3, 0x0c, 255}), "#7DD30C");
  EXPECT_EQ(theme_token_columns(560), 1);
  EXPECT_EQ(theme_token_columns(561), 2);
}

}  // namespace
}  // namespace orv
