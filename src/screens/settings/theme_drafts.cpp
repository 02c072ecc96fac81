/*
 * Works out a new draft's id and name, the cards' width and tag, and the text form of a colour.
 * new_theme_draft checks built-in and stored themes together, so its id clashes with neither, and
 * kThemeTokens ties each label to a ThemeDef field so that the editor can loop over them.
 */
#include "screens/settings/theme_drafts.hpp"

#include <algorithm>

namespace orv {

namespace {

bool holds_custom(std::string_view id) { return id.find("custom") != std::string_view::npos; }

}  // namespace

ThemeDef new_theme_draft(const ThemeDef& active, const std::vector<ThemeDef>& custom_themes) {
  std::vector<ThemeDef> all = builtin_themes();
  all.insert(all.end(), custom_themes.begin(), custom_themes.end());
  const auto customs = std::count_if(all.begin(), all.end(), [](const ThemeDef& t) { return holds_custom(t.id); });

  // An id without "-" is used whole. An active "Dusk-dark" gives "dusk", and if "dusk-custom-1" is
  // taken the draft becomes "dusk-custom-2".
  std::string base = active.id.substr(0, active.id.find('-'));
  for (char& ch : base) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  std::string id;
  for (int n = 1;; ++n) {
    id = base + "-custom-" + std::to_string(n);
    if (std::none_of(all.begin(), all.end(), [&](const ThemeDef& t) { return t.id == id; })) break;
  }

  ThemeDef draft = clone_theme_def(active);
  draft.id = std::move(id);
  draft.name = "Custom " + std::to_string(customs + 1);
  draft.blurb = kCustomThemeBlurb;
  return draft;
}

// With 508 available a card is 248 wide; from 252 downwards it stays at 120.
float theme_card_width(float available_width) { return std::max((available_width - 8.0f) * 0.5f - 2.0f, 120.0f); }

const char* theme_card_tag(std::string_view theme_id) { return holds_custom(theme_id) ? "custom" : "built-in"; }

const std::array<ThemeToken, 12> kThemeTokens = {{
    {"background", &ThemeDef::background},
    {"surface 1", &ThemeDef::surface1},
    {"surface 2", &ThemeDef::surface2},
    {"surface 3", &ThemeDef::surface3},
    {"surface 4", &ThemeDef::surface4},
    {"text", &ThemeDef::text},
    {"muted text", &ThemeDef::dim},
    {"faint text", &ThemeDef::faint},
    {"hairline", &ThemeDef::line},
    {"hairline strong", &ThemeDef::lineStrong},
    {"accent", &ThemeDef::accent},
    {"second accent", &ThemeDef::accent2},
}};

std::string hex_color_text(Rgba color) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "#";
  for (const std::uint8_t v : {color.r, color.g, color.b}) {
    // The high four bits come first, so 171 is written as "AB".
    out.push_back(kDigits[v >> 4]);
    out.push_back(kDigits[v & 15]);
  }
  return out;
}

}  // namespace orv
