#pragma once
// A theme: id, name, one-line blurb and twelve colour texts in palette order.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/color.hpp"
#include "core/record.hpp"

namespace orv {

struct ThemeDef {
  std::string id;
  std::string name;
  std::string blurb;
  std::string background;
  // A custom theme that leaves a colour out gets the phosphor theme's colour.
  std::string surface1 = "#0A0E16";
  std::string surface2 = "#0E141F";
  std::string surface3 = "#131A27";
  std::string surface4 = "#18202F";
  std::string text = "#E6EDF7";
  std::string dim = "#8A97AB";
  std::string faint = "#5A6478";
  std::string line = "#232A38";
  std::string lineStrong = "#333D4E";
  std::string accent = "#5EEAD4";
  std::string accent2 = "#7DD3FC";

  friend bool operator==(const ThemeDef&, const ThemeDef&) = default;
};

template <>
struct RecordSpec<ThemeDef> {
  static constexpr std::string_view name = "ThemeDef";
  static constexpr auto fields = std::make_tuple(
      field("id", &ThemeDef::id, Need::Required), field("name", &ThemeDef::name, Need::Required),
      field("blurb", &ThemeDef::blurb), field("background", &ThemeDef::background, Need::Required),
      field("surface1", &ThemeDef::surface1), field("surface2", &ThemeDef::surface2),
      field("surface3", &ThemeDef::surface3), field("surface4", &ThemeDef::surface4),
      field("text", &ThemeDef::text), field("dim", &ThemeDef::dim), field("faint", &ThemeDef::faint),
      field("line", &ThemeDef::line), field("lineStrong", &ThemeDef::lineStrong),
      field("accent", &ThemeDef::accent), field("accent2", &ThemeDef::accent2));
};

// The four built-in themes, in the order phosphor, ulmere, ice, ember. Never empty.
std::vector<ThemeDef> builtin_themes();
ThemeDef clone_theme_def(const ThemeDef& theme);

// The phosphor accent, the fallback of every accent colour that cannot be read.
inline constexpr Rgba kPhosphorAccent{0x5E, 0xEA, 0xD4, 255};

}  // namespace orv
