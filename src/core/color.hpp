#pragma once
#include <cstdint>
#include <string_view>

namespace orv {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// "#RRGGBB" or "#RGB" (any number of leading "#", either letter case, white space around) as an
// opaque colour; any other text gives `fallback`.
Rgba parse_hex_color(std::string_view text, Rgba fallback);

}  // namespace orv
