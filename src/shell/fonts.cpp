#include "shell/fonts.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "catalog/catalogue.hpp"
#include "core/unicode.hpp"

extern "C" {
#define ORV_FONT(name) extern const std::uint8_t orv_font_##name##_begin[], orv_font_##name##_end[];
ORV_FONT(inter)
ORV_FONT(inter_italic)
ORV_FONT(jetbrains_mono)
ORV_FONT(dejavu_sans)
ORV_FONT(dejavu_sans_mono)
ORV_FONT(droid_fallback)
ORV_FONT(symbola)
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
    0x2192, 0x2193, 0x2212, 0x2265, 0x2304, 0x2318, 0x25A1, 0x25B2, 0x25BC, 0x25CF, 0x2713, 0x2715, 0xFFFD,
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
  if (key == "droid-fallback") return span(orv_font_droid_fallback_begin, orv_font_droid_fallback_end);
  if (key == "symbola") return span(orv_font_symbola_begin, orv_font_symbola_end);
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

struct BakedFonts {
  // The embedded data stays where it is: the atlas never frees it.
  ~BakedFonts() {
    for (ImFontConfig& cfg : atlas.ConfigData) cfg.FontDataOwnedByAtlas = false;
  }
  ImFontAtlas atlas;
  std::vector<ImWchar> ranges;  // the toolkit keeps a pointer to it
  std::vector<std::pair<FontId, ImFont*>> fonts;
};

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

// Pairs of first and last code point, zero-terminated, as the toolkit takes them.
std::vector<ImWchar> range_list(std::vector<char32_t> points) {
  std::sort(points.begin(), points.end());
  std::vector<ImWchar> ranges;
  for (char32_t c : points) {
    if (c == 0 || c > kLastCodePoint) continue;
    const auto w = static_cast<ImWchar>(c);
    if (!ranges.empty() && ranges.back() + 1 >= w) {
      ranges.back() = std::max(ranges.back(), w);
    } else {
      ranges.push_back(w);
      ranges.push_back(w);
    }
  }
  ranges.push_back(0);
  return ranges;
}

// Runs on any thread: it touches nothing but the new atlas (the toolkit's current context is
// per thread, so not even its allocation count).
std::unique_ptr<BakedFonts> bake(std::vector<char32_t> points) {
  auto out = std::make_unique<BakedFonts>();
  out->ranges = range_list(std::move(points));
  ImFontAtlas& atlas = out->atlas;
  auto add_source = [&](std::string_view key, float size, bool merge, int oversample) {
    ImFontConfig cfg;
    // An atlas that does not own the data copies it, megabytes per size; this one reads the
    // embedded bytes in place (and never frees them, see ~BakedFonts).
    cfg.FontDataOwnedByAtlas = true;
    cfg.OversampleH = oversample;
    cfg.OversampleV = 1;
    cfg.MergeMode = merge;
    const auto data = embedded_font(key);
    return atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()), static_cast<int>(data.size()), size,
                                      &cfg, out->ranges.data());
  };
  // DejaVu covers what the UI fonts lack in Latin, Greek, Cyrillic, Hebrew and symbols; the CJK
  // and symbol fonts come last. Their glyphs are dense or pictorial, so one sample per pixel
  // does, and keeps the atlas small when a brain holds thousands of ideographs.
  auto add = [&](std::string_view main, std::string_view fallback, float size) {
    ImFont* font = add_source(main, size, false, 2);
    add_source(fallback, size, true, 2);
    add_source("droid-fallback", size, true, 1);
    add_source("symbola", size, true, 1);
    font->FallbackChar = static_cast<ImWchar>(kMissingGlyph);
    return font;
  };
  // The default font first: the toolkit's own text (and the body style) is 13.5 proportional.
  out->fonts.push_back({FontId::prop(13.5f), add("inter", "dejavu-sans", 13.5f)});
  for (float s : kProportional) {
    if (s != 13.5f) out->fonts.push_back({FontId::prop(s), add("inter", "dejavu-sans", s)});
  }
  for (float s : kItalic) out->fonts.push_back({FontId::italic(s), add("inter-italic", "dejavu-sans", s)});
  for (float s : kMono) out->fonts.push_back({FontId::mono(s), add("jetbrains-mono", "dejavu-sans-mono", s)});
  atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;
  atlas.Build();
  // The renderer uploads the texture in this form; converting here keeps it off the pass.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
  return out;
}

}  // namespace

FontRegistry::FontRegistry() : empty_(std::make_unique<ImFontAtlas>()), state_(kLastCodePoint + 1, kAbsent) {}

FontRegistry::~FontRegistry() {
  if (rebuilding_.valid()) rebuilding_.wait();
}

void FontRegistry::want(char32_t c) {
  if (c == 0 || c > kLastCodePoint || state_[c] != kAbsent) return;
  state_[c] = kWaiting;
  set_.push_back(c);
}

void FontRegistry::want(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    want(unicode::next_code_point(utf8, i));
  }
}

bool FontRegistry::baked(char32_t c) const {
  return c <= kLastCodePoint && state_[c] == kBaked;
}

void FontRegistry::build(const std::vector<char32_t>& code_points) {
  if (baked_) return;
  for (char32_t c : code_points) want(c);
  if (rebuilding_.valid()) rebuilding_.wait();
  building_count_ = set_.size();
  take(bake(set_));
}

void FontRegistry::take(std::unique_ptr<BakedFonts> next) {
  baked_ = std::move(next);
  for (std::size_t i = baked_count_; i < building_count_; ++i) state_[set_[i]] = kBaked;
  baked_count_ = building_count_;
  ++generation_;
}

void FontRegistry::start_rebuild() {
  building_count_ = set_.size();
  rebuilding_ = std::async(std::launch::async, bake, set_);
}

bool FontRegistry::update() {
  if (!baked_) return false;
  bool changed = false;
  if (rebuilding_.valid() && rebuilding_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    take(rebuilding_.get());
    changed = true;
  }
  if (!rebuilding_.valid() && set_.size() > baked_count_) start_rebuild();
  return changed;
}

bool FontRegistry::finish() {
  if (!baked_) return false;
  bool changed = false;
  while (rebuilding_.valid() || set_.size() > baked_count_) {
    if (!rebuilding_.valid()) start_rebuild();
    take(rebuilding_.get());
    changed = true;
  }
  return changed;
}

ImFontAtlas* FontRegistry::atlas() { return baked_ ? &baked_->atlas : empty_.get(); }

ImFont* FontRegistry::get(FontId id) {
  static const std::vector<std::pair<FontId, ImFont*>> kNone;
  const auto& fonts = baked_ ? baked_->fonts : kNone;
  ImFont* nearest = nullptr;
  float best = 1e9f;
  for (auto& [key, font] : fonts) {
    if (key.family != id.family) continue;
    if (key.size == id.size) return font;
    const float d = std::fabs(key.size - id.size);
    if (d < best) best = d, nearest = font;
  }
  misses_.push_back(id);
  return nearest ? nearest : (fonts.empty() ? nullptr : fonts.front().second);
}

bool FontRegistry::has_glyph(FontId id, char32_t c) {
  ImFont* font = get(id);
  return font && font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

}  // namespace orv
