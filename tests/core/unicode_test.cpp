#include "core/unicode.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace orv::unicode {
namespace {

// The colour picture is chosen by this property, so it must hold on every build, including one
// whose ICU has no emoji data.
TEST(Unicode, EmojiPresentation) {
  struct Case {
    char32_t cp;
    bool emoji;
  };
  const Case cases[] = {
      {U'\U0001F680', true},   // rocket
      {U'\u231A', true},       // watch: the table's first range
      {U'\u2319', false},      // just before it
      {U'\U0001F1E6', true},   // regional indicator A
      {U'\U0001FAF8', true},   // rightwards pushing hand: the last range's end
      {U'\U0001FAF9', false},  // just past it
      {U'\u263A', false},      // white smiling face: text by default
      {U'#', false},
      {U'\u4E2D', false},
      {0x10FFFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_emoji_presentation(c.cp), c.emoji) << std::hex << unsigned(c.cp);

  if (!u_hasBinaryProperty(0x1F680, UCHAR_EMOJI_PRESENTATION)) GTEST_SKIP() << "this ICU has no emoji data";
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp)
    ASSERT_EQ(is_emoji_presentation(cp), u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI_PRESENTATION))
        << std::hex << unsigned(cp);
}

TEST(Unicode, CharacterProperties) {
  EXPECT_TRUE(is_alphabetic(U'a'));
  EXPECT_TRUE(is_alphabetic(U'\u00E9'));
  EXPECT_TRUE(is_alphabetic(U'\u4E2D'));
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_FALSE(is_alphabetic(U'_'));
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_TRUE(is_white_space(U'\u2009'));
  EXPECT_TRUE(is_white_space(U'\n'));
  EXPECT_FALSE(is_white_space(U'\u200B'));  // zero width space is not white space
  EXPECT_TRUE(is_numeric(U'7'));
  EXPECT_TRUE(is_numeric(U'\u0663'));  // Arabic-Indic three, Nd
  EXPECT_TRUE(is_numeric(U'\u2167'));  // Roman numeral eight, Nl
  EXPECT_TRUE(is_numeric(U'\u00BD'));  // one half, No
  EXPECT_FALSE(is_numeric(U'x'));
}

TEST(Unicode, FullCaseMappingsWithRootLocale) {
  EXPECT_EQ(to_lower("HeLLo"), "hello");
  EXPECT_EQ(to_upper("stra\xC3\x9F" "e"), "STRASSE");                       // ß becomes two letters
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");                             // İ keeps its dot
  EXPECT_EQ(to_lower("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");  // final sigma
  EXPECT_EQ(to_lower("\xF0\x90\x90\x80"), "\xF0\x90\x90\xA8");  // outside the basic plane
}

TEST(Unicode, Utf8) {
  EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80", "a\xFF"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
  std::size_t i = 0;
  EXPECT_EQ(next_code_point("\xE2\x80\x94", i), U'\u2014');
  EXPECT_EQ(i, 3u);
}

TEST(Unicode, Utf16RoundTripsEveryPlane) {
  for (const std::string& text : {std::string(), std::string("a\0b", 3), std::string("caf\xC3\xA9 \xE4\xB8\xAD"),
                                 std::string("\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"),
                                 std::string("\xEF\xBF\xBD\xF4\x8F\xBF\xBF")}) {
    auto units = to_utf16(text);
    ASSERT_TRUE(units) << units.error();
    auto back = to_utf8(*units);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, text);
  }
  EXPECT_EQ(*to_utf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
}

TEST(Unicode, IllFormedTextFailsWhereItIsOrIsReplaced) {
  struct Case {
    std::string utf8;
    std::string error;     // with IllFormed::Fail
    std::string replaced;  // with IllFormed::Replace, back in UTF-8
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"\xC3", "the text is not valid UTF-8 (at byte 0)", fffd},
      {"ab\xFF", "the text is not valid UTF-8 (at byte 2)", "ab" + fffd},
      {"\xC3\xA9\xC0\xAF", "the text is not valid UTF-8 (at byte 2)", "\xC3\xA9" + fffd + fffd},
      {"x\xED\xA0\x80y", "the text is not valid UTF-8 (at byte 1)", "x" + fffd + fffd + fffd + "y"},  // a surrogate
      {"\xE2\x80", "the text is not valid UTF-8 (at byte 0)", fffd},  // cut short: one part
  };
  for (const Case& c : cases) {
    auto failed = to_utf16(c.utf8);
    ASSERT_FALSE(failed) << c.utf8;
    EXPECT_EQ(failed.error(), c.error);
    auto replaced = to_utf16(c.utf8, IllFormed::Replace);
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(*to_utf8(*replaced), c.replaced) << c.utf8;
  }

  const std::u16string lone_high = u"ab\xD800", lone_low = u"\xDC00z", reversed = u"\xDC00\xD800";
  EXPECT_EQ(to_utf8(lone_high).error(), "the text is not valid UTF-16 (a lone surrogate at unit 2)");
  EXPECT_EQ(to_utf8(lone_low).error(), "the text is not valid UTF-16 (a lone surrogate at unit 0)");
  EXPECT_EQ(to_utf8(reversed).error(), "the text is not valid UTF-16 (a lone surrogate at unit 0)");
  EXPECT_EQ(*to_utf8(lone_high, IllFormed::Replace), "ab" + fffd);
  EXPECT_EQ(*to_utf8(reversed, IllFormed::Replace), fffd + fffd);
}

TEST(Unicode, CaseMappingOfIllFormedTextKeepsTheRest) {
  EXPECT_EQ(to_lower("AB\xFF\xC3\x89"), "ab\xEF\xBF\xBD\xC3\xA9");
  EXPECT_EQ(to_upper("\xC3\xA9\xC3"), "\xC3\x89\xEF\xBF\xBD");
}

TEST(Unicode, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim("  a b \t"), "a b");
  EXPECT_EQ(trim("\xE2\x80\x83x\xC2\xA0"), "x");
  EXPECT_EQ(trim("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");
  EXPECT_EQ(trim("   "), "");
}

}  // namespace
}  // namespace orv::unicode
