// The theme model, the active palette and the toolkit style made from it.
#include <gtest/gtest.h>

#include <imgui.h>

#include "shell/style.hpp"
#include "shell/theme.hpp"
#include "shell/widgets.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

// Each cast keeps the low byte of its shift, so 0x5EEAD4 becomes {0x5E, 0xEA, 0xD4}; the alpha is
// fixed at 255, so the result is opaque.
constexpr Rgba rgb(std::uint32_t hex) {
  return Rgba{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex), 255};
}

// A given id decides alone: an empty or unknown one ends at phosphor even when the accent names a
// real theme, as with "missing" and "ember". The accent counts only when the id is nullopt, and
// its match is case-sensitive: "violet" leads to ulmere, "Violet" to phosphor.
TEST(ResolveTheme, IdThenLegacyAccentThenPhosphor) {
  // A custom theme under a built-in's id. Its name is what tells the two apart, so the "My ice"
  // and "Ice" rows show that the custom list wins and that the built-in answers without it.
  ThemeDef shadow = builtin_themes()[0];
  shadow.id = "ice";
  shadow.name = "My ice";
  const std::vector<ThemeDef> customs = {shadow};
  struct Case {
    std::optional<std::string> id;
    std::string accent;
    std::vector<ThemeDef> custom;
    std::string expect_id, expect_name;
  };
  const Case cases[] = {
      {std::nullopt, "violet", {}, "ulmere", "Ulmere"},
      {std::nullopt, "Violet", {}, "phosphor", "Phosphor"},
      {std::nullopt, "ember", {}, "ember", "Ember"},
      {std::nullopt, "Ice", {}, "phosphor", "Phosphor"},
      {std::nullopt, "", {}, "phosphor", "Phosphor"},
      {std::string(""), "ice", {}, "phosphor", "Phosphor"},
      {std::string("ice"), "phosphor", customs, "ice", "My ice"},
      {std::string("ice"), "phosphor", {}, "ice", "Ice"},
      {std::string("missing"), "ember", {}, "phosphor", "Phosphor"},
  };
  for (const Case& c : cases) {
    const ThemeDef t = resolve_theme(c.id, c.accent, c.custom);
    EXPECT_EQ(t.id, c.expect_id) << c.accent;
    EXPECT_EQ(t.name, c.expect_name) << c.accent;
  }
}

// One bad slot must not cost the theme its other colours: background and accent2 are still ember's
// own. Spaces and repeated hashes are tolerated and three digits are doubled, so " ##abc " reads
// as AABBCC. "#ééé" holds six bytes after its hash in UTF-8, so a length check alone would take it
// for six digits.
TEST(PaletteFromTheme, UnreadableColoursFallBackSlotBySlot) {
  ThemeDef t = builtin_themes()[3];  // ember
  t.accent = "oops";
  t.surface2 = " ##abc ";
  t.dim = "#ééé";
  const Palette p = palette_from_theme(t);
  EXPECT_EQ(p.accent(), rgb(0x5EEAD4));
  EXPECT_EQ(p.surface2(), rgb(0xAABBCC));
  EXPECT_EQ(p.dim(), rgb(0x8A97AB));
  EXPECT_EQ(p.background(), rgb(0x0A0706));
  EXPECT_EQ(p.accent2(), rgb(0xFBBF24));
  const Palette phos = palette_from_theme(builtin_themes()[0]);
  EXPECT_EQ(phos, phosphor_palette());
  EXPECT_EQ(phos.line_strong(), rgb(0x333D4E));
}

TEST(ActivePalette, ReadsOneSlotAtATimeAfterASet) {
  // The active palette outlives this test, so it is kept here and put back at the end for whatever
  // runs next in the process.
  const Palette before = active_palette();
  const Palette ice = palette_from_theme(builtin_themes()[2]);
  set_palette(ice);
  EXPECT_EQ(palette_color(Slot::Accent), rgb(0x7DD3FC));
  EXPECT_EQ(palette_color(Slot::Surface1), rgb(0x091019));
  EXPECT_EQ(active_palette(), ice);
  set_palette(before);
}

