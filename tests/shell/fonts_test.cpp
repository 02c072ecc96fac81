// Every glyph the window shows resolves in every baked font, the fallback font included.
#include <gtest/gtest.h>

#include <imgui.h>

#include <atomic>
#include <cstring>
#include <set>

#include "core/json_write.hpp"
#include "core/unicode.hpp"
#include "shell/fonts.hpp"
#include "standin/seeded_workspace.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "support/temp_folder.hpp"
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
  EXPECT_EQ(ImGui::GetIO().Fonts, fonts.atlas().toolkit());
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

// One sample of every script the window is expected to draw, and an emoji of every Unicode
// version from 1.1 to 15.0.
struct Sample {
  const char* script;
  std::u32string text;
};
const Sample kScripts[] = {
    {"Latin", U"\u0141\u011F\u0150\u0175"},      {"Greek", U"\u03A9\u03B1\u03B2\u03B3"},
    {"Cyrillic", U"\u0416\u0434\u0444\u044F"},   {"Hebrew", U"\u05E9\u05DC\u05D5\u05DD"},
    {"Arabic", U"\u0628\u062A\u062B\u062C"},     {"Devanagari", U"\u0915\u0916\u0917\u0918"},
    {"Bengali", U"\u0995\u0996\u0997\u0998"},    {"Thai", U"\u0E01\u0E02\u0E04\u0E07"},
    {"Hangul", U"\uD55C\uAD6D\uC5B4\uAE00"},     {"CJK", U"\u65E5\u672C\u8A9E\u5B57"},
};
const char32_t kEmojiByVersion[] = {
    0x231A,   // 1.1
    0x2615,   // 4.0
    0x2B50,   // 5.1
    0x26F5,   // 5.2
    0x1F680,  // 6.0
    0x1F600,  // 6.1
    0x1F6EB,  // 7.0
    0x1F914,  // 8.0
    0x1F951,  // 9.0
    0x1F9E0,  // 10.0
    0x1F9EA,  // 11.0
    0x1F9A9,  // 12.0
    0x1FAC0,  // 13.0
    0x1FAE0,  // 14.0
    0x1FAE8,  // 15.0
};

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) unicode::append_utf8(out, c);
  return out;
}

FontRegistry& fonts_with(testing::UiDriver& d, const std::string& text) {
  d.start();
  FontRegistry& fonts = d.shell().fonts();
  fonts.want(text);
  fonts.finish();
  d.pass();
  return fonts;
}

TEST(Fonts, CodePointsWaitUntilTheirAtlasIsInPlaceAndItsRebuildSaysWhenItIsDone) {
  testing::UiDriver d;
  d.start();
  FontRegistry& fonts = d.shell().fonts();
  std::atomic<int> told{0};
  fonts.on_rebuilt([&told] { ++told; });
  const char32_t asked = 0xF0A51;  // private use: no other test asks for it
  EXPECT_FALSE(fonts.waiting());
  fonts.want(asked);
  EXPECT_TRUE(fonts.waiting());  // asked for, no rebuild started yet
  fonts.update();  // starts the rebuild
  EXPECT_TRUE(fonts.waiting());
  EXPECT_FALSE(fonts.baked(asked));
  EXPECT_TRUE(fonts.finish());
  EXPECT_EQ(told.load(), 1);
  EXPECT_FALSE(fonts.waiting());
  EXPECT_TRUE(fonts.baked(asked));
  fonts.on_rebuilt({});
}

TEST(Fonts, EveryScriptIsDrawnByAFontOfItsOwnInEveryFamily) {
  testing::UiDriver d;
  std::string all;
  for (const Sample& s : kScripts) all += utf8(s.text);
  FontRegistry& fonts = fonts_with(d, all);
  for (const Sample& s : kScripts) {
    for (char32_t c : s.text) {
      for (FontId id : {FontId::prop(13.5f), FontId::italic(12.5f), FontId::mono(9.5f), FontId::prop(27.0f)}) {
        EXPECT_TRUE(fonts.has_glyph(id, c)) << s.script << " U+" << std::hex << unsigned(c);
        const std::string by = fonts.font_for(id.family, c);
        // The last resort draws every letter of the basic plane, but as a coarse bitmap.
        EXPECT_TRUE(!by.empty() && by.rfind("unifont", 0) != 0) << s.script << " drawn by '" << by << "'";
      }
    }
  }
  // No monospaced font has Hebrew: the monospaced chain borrows it.
  EXPECT_EQ(fonts.font_for(FontFamily::Mono, U'\u05E9'), "noto-sans-hebrew");
}

