/*
 * Supplies the built-in themes as a freshly built list on each call, and a plain copy of a single
 * theme.
 */
#include "store/theme_def.hpp"

namespace orv {

std::vector<ThemeDef> builtin_themes() {
  // Values are matched to ThemeDef's fields by position. A colour dropped from the middle shifts
  // the later ones, and the last field silently takes its default. The phosphor row repeats those
  // defaults and kPhosphorAccent, so change them together.
  return {
      {"phosphor", "Phosphor", "Near-black substrate, mint accent. The instrument's own voice.", "#05070C",
       "#0A0E16", "#0E141F", "#131A27", "#18202F", "#E6EDF7", "#8A97AB", "#5A6478", "#232A38", "#333D4E",
       "#5EEAD4", "#7DD3FC"},
      {"ulmere", "Ulmere", "Ink substrate with a violet signal and a cyan counterpoint.", "#05060A", "#0B0D16",
       "#111420", "#171B29", "#1E2333", "#ECEEF6", "#9AA1B8", "#767E96", "#232839", "#2F364C", "#9D8BFF",
       "#22D3EE"},
      {"ice", "Ice", "Cold blue light on graphite: the quiet, clinical reading mode.", "#05080D", "#091019",
       "#0C1420", "#111A29", "#172233", "#EAF2FB", "#8FA2B8", "#5E7086", "#16212E", "#223143", "#7DD3FC",
       "#A5B4FC"},
      {"ember", "Ember", "Warm ink and amber: for reading long work at night.", "#0A0706", "#120D0B", "#18110E",
       "#211711", "#2A1D16", "#F7EDE6", "#B39A8C", "#7A6559", "#241A15", "#35261E", "#F5A97F", "#FBBF24"},
  };
}

ThemeDef clone_theme_def(const ThemeDef& theme) { return theme; }

}  // namespace orv