TEST(Premultiply, TheFiguresOfTheStyleAndWidgets) {
  EXPECT_EQ(premultiply(with_alpha(rgb(0x5EEAD4), 48)), (Rgba{18, 44, 40, 48}));
  EXPECT_EQ(premultiply(with_alpha(rgb(0xFFFFFF), 4)), (Rgba{4, 4, 4, 4}));
  EXPECT_EQ(premultiply(Rgba{10, 20, 30, 0}), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(premultiply(rgb(0x123456)), rgb(0x123456));
}

ImVec4 v4(Rgba c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }
// The tolerance absorbs float rounding but stays far below one 8-bit step (1/255, about 0.004), so
// neighbouring colours still differ.
bool same(const ImVec4& a, const ImVec4& b) {
  return std::abs(a.x - b.x) < 1e-4 && std::abs(a.y - b.y) < 1e-4 && std::abs(a.z - b.z) < 1e-4 && std::abs(a.w - b.w) < 1e-4;
}

TEST(StyleFromPalette, ColoursAndSpacing) {
  const Palette p = phosphor_palette();
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiStyle style;
  style_from_palette(p, style);
  struct Case {
    int slot;
    Rgba want;
  };
  const Case cases[] = {
      {ImGuiCol_Text, p.text()},          {ImGuiCol_WindowBg, p.background()},  {ImGuiCol_PopupBg, p.surface2()},
      {ImGuiCol_Border, p.line()},        {ImGuiCol_FrameBg, p.surface1()},     {ImGuiCol_ScrollbarBg, p.surface1()},
      {ImGuiCol_TableRowBgAlt, p.surface2()}, {ImGuiCol_Button, p.surface3()},  {ImGuiCol_ButtonHovered, p.surface4()},
      {ImGuiCol_ButtonActive, p.surface4()}, {ImGuiCol_TextSelectedBg, with_alpha(p.accent(), 48)},
  };
  for (const Case& c : cases) EXPECT_TRUE(same(style.Colors[c.slot], v4(c.want))) << ImGui::GetStyleColorName(c.slot);
  EXPECT_EQ(style.ItemSpacing.x, 8);
  EXPECT_EQ(style.ItemSpacing.y, 4);
  EXPECT_EQ(style.FramePadding.x, 10);
  EXPECT_EQ(style.FramePadding.y, 6);
  EXPECT_EQ(style.ScrollbarSize, 8);
  // Rebuilding from the same palette changes nothing, whatever the style held before.
  ImGuiStyle again;
  // Starts from light colours and an odd spacing, unlike the fresh style above, so a colour slot
  // that style_from_palette left unset would differ in the loop below.
  ImGui::StyleColorsLight(&again);
  again.ItemSpacing = ImVec2(1, 1);
  style_from_palette(p, again);
  for (int i = 0; i < ImGuiCol_COUNT; ++i) EXPECT_TRUE(same(style.Colors[i], again.Colors[i])) << i;
  EXPECT_EQ(again.ItemSpacing.x, 8);
  ImGui::DestroyContext(ctx);
}

// After a theme change a text field's fill is the new surface1 and its text the new text
// colour, from the next pass on.
void field_only(AppState& state, Ui& ui) {
  // The field edits hub_query, which lets the test put text in it through the state. The hint
  // differs from that text, so finding "x" means the field's content was drawn.
  TextEditOptions o;
  o.id = "themed";
  o.hint = "themed";
  ui.text_edit(state.hub.hub_query, o);
}

TEST(StyleFromPalette, ATextFieldTakesANewThemeFromTheNextPass) {
  testing::UiDriver d(testing::DriverOptions::drawing(field_only));
  d.start().pass();
  const Palette before = active_palette();
  // The switch reaches the state's palette at once, while the active palette and the toolkit style
  // follow only when the next pass runs. The checks before and after d.pass() pin both halves.
  switch_theme(d.state(), builtin_themes()[3], d.shell());
  const Palette ember = palette_from_theme(builtin_themes()[3]);
  EXPECT_EQ(d.state().theme_state.palette, ember);
  // Not within the pass that switched.
  ImGui::SetCurrentContext(d.shell().context());
  // The style is read from the toolkit's current context, so the shell's own context has to be
  // current for these checks.
  EXPECT_EQ(active_palette(), before);
  EXPECT_FALSE(same(ImGui::GetStyle().Colors[ImGuiCol_FrameBg], v4(ember.surface1())));
  d.state().hub.hub_query = "x";
  d.pass();
  EXPECT_TRUE(same(ImGui::GetStyle().Colors[ImGuiCol_FrameBg], v4(ember.surface1())));
  EXPECT_TRUE(same(ImGui::GetStyle().Colors[ImGuiCol_Text], v4(ember.text())));
  EXPECT_EQ(active_palette(), ember);
  const Shape* text = d.find_text("x");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->color, ember.text());
}

}  // namespace
}  // namespace orv