TEST(Fonts, EmojiOfEveryVersionArePicturesInTheirOwnColours) {
  testing::UiDriver d;
  FontRegistry& fonts = fonts_with(d, utf8({std::begin(kEmojiByVersion), std::end(kEmojiByVersion)}));
  const FontAtlas::Pixels texture = fonts.atlas().rgba();
  const unsigned char* pixels = texture.data;
  const int w = texture.width, h = texture.height;
  for (char32_t c : kEmojiByVersion) {
    EXPECT_TRUE(unicode::is_emoji_presentation(c)) << std::hex << unsigned(c);
    for (FontId id : {FontId::prop(13.5f), FontId::mono(9.5f), FontId::prop(8.5f)}) {
      EXPECT_EQ(fonts.font_for(id.family, c), "noto-color-emoji") << std::hex << unsigned(c);
      const ImFontGlyph* g = fonts.get(id)->FindGlyphNoFallback(static_cast<ImWchar>(c));
      ASSERT_NE(g, nullptr) << std::hex << unsigned(c);
      EXPECT_TRUE(g->Colored);
      // Its place in the texture holds colour: pixels whose red, green and blue differ.
      int coloured = 0;
      for (int y = static_cast<int>(g->V0 * h); y < static_cast<int>(g->V1 * h); ++y) {
        for (int x = static_cast<int>(g->U0 * w); x < static_cast<int>(g->U1 * w); ++x) {
          const unsigned char* p = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
          const int r = p[0], gr = p[1], b = p[2];
          const int spread = std::max({r, gr, b}) - std::min({r, gr, b});
          if (p[3] > 128 && spread >= 30 && r != gr && gr != b && r != b) ++coloured;
        }
      }
      EXPECT_GT(coloured, 0) << "U+" << std::hex << unsigned(c) << " at " << id.size;
    }
  }
  // Text-style symbols stay in the text's colour.
  const std::string own_marks = utf8(U"\u2713\u2715\u25A1");
  fonts.want(own_marks);
  fonts.finish();
  for (char32_t c : std::u32string_view(U"\u2713\u2715\u25A1")) {
    EXPECT_FALSE(fonts.get(FontId::prop(13.5f))->FindGlyphNoFallback(static_cast<ImWchar>(c))->Colored);
  }
}

TEST(Fonts, MonospacedTextKeepsItsColumns) {
  testing::UiDriver d;
  FontRegistry& fonts = fonts_with(d, utf8(U"\u05E9\u0628\u0915\u65E5\uD55C\U0001F680\u0941"));
  for (float size : baked_sizes(FontFamily::Mono)) {
    ImFont* font = fonts.get(FontId::mono(size));
    const float cell = font->FindGlyph('0')->AdvanceX;
    // Letters take one cell, or two when they are wide for the size; ideographs, Hangul and
    // emoji always two; a mark that joins the letter before it none.
    struct Case {
      char32_t c;
      int fewest, most;
    };
    for (Case k : {Case{U'\u05E9', 1, 1}, Case{U'\u0628', 1, 1}, Case{U'\u0915', 1, 2}, Case{U'\u65E5', 2, 2},
                   Case{U'\uD55C', 2, 2}, Case{U'\U0001F680', 2, 2}, Case{U'\u0941', 0, 0}}) {
      const float advance = font->FindGlyph(static_cast<ImWchar>(k.c))->AdvanceX;
      const float cells = advance / cell;
      EXPECT_TRUE(cells == std::floor(cells) && cells >= k.fewest && cells <= k.most)
          << "U+" << std::hex << unsigned(k.c) << " at " << size << " takes " << cells << " cells";
    }
  }
}

