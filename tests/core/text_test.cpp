#include "core/text.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(Text, AsciiCaseOnly) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Dynamic island", "dynamic ISLAND", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"\xC3\x9C" "ber", "\xC3\xBC" "ber", false},  // Ü and ü: outside ASCII, bytes must match
      {"\xC3\x9C" "BER", "\xC3\x9C" "ber", true},
      {"[x]", "{x}", false},                          // [ and { differ by the same bit as A and a
      {"@", "`", false},
  };
  for (const auto& c : cases) EXPECT_EQ(eq_ignore_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_EQ(ascii_lowered("MiXeD \xC3\x9C Z@["), "mixed \xC3\x9C z@[");
}

TEST(Text, BlankMeansUnicodeWhiteSpaceOnly) {
  const struct {
    const char* text;
    bool blank;
  } cases[] = {
      {"", true},
      {" \t\r\n\v\f", true},
      {"\xC2\xA0", true},          // no-break space
      {"\xE3\x80\x80 ", true},     // ideographic space
      {"\xE2\x80\x8B", false},     // zero-width space is not White_Space
      {" a ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_blank(c.text), c.blank) << c.text;
}

}  // namespace
}  // namespace orv
