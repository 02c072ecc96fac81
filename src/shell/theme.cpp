#include "shell/theme.hpp"

#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include <imgui.h>

#include "shell/style.hpp"

namespace orv {

namespace {

std::array<std::string ThemeDef::*, kSlotCount> kSlotFields = {
    &ThemeDef::background, &ThemeDef::surface1, &ThemeDef::surface2, &ThemeDef::surface3,
    &ThemeDef::surface4,   &ThemeDef::text,     &ThemeDef::dim,      &ThemeDef::faint,
    &ThemeDef::line,       &ThemeDef::lineStrong, &ThemeDef::accent, &ThemeDef::accent2,
};

Palette make_phosphor() {
  const ThemeDef phosphor = builtin_themes().front();
  Palette p;
  for (std::size_t i = 0; i < kSlotCount; ++i) p.colors[i] = parse_hex_color(phosphor.*kSlotFields[i], Rgba{});
  return p;
}

// Each colour is one word, so a widget asking for one colour (hundreds of times a pass) reads
// it whole without the lock; a whole copy takes the lock, which every write holds.
struct ActivePalette {
  std::shared_mutex lock;
  std::array<std::atomic<std::uint32_t>, kSlotCount> colors;

  ActivePalette() { store(make_phosphor()); }
  void store(const Palette& p) {
    for (std::size_t i = 0; i < kSlotCount; ++i) colors[i].store(std::bit_cast<std::uint32_t>(p.colors[i]), std::memory_order_release);
  }
  Rgba load(std::size_t i) const { return std::bit_cast<Rgba>(colors[i].load(std::memory_order_acquire)); }
};

ActivePalette& active() {
  static ActivePalette a;
  return a;
}

}  // namespace

const Palette& phosphor_palette() {
  static const Palette p = make_phosphor();
  return p;
}

Palette palette_from_theme(const ThemeDef& theme) {
  const Palette& fallback = phosphor_palette();
  Palette p;
  for (std::size_t i = 0; i < kSlotCount; ++i) p.colors[i] = parse_hex_color(theme.*kSlotFields[i], fallback.colors[i]);
  return p;
}

ThemeDef resolve_theme(const std::optional<std::string>& theme_id, std::string_view legacy_accent,
                       const std::vector<ThemeDef>& custom_themes) {
  std::string wanted;
  if (theme_id) {
    wanted = *theme_id;
  } else if (legacy_accent == "violet") {
    wanted = "ulmere";
  } else if (legacy_accent == "ember" || legacy_accent == "ice") {
    wanted = std::string(legacy_accent);
  } else {
    wanted = "phosphor";
  }
  for (const ThemeDef& t : custom_themes) {
    if (t.id == wanted) return clone_theme_def(t);
  }
  std::vector<ThemeDef> builtin = builtin_themes();
  for (ThemeDef& t : builtin) {
    if (t.id == wanted) return std::move(t);
  }
  return std::move(builtin.front());
}

void set_palette(const Palette& palette) {
  std::unique_lock guard(active().lock);
  active().store(palette);
}

Rgba palette_color(Slot slot) { return active().load(static_cast<std::size_t>(slot)); }

Palette active_palette() {
  std::shared_lock guard(active().lock);
  Palette p;
  for (std::size_t i = 0; i < kSlotCount; ++i) p.colors[i] = active().load(i);
  return p;
}

Rgba premultiply(Rgba c) {
  auto ch = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::lround(static_cast<double>(v) * c.a / 255.0));
  };
  return Rgba{ch(c.r), ch(c.g), ch(c.b), c.a};
}

void apply_palette(ImGuiContext* context, const Palette& palette) {
  // The toolkit keeps one style per context; both of its looks are rebuilt from the palette, so
  // nothing depends on which one it would otherwise pick.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  style_from_palette(palette, ImGui::GetStyle());
  ImGui::SetCurrentContext(previous);
}

}  // namespace orv
