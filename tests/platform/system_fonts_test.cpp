// The installed fonts that draw what the program's own fonts lack.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/system_fonts.hpp"

namespace orv::platform {
namespace {

TEST(SystemFonts, EachCodePointGoesToOneInstalledFontAndUnknownOnesToNone) {
  // Tamil and Ethiopic letters (fonts the Debian font packages install), a private use code
  // point no font has, and nothing at all.
  const std::vector<char32_t> asked = {0x0B95, 0x0B9A, 0x1200, 0x10FFFD};
  const std::vector<SystemFont> found = fonts_covering(asked);
  std::multiset<char32_t> covered;
  for (const SystemFont& f : found) {
    EXPECT_FALSE(f.covers.empty()) << f.file;
    EXPECT_TRUE(std::filesystem::is_regular_file(f.file)) << f.file;
    covered.insert(f.covers.begin(), f.covers.end());
  }
  for (char32_t c : {U'\u0B95', U'\u0B9A', U'\u1200'}) EXPECT_EQ(covered.count(c), 1u) << std::hex << unsigned(c);
  EXPECT_EQ(covered.count(0x10FFFD), 0u);
  EXPECT_TRUE(fonts_covering({}).empty());
}

}  // namespace
}  // namespace orv::platform
