/*
 * Checks parse_hex_color against tables of texts: six or three hex digits give an opaque colour,
 * and the malformed texts give back the caller's fallback.
 */
#include "core/color.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Equals none of the colours expected below, so a refusal cannot pass for a parsed colour.
constexpr Rgba kFallback{1, 2, 3, 255};

TEST(ParseHexColor, ReadsSixAndThreeDigitForms) {
  const struct {
    const char* text;
    Rgba want;
  } cases[] = {
      {"#7DD3FC", {0x7D, 0xD3, 0xFC, 255}},
      {"#7dd3fc", {0x7D, 0xD3, 0xFC, 255}},
      {" ##abc ", {0xAA, 0xBB, 0xCC, 255}},
      {"5EEAD4", {0x5E, 0xEA, 0xD4, 255}},
      {"\xE2\x80\x83#000000\t", {0, 0, 0, 255}},  // Unicode white space is trimmed too
  };
  for (const auto& c : cases) EXPECT_EQ(parse_hex_color(c.text, kFallback), c.want) << c.text;
}

TEST(ParseHexColor, AnythingElseGivesTheFallback) {
  // The accented case has six bytes after the # but none is a hex digit, so length alone must not
  // decide.
  for (const char* text : {"#abcd", "#12345G", "", "#", "#\xC3\xA9\xC3\xA9\xC3\xA9", "oops", "#ab", "# abc"}) {
    EXPECT_EQ(parse_hex_color(text, kFallback), kFallback) << text;
  }
}

}  // namespace
}  // namespace orv
