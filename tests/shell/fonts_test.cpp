// Every glyph the window shows resolves in every baked font, the fallback font included.
#include <gtest/gtest.h>

#include <imgui.h>

#include <set>

#include "core/json_write.hpp"
#include "core/unicode.hpp"
#include "shell/fonts.hpp"
#include "standin/seeded_workspace.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

TEST(Fonts, EveryBakedFontHasEveryGlyphTheWindowUses) {
  testing::UiDriver d;
  d.start();
  const std::vector<char32_t> points = glyph_code_points(&d.state().catalogue);
  // Latin-1, the thin space in the monospace font and the menu mark in the proportional one.
  for (char32_t c : {U'\u00e9', U'\u00ff', U'\u2009', U'\u2304', U'\u2014', U'\u2026', U'\u00b7', U'\u2318'}) {
    EXPECT_NE(std::find(points.begin(), points.end(), c), points.end()) << static_cast<unsigned>(c);
  }
  for (FontFamily family : {FontFamily::Proportional, FontFamily::Italic, FontFamily::Mono}) {
    for (float size : baked_sizes(family)) {
      ImFont* font = d.shell().fonts().get({size, family});
      ASSERT_NE(font, nullptr);
      ASSERT_EQ(font->FontSize, size);
      for (char32_t c : points) {
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << "U+" << std::hex << static_cast<unsigned>(c) << " at " << size << " family " << static_cast<int>(family);
      }
    }
  }
  EXPECT_TRUE(d.font_misses().empty());
}

std::set<char32_t> code_points_of(std::string_view text) {
  std::set<char32_t> out;
  for (std::size_t i = 0; i < text.size();) out.insert(unicode::next_code_point(text, i));
  return out;
}

// What the program shows of its own data and of what the hosted stand-in serves has a glyph of
// its own in every baked font once the window has seen it.
TEST(Fonts, TheSampleWorkspaceTheStandInAndTheCatalogueHaveRealGlyphs) {
  testing::UiDriver d;
  d.start();
  FontRegistry& fonts = d.shell().fonts();
  const std::string sample = write_workspace_json(seed_workspace(1700000000000));
  const std::string hosted =
      json::compact(standin::SeededWorkspace::seed_snapshot()) + json::compact(standin::SeededWorkspace::seed_catalog());
  fonts.want(hosted);
  fonts.finish();
  d.pass();
  std::set<char32_t> points = code_points_of(sample + hosted);
  for (char32_t c : glyph_code_points(&d.state().catalogue)) points.insert(c);
  for (FontFamily family : {FontFamily::Proportional, FontFamily::Italic, FontFamily::Mono}) {
    for (float size : baked_sizes(family)) {
      for (char32_t c : points) {
        if (c < 0x20 || c == 0x7F) continue;  // control characters draw nothing
        EXPECT_TRUE(fonts.has_glyph({size, family}, c))
            << "U+" << std::hex << static_cast<unsigned>(c) << " at " << size << " family " << static_cast<int>(family);
      }
    }
  }
}

// Text that arrives after the first bake (typed here) is baked by a rebuild; what no font has
// is drawn as one box, and the field keeps its bytes.
TEST(Fonts, NewCodePointsGrowTheAtlasAndUnknownOnesShowOneBox) {
  testing::UiDriver d;
  d.start();
  FontRegistry& fonts = d.shell().fonts();
  const char32_t unknown = 0x10FFFD;  // a private use code point no font draws
  const std::string typed = "\u5149\u03A9\U0001F680\U0001F469\u200D\U0001F4BB\U0010FFFD";
  const std::uint64_t before = fonts.generation();
  EXPECT_FALSE(fonts.baked(0x5149));
  d.shell().text(typed);
  d.pass();
  fonts.finish();
  d.pass();
  EXPECT_GT(fonts.generation(), before);
  ImFont* font = fonts.get(FontId::prop(12.5f));
  EXPECT_EQ(ImGui::GetIO().Fonts, fonts.atlas());
  for (char32_t c : {U'\u5149', U'\u03A9', U'\U0001F680', U'\U0001F469', U'\U0001F4BB'}) {
    EXPECT_TRUE(fonts.baked(c));
    EXPECT_TRUE(fonts.has_glyph(FontId::prop(12.5f), c)) << std::hex << static_cast<unsigned>(c);
    EXPECT_TRUE(fonts.has_glyph(FontId::mono(9.0f), c)) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_TRUE(fonts.baked(unknown));
  EXPECT_FALSE(fonts.has_glyph(FontId::prop(12.5f), unknown));
  EXPECT_EQ(font->FindGlyph(static_cast<ImWchar>(unknown)), font->FindGlyphNoFallback(kMissingGlyph));
  // The toolkit's characters hold every code point.
  EXPECT_EQ(sizeof(ImWchar), 4u);
}

TEST(Fonts, AnUnbakedSizeIsAMiss) {
  testing::UiDriver d;
  d.start();
  d.shell().fonts().get(FontId::prop(16.25f));
  ASSERT_EQ(d.font_misses().size(), 1u);
  EXPECT_EQ(d.font_misses()[0].size, 16.25f);
  EXPECT_EQ(embedded_font("inter").size(), 258992u);
  EXPECT_EQ(embedded_font("jetbrains-mono").size(), 202496u);
  EXPECT_GT(embedded_font("droid-fallback").size(), 1000000u);
  EXPECT_GT(embedded_font("symbola").size(), 1000000u);
}

}  // namespace
}  // namespace orv
