/*
 * Reads a hex colour by bringing both accepted lengths to six digits and joining them in pairs;
 * the first thing that does not fit returns the fallback whole, never a partly read colour.
 */
#include "core/color.hpp"

#include "core/unicode.hpp"

namespace orv {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Rgba parse_hex_color(std::string_view text, Rgba fallback) {
  std::string_view s = unicode::trim(text);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return fallback;
  }
  char six[6];
  if (s.size() == 6) {
    for (int i = 0; i < 6; ++i) six[i] = s[static_cast<std::size_t>(i)];
  } else if (s.size() == 3) {
    // Each digit is doubled: "1af" becomes "11aaff".
    for (int i = 0; i < 3; ++i) six[2 * i] = six[2 * i + 1] = s[static_cast<std::size_t>(i)];
  } else {
    return fallback;
  }
  std::uint8_t channel[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = hex_digit(six[2 * i]), lo = hex_digit(six[2 * i + 1]);
    if (hi < 0 || lo < 0) return fallback;
    // "1a" gives 1 * 16 + 10 = 26; two digits cannot exceed 255.
    channel[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return Rgba{channel[0], channel[1], channel[2], 255};
}

}  // namespace orv
