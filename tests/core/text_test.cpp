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

TEST(Text, OneLineTextSpacesEachLineBreakAndTab) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"line one\nline two\tTabbed", "line one line two Tabbed"},
      {"a\r\nb\rc", "a b c"},          // CR LF is one break
      {"a\n\nb", "a  b"},               // each break keeps its space
      {"\tlead\n", " lead "},
      {"\xE6\xBC\xA2\n\xE5\xAD\x97", "\xE6\xBC\xA2 \xE5\xAD\x97"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(one_line_text(c.text), c.line) << c.text;
}

TEST(Text, LfLineBreaksTurnsCrLfAndALoneCrIntoOneLf) {
  const struct {
    const char* text;
    const char* lines;
  } cases[] = {
      {"a\rb", "a\nb"},
      {"a\r\nb\rc\nd", "a\nb\nc\nd"},
      {"a\r\r\nb", "a\n\nb"},  // a CR alone, then a CR LF
      {"end\r", "end\n"},
      {"\ttab stays", "\ttab stays"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lf_line_breaks(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace orv
