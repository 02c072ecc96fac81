#pragma once
// The rules of the appearance card and the custom theme editor that need no drawing: names and
// ids of a new draft, the preview cards' width and tag, and the editable colour tokens.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/color.hpp"
#include "store/theme_def.hpp"

namespace orv {

inline constexpr const char* kCustomThemeBlurb = "Your own token set, stored in this workspace.";

// A draft copied from `active`: named after the number of themes whose id holds "custom", its id
// the first free "{base}-custom-{n}" for the part of the active id before its first "-".
ThemeDef new_theme_draft(const ThemeDef& active, const std::vector<ThemeDef>& custom_themes);

// The preview cards of a section `available_width` wide, two to a row.
float theme_card_width(float available_width);
// "custom" when the id holds "custom", else "built-in".
const char* theme_card_tag(std::string_view theme_id);

struct ThemeToken {
  const char* label;
  std::string ThemeDef::*text;
};
// The twelve colours in the editor's order.
extern const std::array<ThemeToken, 12> kThemeTokens;
// The editor's grid: two columns when more than 560 px are available.
inline int theme_token_columns(float available_width) { return available_width > 560.0f ? 2 : 1; }

// "#RRGGBB" in upper case, the form a picked colour is stored in.
std::string hex_color_text(Rgba color);

}  // namespace orv
