#pragma once
// The embedded fonts and the registry of every baked size. The toolkit bakes fonts at fixed
// sizes, so every size a screen uses is baked here; asking for any other size is recorded as a
// miss (the UI driver fails a test on it) and gets the nearest baked size.
//
// The atlas holds the program's fixed set of code points plus those of the texts handed to
// `want`. New code points are baked by a rebuild that runs beside the passes; `update`, called
// between passes, puts a finished rebuild in place.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "shell/text_measures.hpp"

struct ImFont;
struct ImFontAtlas;

namespace orv {

struct CellCatalogue;
class FontPlan;

enum class FontFamily : std::uint8_t { Proportional, Italic, Mono };

struct FontId {
  float size = 13.5f;
  FontFamily family = FontFamily::Proportional;
  static constexpr FontId prop(float s) { return {s, FontFamily::Proportional}; }
  static constexpr FontId mono(float s) { return {s, FontFamily::Mono}; }
  static constexpr FontId italic(float s) { return {s, FontFamily::Italic}; }
};

// The embedded font files, referenced in place: "inter", "inter-italic", "jetbrains-mono",
// "dejavu-sans", "dejavu-sans-mono"; for the scripts the UI fonts lack "noto-sans-hebrew",
// "noto-sans-arabic", "noto-sans-devanagari", "noto-sans-bengali", "noto-sans-thai",
// "nanum-gothic-coding" (Hangul), "droid-fallback" (CJK), "symbola" (symbols);
// "noto-color-emoji"; and the last resort, "unifont" and "unifont-upper".
std::span<const std::uint8_t> embedded_font(std::string_view key);

// The sizes baked for each family.
std::span<const float> baked_sizes(FontFamily family);

// The glyph drawn for a code point that no font has.
inline constexpr char32_t kMissingGlyph = 0x25A1;

// Latin-1, the program's own punctuation and marks, and the non-ASCII code points of the
// catalogue's texts, in ascending order.
std::vector<char32_t> glyph_code_points(const CellCatalogue* catalogue);

// One baked atlas with its fonts; made apart from the registry so that a rebuild can run on
// another thread.
struct BakedFonts;

// The toolkit's font atlas, as the window hands it out. The fonts of a baked atlas read their
// files in place (embedded in the program, or held by the font plan), and the toolkit's clear
// frees the data of the fonts it believes it owns: so nothing reaches the atlas but through this
// wrapper, which offers no clear, and a baked atlas is sealed, owning none of its font data,
// before anyone sees it.
class FontAtlas {
 public:
  // No fonts: one white pixel, until the first bake.
  FontAtlas();
  // Takes a built atlas and seals it.
  explicit FontAtlas(std::unique_ptr<ImFontAtlas> built);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // What a toolkit context draws with and a renderer uploads.
  ImFontAtlas* toolkit() const { return atlas_.get(); }
  // The texture, four bytes a pixel, as the renderer uploads it.
  struct Pixels {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
  };
  Pixels rgba() const;

