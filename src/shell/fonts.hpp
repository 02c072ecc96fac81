#pragma once
// The embedded fonts and the registry of every baked size. The toolkit bakes fonts at fixed
// sizes, so every size a screen uses is baked here; asking for any other size is recorded as a
// miss (the UI driver fails a test on it) and gets the nearest baked size.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace orv {

struct CellCatalogue;

enum class FontFamily : std::uint8_t { Proportional, Italic, Mono };

struct FontId {
  float size = 13.5f;
  FontFamily family = FontFamily::Proportional;
  static constexpr FontId prop(float s) { return {s, FontFamily::Proportional}; }
  static constexpr FontId mono(float s) { return {s, FontFamily::Mono}; }
  static constexpr FontId italic(float s) { return {s, FontFamily::Italic}; }
};

// The embedded font files, referenced in place.
std::span<const std::uint8_t> embedded_font(std::string_view key);  // "inter", "inter-italic",
                                                                    // "jetbrains-mono",
                                                                    // "dejavu-sans", "dejavu-sans-mono"

// The sizes baked for each family.
std::span<const float> baked_sizes(FontFamily family);

// Latin-1, the program's own punctuation and marks, and the non-ASCII code points of the
// catalogue's texts, as the toolkit's glyph range list (pairs, zero-terminated).
std::vector<char32_t> glyph_code_points(const CellCatalogue* catalogue);

class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // Adds every baked size of every family (each with DejaVu merged behind it for missing
  // glyphs) and bakes the atlas. Done once; later calls do nothing.
  void build(const std::vector<char32_t>& code_points);
  bool built() const { return built_; }

  ImFontAtlas* atlas() { return atlas_.get(); }
  ImFont* get(FontId id);
  // Sizes asked for that were not baked, in the order asked.
  const std::vector<FontId>& misses() const { return misses_; }
  void clear_misses() { misses_.clear(); }

 private:
  std::unique_ptr<ImFontAtlas> atlas_;
  std::vector<std::pair<FontId, ImFont*>> fonts_;
  std::vector<unsigned short> ranges_;  // the toolkit keeps a pointer to it
  std::vector<FontId> misses_;
  bool built_ = false;
};

}  // namespace orv