// A script none of the program's fonts has is drawn by a font the user installed (here one
// that Debian's font packages put on the machine) before the last resort is tried.
TEST(Fonts, InstalledFontsComeBeforeTheLastResort) {
  testing::UiDriver d;
  FontRegistry& fonts = fonts_with(d, utf8(U"\u0B95\u0B9A"));
  for (char32_t c : {U'\u0B95', U'\u0B9A'}) {
    const std::string by = fonts.font_for(FontFamily::Proportional, c);
    EXPECT_NE(by.find('/'), std::string::npos) << by;
    EXPECT_TRUE(fonts.has_glyph(FontId::prop(13.5f), c));
    EXPECT_TRUE(fonts.has_glyph(FontId::mono(9.5f), c));
  }
}

// Every font of two installed first atlases, field by field, and their textures byte by byte.
void expect_same_atlas(FontRegistry& a, FontRegistry& b) {
  const ImFontAtlas& x = *a.atlas().toolkit();
  const ImFontAtlas& y = *b.atlas().toolkit();
  ASSERT_EQ(x.Fonts.Size, y.Fonts.Size);
  for (FontFamily family : {FontFamily::Proportional, FontFamily::Italic, FontFamily::Mono}) {
    for (float size : baked_sizes(family)) {
      SCOPED_TRACE(::testing::Message() << "family " << static_cast<int>(family) << " size " << size);
      const ImFont* f = a.get({size, family});
      const ImFont* g = b.get({size, family});
      ASSERT_TRUE(f && g);
      EXPECT_EQ(f->FontSize, g->FontSize);
      EXPECT_EQ(f->Scale, g->Scale);
      EXPECT_EQ(f->Ascent, g->Ascent);
      EXPECT_EQ(f->Descent, g->Descent);
      EXPECT_EQ(f->MetricsTotalSurface, g->MetricsTotalSurface);
      EXPECT_EQ(f->FallbackChar, g->FallbackChar);
      EXPECT_EQ(f->EllipsisChar, g->EllipsisChar);
      EXPECT_EQ(f->DotChar, g->DotChar);
      EXPECT_EQ(f->FallbackAdvanceX, g->FallbackAdvanceX);
      EXPECT_EQ(f->FallbackGlyph - f->Glyphs.Data, g->FallbackGlyph - g->Glyphs.Data);
      EXPECT_EQ(std::memcmp(f->Used4kPagesMap, g->Used4kPagesMap, sizeof(f->Used4kPagesMap)), 0);
      ASSERT_EQ(f->Glyphs.Size, g->Glyphs.Size);
      for (int i = 0; i < f->Glyphs.Size; ++i) {
        const ImFontGlyph &p = f->Glyphs[i], &q = g->Glyphs[i];
        EXPECT_TRUE(p.Colored == q.Colored && p.Visible == q.Visible && p.Codepoint == q.Codepoint &&
                    p.AdvanceX == q.AdvanceX && p.X0 == q.X0 && p.Y0 == q.Y0 && p.X1 == q.X1 && p.Y1 == q.Y1 &&
                    p.U0 == q.U0 && p.V0 == q.V0 && p.U1 == q.U1 && p.V1 == q.V1)
            << "glyph " << i << " U+" << std::hex << static_cast<unsigned>(p.Codepoint);
      }
      ASSERT_EQ(f->IndexAdvanceX.Size, g->IndexAdvanceX.Size);
      ASSERT_EQ(f->IndexLookup.Size, g->IndexLookup.Size);
      EXPECT_EQ(std::memcmp(f->IndexAdvanceX.Data, g->IndexAdvanceX.Data, f->IndexAdvanceX.size_in_bytes()), 0);
      EXPECT_EQ(std::memcmp(f->IndexLookup.Data, g->IndexLookup.Data, f->IndexLookup.size_in_bytes()), 0);
    }
  }
  EXPECT_EQ(x.Flags, y.Flags);
  EXPECT_EQ(x.TexPixelsUseColors, y.TexPixelsUseColors);
  EXPECT_TRUE(x.TexUvScale.x == y.TexUvScale.x && x.TexUvScale.y == y.TexUvScale.y);
  EXPECT_TRUE(x.TexUvWhitePixel.x == y.TexUvWhitePixel.x && x.TexUvWhitePixel.y == y.TexUvWhitePixel.y);
  EXPECT_EQ(std::memcmp(x.TexUvLines, y.TexUvLines, sizeof(x.TexUvLines)), 0);
  const FontAtlas::Pixels p = a.atlas().rgba(), q = b.atlas().rgba();
  ASSERT_TRUE(p.width == q.width && p.height == q.height);
  EXPECT_EQ(std::memcmp(p.data, q.data, static_cast<std::size_t>(p.width) * p.height * 4), 0);
}

