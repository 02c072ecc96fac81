#pragma once
// The theme model: a theme's twelve colour texts become a palette; one process-wide copy of the
// active palette is what every widget reads while it draws.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/color.hpp"
#include "store/theme_def.hpp"

struct ImGuiContext;

namespace orv {

enum class Slot : std::uint8_t {
  Background,
  Surface1,
  Surface2,
  Surface3,
  Surface4,
  Text,
  Dim,
  Faint,
  Line,
  LineStrong,
  Accent,
  Accent2,
};
inline constexpr std::size_t kSlotCount = 12;

struct Palette {
  std::array<Rgba, kSlotCount> colors{};

  Rgba operator[](Slot s) const { return colors[static_cast<std::size_t>(s)]; }
  Rgba& operator[](Slot s) { return colors[static_cast<std::size_t>(s)]; }
  Rgba background() const { return (*this)[Slot::Background]; }
  Rgba surface1() const { return (*this)[Slot::Surface1]; }
  Rgba surface2() const { return (*this)[Slot::Surface2]; }
  Rgba surface3() const { return (*this)[Slot::Surface3]; }
  Rgba surface4() const { return (*this)[Slot::Surface4]; }
  Rgba text() const { return (*this)[Slot::Text]; }
  Rgba dim() const { return (*this)[Slot::Dim]; }
  Rgba faint() const { return (*this)[Slot::Faint]; }
  Rgba line() const { return (*this)[Slot::Line]; }
  Rgba line_strong() const { return (*this)[Slot::LineStrong]; }
  Rgba accent() const { return (*this)[Slot::Accent]; }
  Rgba accent2() const { return (*this)[Slot::Accent2]; }

  friend bool operator==(const Palette&, const Palette&) = default;
};

struct ThemeState {
  ThemeDef active_theme;
  Palette palette;
  bool compact = false;
  bool reduce_motion = false;
};

// The phosphor colours, slot by slot: the fallback of every colour that cannot be read.
const Palette& phosphor_palette();

Palette palette_from_theme(const ThemeDef& theme);

// The theme a workspace asks for: by id when one is given (an empty id matches nothing), else by
// the legacy accent name. Custom themes shadow built-in ones; no match gives phosphor.
ThemeDef resolve_theme(const std::optional<std::string>& theme_id, std::string_view legacy_accent,
                       const std::vector<ThemeDef>& custom_themes);

// The process-wide active palette. Only the UI thread writes it; one colour is read whole without
// a lock, and a whole copy takes the lock that a write holds, so no reader sees half a palette.
void set_palette(const Palette& palette);
Rgba palette_color(Slot slot);
// Short for palette_color, for the code that paints with many of them.
inline Rgba pc(Slot slot) { return palette_color(slot); }
Palette active_palette();

// `c` with alpha `a`, straight (not premultiplied): what the painter draws.
constexpr Rgba with_alpha(Rgba c, std::uint8_t a) { return Rgba{c.r, c.g, c.b, a}; }
// The premultiplied form of a straight colour: each channel times alpha / 255, to nearest.
Rgba premultiply(Rgba c);

// Rebuilds the toolkit's style from the palette; shows from the next pass.
void apply_palette(ImGuiContext* context, const Palette& palette);

}  // namespace orv