 private:
  std::unique_ptr<ImFontAtlas> atlas_;
};

// A first atlas baked away from the registry (the window bakes it beside its own start), with
// the code points it holds, to be put in place by `FontRegistry::install`.
struct FirstFonts {
  std::vector<char32_t> points;
  std::unique_ptr<BakedFonts> baked;
  // Read back as an earlier run kept it, rather than baked.
  bool kept = false;
  // A baked atlas to keep for the next run, written by `write` (the disk is left until the
  // first frame is on screen): the file, and what it is to hold.
  struct Keeping {
    std::filesystem::path file;
    std::string content;
    // Replaces the file whole and removes the atlases kept for other fonts or versions beside
    // it. One that cannot be written costs the next run a bake, nothing else.
    void write() const;
  };
  std::optional<Keeping> keeping;
  FirstFonts();
  FirstFonts(FirstFonts&&) noexcept;
  FirstFonts& operator=(FirstFonts&&) noexcept;
  ~FirstFonts();
};

// Appends to `out` each code point above ASCII of `utf8` that `seen` does not hold yet, in order.
void add_code_points(std::string_view utf8, std::unordered_set<char32_t>& seen, std::vector<char32_t>& out);
// The code points above ASCII of a UTF-8 text, in order of first appearance, once each.
std::vector<char32_t> text_code_points(std::string_view utf8);

class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // Bakes every size of every family for the given code points and those asked for so far.
  // Each family's font is followed by DejaVu, a font per script, the emoji in colour, fonts
  // found on the system for what none of those draws, and the last resort. Done once; later
  // calls do nothing.
  void build(const std::vector<char32_t>& code_points);
  bool built() const { return baked_ != nullptr; }
  // The same bake, handed back rather than put in place. Safe on any thread while the registry
  // is used on another: it reads only the font plan, which the bakes share under its lock.
  // With a folder `kept_in`, an atlas an earlier run kept there for the same code points, fonts
  // and builder is read back instead (checked whole), and a baked one is offered for keeping.
  FirstFonts bake_first(std::vector<char32_t> code_points, const std::filesystem::path& kept_in = {}) const;
  // Puts a first bake in place; code points asked for meanwhile wait for the next rebuild. A
  // registry already built keeps its atlas.
  void install(FirstFonts first);

  // Asks for the glyphs of a text (or one code point); those not baked yet wait for the next
  // rebuild. Cheap for text already covered.
  void want(std::string_view utf8);
  void want(char32_t c);
  // Whether a code point is in the baked atlas's set (whether or not a font draws it).
  bool baked(char32_t c) const;

  // Between passes: puts a finished rebuild in place and starts the next one when code points
  // are waiting. True when the atlas changed: the toolkit's font pointers and texture are new.
  bool update();
  // Waits for the rebuild in flight, and for one more if code points arrived meanwhile, then
  // puts it in place. True when the atlas changed.
  bool finish();
  // Whether code points wait for an atlas: a rebuild is in flight, or one is still to start.
  bool waiting() const { return rebuilding_.valid() || set_.size() > baked_count_; }
  // Called on the rebuild's thread as its atlas is done, so that the window can wake to put it
  // in place; set before the first rebuild starts.
  void on_rebuilt(std::function<void()> f) { rebuilt_ = std::move(f); }
  // Counts the atlases put in place.
  std::uint64_t generation() const { return generation_; }

  const FontAtlas& atlas() const;
  ImFont* get(FontId id);
  // Whether the baked font of a family and size draws a code point with a glyph of its own.
  bool has_glyph(FontId id, char32_t c);
  // The font that draws a baked code point in a family: an embedded font's key, the file of a
  // font found on the system, or empty when none does (the box is drawn).
  std::string font_for(FontFamily family, char32_t c) const;
  // Sizes asked for that were not baked, each once, in the order first asked.
  const std::vector<FontId>& misses() const { return misses_; }
  void clear_misses() { misses_.clear(); }
  // What the painter measured with the atlas of `generation()`.
  TextMeasures& measures() { return measures_; }

 private:
  void start_rebuild();
  void take(std::unique_ptr<BakedFonts> next);
  ImFont* look_up(FontId id, bool& exact);

  std::unique_ptr<BakedFonts> baked_;
  FontAtlas empty_;                     // handed out before the first bake
  std::shared_ptr<FontPlan> plan_;      // which font draws what, kept from bake to bake
  std::future<std::unique_ptr<BakedFonts>> rebuilding_;
  enum : std::uint8_t { kAbsent, kWaiting, kBaked };
  std::vector<std::uint8_t> state_;  // by code point
  std::vector<char32_t> set_;        // the code points not absent, in order of arrival
  std::size_t baked_count_ = 0;    // how many of set_ the atlas in place holds
  std::size_t building_count_ = 0;  // how many of set_ the rebuild in flight holds
  std::uint64_t generation_ = 0;
  std::vector<FontId> misses_;
  struct FoundFont {
    FontId id;
    ImFont* font = nullptr;
    std::uint64_t generation = 0;
  };
  std::array<FoundFont, 16> found_{};
  TextMeasures measures_;
  std::function<void()> rebuilt_;
};

}  // namespace orv