// The first atlas a run bakes is kept, and the next run reads it back: the same fonts, glyphs,
// lookup tables and pixels to the bit. A kept file that is damaged, cut or made for another key
// is never taken: the atlas is baked again and offered for keeping in its place.
TEST(Fonts, AKeptFirstAtlasIsTheBakeToTheBitAndADamagedOneIsBakedAgain) {
  testing::TempFolder folder;
  const std::vector<char32_t> points = glyph_code_points(nullptr);
  FontRegistry baked;
  FirstFonts first = baked.bake_first(points, folder.path());
  EXPECT_FALSE(first.kept);
  ASSERT_TRUE(first.keeping.has_value());
  const std::string name = first.keeping->file.filename().string();
  EXPECT_EQ(first.keeping->file.parent_path(), folder.path());
  // Atlases kept for other fonts or versions, and what a write cut short left, go when this one
  // is written; other files stay.
  folder.write("atlas-0123456789abcdef.bin", "an older program's atlas");
  folder.write(name + ".tmp.4242.0", "half an atlas");
  folder.write("notes.txt", "not an atlas");
  first.keeping->write();
  EXPECT_EQ(folder.names(), (std::set<std::string>{name, "notes.txt"}));
  const std::string whole = folder.read(name);
  baked.install(std::move(first));

  FontRegistry kept;
  FirstFonts second = kept.bake_first(points, folder.path());
  EXPECT_TRUE(second.kept);
  EXPECT_FALSE(second.keeping.has_value());
  EXPECT_EQ(second.points, points);
  kept.install(std::move(second));
  expect_same_atlas(baked, kept);
  // A kept atlas draws what a baked one draws: new code points come by the usual rebuild.
  kept.want(U'\uC791');
  EXPECT_TRUE(kept.finish());
  EXPECT_TRUE(kept.has_glyph(FontId::prop(13.5f), U'\uC791'));

  const std::size_t key_at = whole.find("\npoints ");
  ASSERT_NE(key_at, std::string::npos);
  std::string flipped = whole, other_key = whole;
  flipped[whole.size() - 1000] ^= 0x01;
  other_key[key_at + 1] = 'P';
  const struct {
    const char* what;
    std::string text;
  } broken[] = {
      {"a pixel changed", flipped},
      {"cut short", whole.substr(0, whole.size() - 1)},
      {"a byte more", whole + "x"},
      {"another key", other_key},
      {"empty", ""},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.what);
    folder.write(name, b.text);
    FontRegistry again;
    FirstFonts third = again.bake_first(points, folder.path());
    EXPECT_FALSE(third.kept);
    ASSERT_TRUE(third.keeping.has_value());
    EXPECT_EQ(third.keeping->content, whole);
    again.install(std::move(third));
    expect_same_atlas(baked, again);
  }
  // Without a folder nothing is read or offered.
  FirstFonts plain = FontRegistry().bake_first(points);
  EXPECT_FALSE(plain.kept);
  EXPECT_FALSE(plain.keeping.has_value());
}

TEST(Fonts, AnUnbakedSizeIsAMiss) {
  testing::UiDriver d;
  d.start();
  // Asked for every pass, an unbaked size is told once, and again once its list was cleared.
  for (int i = 0; i < 3; ++i) d.shell().fonts().get(FontId::prop(16.25f));
  d.shell().fonts().get(FontId::mono(16.25f));
  ASSERT_EQ(d.font_misses().size(), 2u);
  EXPECT_EQ(d.font_misses()[0].size, 16.25f);
  EXPECT_EQ(d.font_misses()[1].family, FontFamily::Mono);
  d.shell().fonts().clear_misses();
  d.shell().fonts().get(FontId::prop(16.25f));
  EXPECT_EQ(d.font_misses().size(), 1u);
  EXPECT_EQ(embedded_font("inter").size(), 258992u);
  EXPECT_EQ(embedded_font("jetbrains-mono").size(), 202496u);
  EXPECT_GT(embedded_font("droid-fallback").size(), 1000000u);
  EXPECT_GT(embedded_font("symbola").size(), 1000000u);
}

}  // namespace
}  // namespace orv
