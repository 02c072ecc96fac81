// Every glyph the window shows resolves in every baked font, the fallback font included.
#include <gtest/gtest.h>

#include <imgui.h>

#include <set>

#include "shell/fonts.hpp"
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
        if (c > 0xFFFF) continue;  // the toolkit's code points are 16-bit
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << "U+" << std::hex << static_cast<unsigned>(c) << " at " << size << " family " << static_cast<int>(family);
      }
    }
  }
  EXPECT_TRUE(d.font_misses().empty());
}

TEST(Fonts, TheCatalogueUsesNoCodePointBeyondTheToolkitsRange) {
  const auto points = glyph_code_points(&testing::shared_catalogue());
  for (char32_t c : points) EXPECT_LE(c, 0xFFFFu) << std::hex << static_cast<unsigned>(c);
}

TEST(Fonts, AnUnbakedSizeIsAMiss) {
  testing::UiDriver d;
  d.start();
  d.shell().fonts().get(FontId::prop(16.25f));
  ASSERT_EQ(d.font_misses().size(), 1u);
  EXPECT_EQ(d.font_misses()[0].size, 16.25f);
  EXPECT_EQ(embedded_font("inter").size(), 258992u);
  EXPECT_EQ(embedded_font("jetbrains-mono").size(), 202496u);
}

}  // namespace
}  // namespace orv
