#include "shell/fonts.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "catalog/catalogue.hpp"
#include "core/unicode.hpp"

extern "C" {
#define ORV_FONT(name) extern const std::uint8_t orv_font_##name##_begin[], orv_font_##name##_end[];
ORV_FONT(inter)
ORV_FONT(inter_italic)
ORV_FONT(jetbrains_mono)
ORV_FONT(dejavu_sans)
ORV_FONT(dejavu_sans_mono)
#undef ORV_FONT
}

namespace orv {

namespace {

constexpr float kProportional[] = {8.5f, 9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f,
                                   14.0f, 14.5f, 15.0f, 21.0f, 22.0f, 24.0f, 27.0f};
constexpr float kItalic[] = {12.5f};
constexpr float kMono[] = {8.0f, 8.5f, 9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 11.5f};

// The program's own punctuation and marks beyond Latin-1.
constexpr char32_t kOwnMarks[] = {
    0x2009, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x2190, 0x2191,
    0x2192, 0x2193, 0x2212, 0x2265, 0x2304, 0x2318, 0x25B2, 0x25BC, 0x25CF, 0x2713, 0x2715, 0xFFFD,
};

void add_text(std::set<char32_t>& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    out.insert(unicode::next_code_point(s, i));
  }
}

}  // namespace

std::span<const std::uint8_t> embedded_font(std::string_view key) {
  auto span = [](const std::uint8_t* b, const std::uint8_t* e) {
    return std::span<const std::uint8_t>(b, static_cast<std::size_t>(e - b));
  };
  if (key == "inter") return span(orv_font_inter_begin, orv_font_inter_end);
  if (key == "inter-italic") return span(orv_font_inter_italic_begin, orv_font_inter_italic_end);
  if (key == "jetbrains-mono") return span(orv_font_jetbrains_mono_begin, orv_font_jetbrains_mono_end);
  if (key == "dejavu-sans") return span(orv_font_dejavu_sans_begin, orv_font_dejavu_sans_end);
  if (key == "dejavu-sans-mono") return span(orv_font_dejavu_sans_mono_begin, orv_font_dejavu_sans_mono_end);
  return {};
}

std::span<const float> baked_sizes(FontFamily family) {
  switch (family) {
    case FontFamily::Proportional:
      return kProportional;
    case FontFamily::Italic:
      return kItalic;
    case FontFamily::Mono:
      return kMono;
  }
  return {};
}

std::vector<char32_t> glyph_code_points(const CellCatalogue* catalogue) {
  std::set<char32_t> points;
  for (char32_t c = 0x20; c <= 0x7E; ++c) points.insert(c);
  for (char32_t c = 0xA0; c <= 0xFF; ++c) points.insert(c);
  for (char32_t c : kOwnMarks) points.insert(c);
  if (catalogue) {
    for (const Cell& cell : catalogue->cells) {
      add_text(points, cell.name);
      add_text(points, cell.tagline);
      add_text(points, cell.description);
      add_text(points, cell.category);
      add_text(points, cell.status);
      add_text(points, cell.model);
      add_text(points, cell.example);
      for (const auto& t : cell.tags) add_text(points, t);
      for (const auto& t : cell.capabilities) add_text(points, t);
      if (cell.source) {
        add_text(points, cell.source->repo);
        add_text(points, cell.source->license);
      }
    }
    for (const Family& f : catalogue->families) {
      add_text(points, f.label);
      add_text(points, f.blurb);
    }
    for (const Pack& p : catalogue->packs) {
      add_text(points, p.name);
      add_text(points, p.description);
    }
  }
  return {points.begin(), points.end()};
}

FontRegistry::FontRegistry() : atlas_(std::make_unique<ImFontAtlas>()) {}
FontRegistry::~FontRegistry() = default;

void FontRegistry::build(const std::vector<char32_t>& code_points) {
  if (built_) return;
  built_ = true;
  // Pairs of first and last code point, zero-terminated. The toolkit's code points are 16-bit.
  ranges_.clear();
  for (char32_t c : code_points) {
    if (c == 0 || c > 0xFFFF) continue;
    const auto w = static_cast<unsigned short>(c);
    if (!ranges_.empty() && ranges_.back() + 1 == w) {
      ranges_.back() = w;
    } else {
      ranges_.push_back(w);
      ranges_.push_back(w);
    }
  }
  ranges_.push_back(0);

  auto add = [&](std::string_view main, std::string_view fallback, float size) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    auto data = embedded_font(main);
    ImFont* font = atlas_->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()), static_cast<int>(data.size()),
                                                size, &cfg, ranges_.data());
    cfg.MergeMode = true;
    auto fb = embedded_font(fallback);
    atlas_->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(fb.data()), static_cast<int>(fb.size()), size, &cfg,
                                 ranges_.data());
    return font;
  };
  // The default font first: the toolkit's own text (and the body style) is 13.5 proportional.
  fonts_.push_back({FontId::prop(13.5f), add("inter", "dejavu-sans", 13.5f)});
  for (float s : kProportional) {
    if (s != 13.5f) fonts_.push_back({FontId::prop(s), add("inter", "dejavu-sans", s)});
  }
  for (float s : kItalic) fonts_.push_back({FontId::italic(s), add("inter-italic", "dejavu-sans", s)});
  for (float s : kMono) fonts_.push_back({FontId::mono(s), add("jetbrains-mono", "dejavu-sans-mono", s)});
  atlas_->Flags |= ImFontAtlasFlags_NoMouseCursors;
  atlas_->Build();
}

ImFont* FontRegistry::get(FontId id) {
  ImFont* nearest = nullptr;
  float best = 1e9f;
  for (auto& [key, font] : fonts_) {
    if (key.family != id.family) continue;
    if (key.size == id.size) return font;
    const float d = std::fabs(key.size - id.size);
    if (d < best) best = d, nearest = font;
  }
  misses_.push_back(id);
  return nearest ? nearest : (fonts_.empty() ? nullptr : fonts_.front().second);
}

}  // namespace orv
