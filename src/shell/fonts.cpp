#include "shell/fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <imgui.h>
#include <imgui_freetype.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "catalog/catalogue.hpp"
#include "core/unicode.hpp"
#include "platform/files.hpp"
#include "platform/system_fonts.hpp"
#include "shell/kept_bytes.hpp"

#include "embedded_fonts_digest.hpp"

extern "C" {
#define ORV_FONT(name) extern const std::uint8_t orv_font_##name##_begin[], orv_font_##name##_end[];
ORV_FONT(inter)
ORV_FONT(inter_italic)
ORV_FONT(jetbrains_mono)
ORV_FONT(dejavu_sans)
ORV_FONT(dejavu_sans_mono)
ORV_FONT(noto_sans_hebrew)
ORV_FONT(noto_sans_arabic)
ORV_FONT(noto_sans_devanagari)
ORV_FONT(noto_sans_bengali)
ORV_FONT(noto_sans_thai)
ORV_FONT(nanum_gothic_coding)
ORV_FONT(droid_fallback)
ORV_FONT(symbola)
ORV_FONT(noto_color_emoji)
ORV_FONT(unifont)
ORV_FONT(unifont_upper)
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

struct Embedded {
  std::string_view key;
  const std::uint8_t* begin;
  const std::uint8_t* end;
};

#define ORV_EMBEDDED(key, name) Embedded{key, orv_font_##name##_begin, orv_font_##name##_end}
const Embedded kEmbedded[] = {
    ORV_EMBEDDED("inter", inter),
    ORV_EMBEDDED("inter-italic", inter_italic),
    ORV_EMBEDDED("jetbrains-mono", jetbrains_mono),
    ORV_EMBEDDED("dejavu-sans", dejavu_sans),
    ORV_EMBEDDED("dejavu-sans-mono", dejavu_sans_mono),
    ORV_EMBEDDED("noto-sans-hebrew", noto_sans_hebrew),
    ORV_EMBEDDED("noto-sans-arabic", noto_sans_arabic),
    ORV_EMBEDDED("noto-sans-devanagari", noto_sans_devanagari),
    ORV_EMBEDDED("noto-sans-bengali", noto_sans_bengali),
    ORV_EMBEDDED("noto-sans-thai", noto_sans_thai),
    ORV_EMBEDDED("nanum-gothic-coding", nanum_gothic_coding),
    ORV_EMBEDDED("droid-fallback", droid_fallback),
    ORV_EMBEDDED("symbola", symbola),
    ORV_EMBEDDED("noto-color-emoji", noto_color_emoji),
    ORV_EMBEDDED("unifont", unifont),
    ORV_EMBEDDED("unifont-upper", unifont_upper),
};
#undef ORV_EMBEDDED

// Behind the family's own font and its DejaVu companion, in this order: each script's font,
// Hangul, CJK, symbols. Fonts the user installed come after these, and the last resort, which
// has a glyph for every code point of the basic plane and many beyond it, after those.
constexpr std::string_view kScripts[] = {"noto-sans-hebrew",    "noto-sans-arabic", "noto-sans-devanagari",
                                         "noto-sans-bengali",   "noto-sans-thai",   "nanum-gothic-coding",
                                         "droid-fallback",      "symbola"};
constexpr std::string_view kLastResort[] = {"unifont", "unifont-upper"};
constexpr std::string_view kEmoji = "noto-color-emoji";

}  // namespace

std::span<const std::uint8_t> embedded_font(std::string_view key) {
  for (const Embedded& e : kEmbedded) {
    if (e.key == key) return {e.begin, static_cast<std::size_t>(e.end - e.begin)};
  }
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
  // The catalogue's own list, made with its image: no cell is read for it.
  if (catalogue) points.insert(catalogue->code_points.begin(), catalogue->code_points.end());
  return {points.begin(), points.end()};
}

// Which font of each family's chain draws each code point, and the fonts found on the system for
// code points none of the program's own has. Shared by the bakes, one at a time.
class FontPlan {
 public:
  // A font of a chain: its bytes stay where they are for as long as the plan lives.
  struct Source {
    std::string name;  // an embedded font's key or a system font's file
    std::span<const std::uint8_t> data;
    int index = 0;
  };
  static constexpr int kEmojiSource = -1;
  static constexpr int kNoSource = -2;
  static constexpr int kChains = 3;  // by FontFamily

  FontPlan() = default;
  FontPlan(const FontPlan&) = delete;
  FontPlan& operator=(const FontPlan&) = delete;
  ~FontPlan() {
    for (FT_Face f : faces_) {
      if (f) FT_Done_Face(f);
    }
    if (library_) FT_Done_FreeType(library_);
  }

  std::mutex mutex;

  // The sources of a family's chain, in order of preference.
  const std::vector<int>& chain(FontFamily family) {
    ensure_chains();
    return chains_[static_cast<int>(family)];
  }
  const Source& source(int i) const { return sources_[static_cast<std::size_t>(i)]; }
  FT_Face emoji_face() {
    ensure_chains();
    return face(emoji_);
  }

  // Settles the source of every code point in every chain, asking the system once for the code
  // points none of the program's own fonts draws.
  void assign(const std::vector<char32_t>& points) {
    ensure_chains();
    std::vector<char32_t> unknown;
    for (char32_t c : points) {
      if (choice_.count(c)) continue;
      std::array<int, kChains> pick{};
      bool any_own = false;
      for (int k = 0; k < kChains; ++k) {
        pick[k] = pick_own(k, c);
        any_own = any_own || pick[k] != kNoSource;
      }
      choice_[c] = pick;
      if (!any_own && !asked_.count(c)) unknown.push_back(c);
    }
    if (!unknown.empty()) {
      for (char32_t c : unknown) asked_.insert(c);
      add_system_fonts(platform::fonts_covering(unknown));
      for (char32_t c : unknown) {
        for (int k = 0; k < kChains; ++k) choice_[c][k] = pick_own(k, c);
      }
    }
    for (char32_t c : points) {
      auto& pick = choice_[c];
      for (int k = 0; k < kChains; ++k) {
        if (pick[k] != kNoSource) continue;
        for (int s : last_resort_) {
          if (has(s, c)) {
            pick[k] = s;
            break;
          }
        }
      }
    }
  }
  // The line height the toolkit sizes a font by, in ems: merged fonts are sized to the em of
  // the family's own font, so a borrowed script is not drawn larger or smaller than the text.
  float em_ratio(int s) {
    FT_Face f = face(s);
    if (!f || !FT_IS_SCALABLE(f) || f->units_per_EM == 0 || f->ascender - f->descender <= 0) return 1.0f;
    return static_cast<float>(f->ascender - f->descender) / static_cast<float>(f->units_per_EM);
  }
  // A glyph's advance at a size, unrounded, as the font's designer spaced it.
  float advance(int s, char32_t c, float size) {
    FT_Face f = face(s);
    FT_Fixed units = 0;
    if (!f || f->ascender - f->descender <= 0 ||
        FT_Get_Advance(f, FT_Get_Char_Index(f, static_cast<FT_ULong>(c)), FT_LOAD_NO_SCALE, &units) != 0) {
      return -1.0f;
    }
    return static_cast<float>(units) * size / static_cast<float>(f->ascender - f->descender);
  }
  std::string name_of(FontFamily family, char32_t c) const {
    const int s = choice(family, c);
    if (s == kEmojiSource) return std::string(kEmoji);
    return s >= 0 ? source(s).name : std::string();
  }
  int choice(FontFamily family, char32_t c) const {
    auto it = choice_.find(c);
    return it == choice_.end() ? kNoSource : it->second[static_cast<int>(family)];
  }
  // Whether a source is one of the program's own fonts (not one found on the system).
  bool embedded(int s) const { return s >= 0 && static_cast<std::size_t>(s) < embedded_count_; }
  // The rasterizer's version, which the pixels of a bake depend on.
  std::string rasterizer_version() {
    ensure_chains();
    FT_Int major = 0, minor = 0, patch = 0;
    if (library_) FT_Library_Version(library_, &major, &minor, &patch);
    return fmt::format("{}.{}.{}", major, minor, patch);
  }

 private:
  int add_source(std::string name, std::span<const std::uint8_t> data, int index) {
    sources_.push_back({std::move(name), data, index});
    faces_.push_back(nullptr);
    return static_cast<int>(sources_.size()) - 1;
  }
  int add_embedded(std::string_view key) {
    return add_source(std::string(key), embedded_font(key), 0);
  }

  void ensure_chains() {
    if (!chains_[0].empty()) return;
    // Without FreeType no face opens: every source then draws nothing, and the atlas keeps only
    // the toolkit's own font.
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    const int inter = add_embedded("inter"), italic = add_embedded("inter-italic");
    const int jet = add_embedded("jetbrains-mono"), dejavu = add_embedded("dejavu-sans");
    const int dejavu_mono = add_embedded("dejavu-sans-mono");
    std::vector<int> scripts;
    for (std::string_view k : kScripts) scripts.push_back(add_embedded(k));
    emoji_ = add_embedded(kEmoji);
    for (std::string_view k : kLastResort) last_resort_.push_back(add_embedded(k));
    chains_[static_cast<int>(FontFamily::Proportional)] = {inter, dejavu};
    chains_[static_cast<int>(FontFamily::Italic)] = {italic, dejavu};
    chains_[static_cast<int>(FontFamily::Mono)] = {jet, dejavu_mono};
    for (auto& c : chains_) c.insert(c.end(), scripts.begin(), scripts.end());
    embedded_count_ = sources_.size();
  }

  void add_system_fonts(std::vector<platform::SystemFont> found) {
    for (platform::SystemFont& f : found) {
      auto bytes = platform::read_file(f.file);
      if (!bytes || bytes.value().empty()) continue;
      const std::string& kept = system_bytes_.emplace_back(std::move(bytes.value()));
      const int s = add_source(f.file.string(), {reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()}, f.index);
      if (!face(s)) continue;  // a file FreeType cannot read draws nothing
      for (auto& c : chains_) c.push_back(s);
    }
  }

  int pick_own(int chain, char32_t c) {
    if (unicode::is_emoji_presentation(c) && has(emoji_, c)) return kEmojiSource;
    for (int s : chains_[chain]) {
      if (has(s, c)) return s;
    }
    return kNoSource;
  }

  FT_Face face(int s) {
    FT_Face& f = faces_[static_cast<std::size_t>(s)];
    if (!f && library_) {
      const Source& src = sources_[static_cast<std::size_t>(s)];
      if (FT_New_Memory_Face(library_, src.data.data(), static_cast<FT_Long>(src.data.size()), src.index, &f) != 0) {
        f = nullptr;
      } else if (FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(f);
        f = nullptr;
      } else if (!FT_IS_SCALABLE(f) && f->num_fixed_sizes > 0) {
        FT_Select_Size(f, 0);  // the pictures of a colour font come in one fixed strike
      }
    }
    return f;
  }
  bool has(int s, char32_t c) {
    FT_Face f = face(s);
    return f && FT_Get_Char_Index(f, static_cast<FT_ULong>(c)) != 0;
  }

  FT_Library library_ = nullptr;
  std::vector<Source> sources_;
  std::vector<FT_Face> faces_;
  std::deque<std::string> system_bytes_;
  std::array<std::vector<int>, kChains> chains_;
  std::vector<int> last_resort_;
  int emoji_ = 0;
  std::size_t embedded_count_ = 0;
  std::unordered_map<char32_t, std::array<int, kChains>> choice_;
  std::set<char32_t> asked_;
};

FontAtlas::FontAtlas() : atlas_(std::make_unique<ImFontAtlas>()) {
  // What the renderer uploads before the first bake is one white pixel of the kind an atlas is
  // made of, not the toolkit's own font baked for nothing.
  auto* pixel = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
  *pixel = IM_COL32_WHITE;
  atlas_->TexPixelsRGBA32 = pixel;
  atlas_->TexWidth = atlas_->TexHeight = 1;
}

FontAtlas::FontAtlas(std::unique_ptr<ImFontAtlas> built) : atlas_(std::move(built)) {}

FontAtlas::~FontAtlas() = default;

FontAtlas::Pixels FontAtlas::rgba() const {
  unsigned char* data = nullptr;
  Pixels p;
  atlas_->GetTexDataAsRGBA32(&data, &p.width, &p.height);
  p.data = data;
  return p;
}

struct BakedFonts {
  std::shared_ptr<FontPlan> plan;  // holds the data of the fonts found on the system
  std::unique_ptr<FontAtlas> atlas;
  std::deque<std::vector<ImWchar>> ranges;  // the toolkit keeps pointers to them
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

// A colour picture scaled to one size, straight (not premultiplied) RGBA.
struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
};

// The emoji font holds one large strike of pictures: each is read once and shrunk to every size
// by averaging the source pixels under each target pixel (in premultiplied form, so the
// transparent edge does not darken).
std::map<float, Picture> shrink_emoji(FT_Face face, char32_t c, const std::vector<float>& sizes) {
  std::map<float, Picture> out;
  if (!face || FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_COLOR) != 0) return out;
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return out;
  const int sw = static_cast<int>(bm.width), sh = static_cast<int>(bm.rows);
  for (float size : sizes) {
    Picture p;
    p.h = std::max(1, static_cast<int>(std::lround(size * 0.92f)));
    p.w = std::max(1, static_cast<int>(std::lround(static_cast<double>(p.h) * sw / sh)));
    p.pixels.resize(static_cast<std::size_t>(p.w) * p.h);
    for (int y = 0; y < p.h; ++y) {
      const int y0 = y * sh / p.h, y1 = std::max(y0 + 1, (y + 1) * sh / p.h);
      for (int x = 0; x < p.w; ++x) {
        const int x0 = x * sw / p.w, x1 = std::max(x0 + 1, (x + 1) * sw / p.w);
        std::uint32_t b = 0, g = 0, r = 0, a = 0;
        for (int yy = y0; yy < y1; ++yy) {
          const std::uint8_t* row = bm.buffer + static_cast<std::ptrdiff_t>(yy) * bm.pitch;
          for (int xx = x0; xx < x1; ++xx) {
            b += row[xx * 4], g += row[xx * 4 + 1], r += row[xx * 4 + 2], a += row[xx * 4 + 3];
          }
        }
        const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
        const std::uint32_t alpha = a / n;
        auto straight = [&](std::uint32_t v) { return a ? std::min<std::uint32_t>(255, (v * 255 + a / 2) / a) : 0; };
        p.pixels[static_cast<std::size_t>(y) * p.w + x] = IM_COL32(straight(r), straight(g), straight(b), alpha);
      }
    }
    out.emplace(size, std::move(p));
  }
  return out;
}

// Monospaced text keeps its columns: a glyph from any font but the family's own (DejaVu's cells
// are wider) takes one cell, or two when it is wide (CJK, Hangul, emoji), centred in them.
void fit_to_cells(ImFont* font, const std::vector<char32_t>& borrowed) {
  const ImFontGlyph* zero = font->FindGlyphNoFallback('0');
  if (!zero || zero->AdvanceX <= 0) return;
  const float cell = zero->AdvanceX;
  for (char32_t c : borrowed) {
    auto* g = const_cast<ImFontGlyph*>(font->FindGlyphNoFallback(static_cast<ImWchar>(c)));
    if (!g || g->AdvanceX <= 0) continue;  // combining marks stay on the cell before them
    const float fitted = g->AdvanceX <= cell * 1.25f ? cell : 2 * cell;
    const float shift = std::floor((fitted - g->AdvanceX) * 0.5f);
    g->X0 += shift;
    g->X1 += shift;
    g->AdvanceX = fitted;
  }
  font->BuildLookupTable();
}

// Runs on any thread: it touches nothing but the new atlas and the plan (the toolkit's current
// context is per thread, so not even its allocation count).
std::unique_ptr<BakedFonts> bake(std::vector<char32_t> points, std::shared_ptr<FontPlan> plan) {
  auto out = std::make_unique<BakedFonts>();
  out->plan = plan;
  std::lock_guard lock(plan->mutex);
  plan->assign(points);
  auto building = std::make_unique<ImFontAtlas>();
  ImFontAtlas& atlas = *building;
  // The toolkit's getter fills a shared table on every call; read once, the table is filled once
  // for all threads (a start-up bake and a rebuild may run at the same time).
  static const ImFontBuilderIO* const builder = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderIO = builder;
  // Light hinting snaps only vertically, so text keeps the spacing its designer gave it.
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;

  // The pictures of the emoji, shrunk once to every size any family uses.
  std::vector<char32_t> emoji;
  for (char32_t c : points) {
    if (plan->choice(FontFamily::Proportional, c) == FontPlan::kEmojiSource ||
        plan->choice(FontFamily::Mono, c) == FontPlan::kEmojiSource) {
      emoji.push_back(c);
    }
  }
  std::vector<float> all_sizes;
  for (auto family : {FontFamily::Proportional, FontFamily::Italic, FontFamily::Mono}) {
    for (float s : baked_sizes(family)) all_sizes.push_back(s);
  }
  std::sort(all_sizes.begin(), all_sizes.end());
  all_sizes.erase(std::unique(all_sizes.begin(), all_sizes.end()), all_sizes.end());
  std::map<char32_t, std::map<float, Picture>> pictures;
  for (char32_t c : emoji) pictures.emplace(c, shrink_emoji(plan->emoji_face(), c, all_sizes));

  struct PictureRect {
    int rect = 0;
    const Picture* picture = nullptr;
  };
  std::vector<PictureRect> rects;
  std::vector<std::pair<ImFont*, std::vector<char32_t>>> mono_borrowed;
  struct Spacing {
    ImFont* font;
    int source;
    float size;
    std::vector<char32_t> points;
  };
  std::vector<Spacing> spacing;

  auto add_family = [&](FontFamily family, float size) {
    // The code points of each source of the chain, in chain order.
    const std::vector<int>& chain = plan->chain(family);
    std::map<int, std::vector<char32_t>> by_source;
    std::vector<char32_t> borrowed, pictured;
    for (char32_t c : points) {
      const int s = plan->choice(family, c);
      if (s == FontPlan::kNoSource) continue;
      if (s == FontPlan::kEmojiSource) {
        pictured.push_back(c);
      } else {
        by_source[s].push_back(c);
      }
      if (s != chain.front()) borrowed.push_back(c);
    }
    ImFont* font = nullptr;
    auto add_source = [&](int s, const std::vector<char32_t>& pts) {
      ImFontConfig cfg;
      // An atlas that does not own the data copies it, megabytes per size: marked owned for the
      // add, which then reads the bytes in place, and unmarked right after it (below), as the
      // bytes are the program's own and the atlas must never free them.
      cfg.FontDataOwnedByAtlas = true;
      cfg.MergeMode = font != nullptr;
      // Colour layers of a font that has them (the pictures of the emoji font are added apart).
      cfg.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LoadColor;
      // Hinting the borrowed scripts' dense glyphs (CJK above all) more than doubles the bake
      // and buys little at these sizes; the family's own font keeps it.
      if (s != chain.front()) cfg.FontBuilderFlags |= ImGuiFreeTypeBuilderFlags_NoHinting;
      cfg.FontNo = plan->source(s).index;
      const auto data = plan->source(s).data;
      const std::vector<ImWchar>& ranges = out->ranges.emplace_back(range_list(pts));
      // DejaVu, the companion, fills single marks into the family's own text at its own size,
      // as it always has; the scripts behind it are sized to the family's em.
      const bool scaled = font && s != chain[1];
      const float em_size = scaled ? size * plan->em_ratio(s) / plan->em_ratio(chain.front()) : size;
      ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()), static_cast<int>(data.size()),
                                             em_size, &cfg, ranges.data());
      if (!atlas.ConfigData.empty()) atlas.ConfigData.back().FontDataOwnedByAtlas = false;
      if (!font) font = f;
      spacing.push_back({font, s, em_size, pts});
    };
    // The family's own font comes first even when it draws none of the points: it sets the
    // line's metrics.
    add_source(chain.front(), by_source[chain.front()]);
    for (auto& [s, pts] : by_source) {
      if (s != chain.front()) add_source(s, pts);
    }
    font->FallbackChar = static_cast<ImWchar>(kMissingGlyph);
    for (char32_t c : pictured) {
      auto it = pictures.find(c);
      if (it == pictures.end()) continue;
      auto p = it->second.find(size);
      if (p == it->second.end()) continue;
      const Picture& pic = p->second;
      const float top = std::round((size - static_cast<float>(pic.h)) * 0.5f);
      const int id = atlas.AddCustomRectFontGlyph(font, static_cast<ImWchar>(c), pic.w, pic.h,
                                                  static_cast<float>(pic.w + 1), ImVec2(0.5f, top));
      rects.push_back({id, &pic});
    }
    if (family == FontFamily::Mono) mono_borrowed.emplace_back(font, std::move(borrowed));
    return font;
  };
  // The default font first: the toolkit's own text (and the body style) is 13.5 proportional.
  out->fonts.push_back({FontId::prop(13.5f), add_family(FontFamily::Proportional, 13.5f)});
  for (float s : kProportional) {
    if (s != 13.5f) out->fonts.push_back({FontId::prop(s), add_family(FontFamily::Proportional, s)});
  }
  for (float s : kItalic) out->fonts.push_back({FontId::italic(s), add_family(FontFamily::Italic, s)});
  for (float s : kMono) out->fonts.push_back({FontId::mono(s), add_family(FontFamily::Mono, s)});
  atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;
  atlas.Build();
  // The renderer uploads the texture in this form; converting here keeps it off the pass.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
  auto* texture = reinterpret_cast<std::uint32_t*>(pixels);
  for (const PictureRect& r : rects) {
    const ImFontAtlasCustomRect* place = atlas.GetCustomRectByIndex(r.rect);
    if (!place || !place->IsPacked()) continue;
    for (int y = 0; y < r.picture->h; ++y) {
      std::copy_n(r.picture->pixels.data() + static_cast<std::size_t>(y) * r.picture->w, r.picture->w,
                  texture + static_cast<std::size_t>(place->Y + y) * w + place->X);
    }
    for (ImFont* font : atlas.Fonts) {
      if (font != place->Font) continue;
      auto* g = const_cast<ImFontGlyph*>(font->FindGlyphNoFallback(static_cast<ImWchar>(place->GlyphID)));
      if (g) g->Colored = 1;  // drawn in its own colours, not the text's
    }
  }
  if (!rects.empty()) atlas.TexPixelsUseColors = true;
  // The builder rounds every advance up to a whole pixel, which widens text by a few per cent
  // against the font's own spacing; the glyphs keep their shapes and take the font's advances.
  for (const Spacing& sp : spacing) {
    for (char32_t c : sp.points) {
      auto* g = const_cast<ImFontGlyph*>(sp.font->FindGlyphNoFallback(static_cast<ImWchar>(c)));
      const float a = plan->advance(sp.source, c, sp.size);
      if (g && a >= 0) g->AdvanceX = a;
    }
  }
  for (ImFont* font : atlas.Fonts) font->BuildLookupTable();
  for (auto& [font, borrowed] : mono_borrowed) fit_to_cells(font, borrowed);
  out->atlas = std::make_unique<FontAtlas>(std::move(building));
  return out;
}

// ---- The first atlas, kept between runs ----
//
// Baking the first atlas costs tens of milliseconds of the start, beside the window's own making,
// which it slows. A bake is fixed by what it is made of: the toolkit and its builder, the
// rasterizer's version, the embedded fonts, the sizes, the code points and the font that draws
// each. An atlas baked once is kept with all of that as its key, and read back by a start with the
// same key; its pixels, glyphs and metrics are the bake's to the bit.

constexpr std::string_view kKeptAtlasMagic = "orvelant atlas 1\n";

// The key of a bake of `points` over `plan`, or empty when a font found on the system draws one
// of them (its file may change under the same name). With the plan locked.
std::string first_atlas_key(FontPlan& plan, const std::vector<char32_t>& points) {
  plan.assign(points);
  std::string key = fmt::format("toolkit {}\nrasterizer {}\nfonts {}\n", IMGUI_VERSION, plan.rasterizer_version(),
                                ORV_EMBEDDED_FONTS_DIGEST);
  for (auto family : {FontFamily::Proportional, FontFamily::Italic, FontFamily::Mono}) {
    key += "sizes";
    for (float size : baked_sizes(family)) key += fmt::format(" {}", size);
    key += '\n';
  }
  key += fmt::format("points {}\n", points.size());
  for (char32_t c : points) {
    key += fmt::format("{:x}", static_cast<std::uint32_t>(c));
    for (auto family : {FontFamily::Proportional, FontFamily::Italic, FontFamily::Mono}) {
      const int s = plan.choice(family, c);
      if (s >= 0 && !plan.embedded(s)) return {};
      key += ' ';
      key += s == FontPlan::kNoSource ? std::string("-") : plan.name_of(family, c);
    }
    key += '\n';
  }
  return key;
}

std::string kept_atlas_text(const std::string& key, const BakedFonts& baked) {
  const ImFontAtlas& atlas = *baked.atlas->toolkit();
  std::string body;
  put_le32(body, static_cast<std::uint32_t>(baked.fonts.size()));
  for (const auto& [id, font] : baked.fonts) {
    put_f32(body, id.size);
    put_le32(body, static_cast<std::uint32_t>(id.family));
    for (float v : {font->FontSize, font->Scale, font->Ascent, font->Descent}) put_f32(body, v);
    for (auto v : {static_cast<std::uint32_t>(font->MetricsTotalSurface), static_cast<std::uint32_t>(font->FallbackChar),
                   static_cast<std::uint32_t>(font->EllipsisChar), static_cast<std::uint32_t>(font->DotChar),
                   static_cast<std::uint32_t>(font->Glyphs.Size)}) {
      put_le32(body, v);
    }
    for (const ImFontGlyph& g : font->Glyphs) {
      put_le32(body, g.Colored | g.Visible << 1 | g.Codepoint << 2);
      for (float v : {g.AdvanceX, g.X0, g.Y0, g.X1, g.Y1, g.U0, g.V0, g.U1, g.V1}) put_f32(body, v);
    }
  }
  for (auto v : {static_cast<std::uint32_t>(atlas.Flags), static_cast<std::uint32_t>(atlas.TexWidth),
                 static_cast<std::uint32_t>(atlas.TexHeight), static_cast<std::uint32_t>(atlas.TexPixelsUseColors)}) {
    put_le32(body, v);
  }
  for (float v : {atlas.TexUvScale.x, atlas.TexUvScale.y, atlas.TexUvWhitePixel.x, atlas.TexUvWhitePixel.y}) {
    put_f32(body, v);
  }
  for (const ImVec4& line : atlas.TexUvLines) {
    for (float v : {line.x, line.y, line.z, line.w}) put_f32(body, v);
  }
  // The texture as the renderer uploads it: four bytes a pixel, in memory order.
  const FontAtlas::Pixels pixels = baked.atlas->rgba();
  body.append(reinterpret_cast<const char*>(pixels.data), static_cast<std::size_t>(pixels.width) * pixels.height * 4);

  std::string out(kKeptAtlasMagic);
  put_le32(out, static_cast<std::uint32_t>(key.size()));
  out += key;
  const std::uint64_t sum = kept_body_sum(body);
  put_le32(out, static_cast<std::uint32_t>(sum));
  put_le32(out, static_cast<std::uint32_t>(sum >> 32));
  out += body;
  return out;
}

// The atlas kept in `text` for `key`, or null when the text is another key's, damaged or cut.
std::unique_ptr<BakedFonts> read_kept_atlas(std::string_view in, const std::string& key, std::shared_ptr<FontPlan> plan) {
  std::uint32_t key_size = 0, sum_low = 0, sum_high = 0;
  if (in.substr(0, kKeptAtlasMagic.size()) != kKeptAtlasMagic) return nullptr;
  in.remove_prefix(kKeptAtlasMagic.size());
  if (!take_le32(in, key_size) || key_size != key.size() || in.substr(0, key_size) != key) return nullptr;
  in.remove_prefix(key_size);
  if (!take_le32(in, sum_low) || !take_le32(in, sum_high)) return nullptr;
  if (kept_body_sum(in) != (static_cast<std::uint64_t>(sum_high) << 32 | sum_low)) return nullptr;

  auto building = std::make_unique<ImFontAtlas>();
  ImFontAtlas& atlas = *building;
  auto out = std::make_unique<BakedFonts>();
  out->plan = std::move(plan);
  bool whole = true;
  const auto u32 = [&](auto& v) {
    std::uint32_t n = 0;
    whole = whole && take_le32(in, n);
    v = static_cast<std::remove_reference_t<decltype(v)>>(n);
  };
  const auto f32 = [&](float& v) { whole = whole && take_f32(in, v); };
  std::uint32_t fonts = 0;
  u32(fonts);
  for (std::uint32_t i = 0; whole && i < fonts; ++i) {
    FontId id;
    std::uint32_t family = 0, glyphs = 0;
    f32(id.size);
    u32(family);
    id.family = static_cast<FontFamily>(family);
    ImFont* font = IM_NEW(ImFont);
    atlas.Fonts.push_back(font);
    font->ContainerAtlas = &atlas;
    f32(font->FontSize);
    f32(font->Scale);
    f32(font->Ascent);
    f32(font->Descent);
    u32(font->MetricsTotalSurface);
    u32(font->FallbackChar);
    u32(font->EllipsisChar);
    u32(font->DotChar);
    u32(glyphs);
    // The toolkit takes fewer than 0xFFFF glyphs a font, and code points up to its last.
    if (!whole || family > static_cast<std::uint32_t>(FontFamily::Mono) || glyphs >= 0xFFFF || glyphs > in.size() / 40) {
      return nullptr;
    }
    font->Glyphs.resize(static_cast<int>(glyphs));
    for (ImFontGlyph& g : font->Glyphs) {
      std::uint32_t bits = 0;
      u32(bits);
      g.Colored = bits & 1;
      g.Visible = bits >> 1 & 1;
      g.Codepoint = bits >> 2;
      for (float* v : {&g.AdvanceX, &g.X0, &g.Y0, &g.X1, &g.Y1, &g.U0, &g.V0, &g.U1, &g.V1}) f32(*v);
      whole = whole && (bits >> 2) <= IM_UNICODE_CODEPOINT_MAX;
    }
    out->fonts.emplace_back(id, font);
  }
  std::uint32_t colours = 0;
  u32(atlas.Flags);
  u32(atlas.TexWidth);
  u32(atlas.TexHeight);
  u32(colours);
  atlas.TexPixelsUseColors = colours != 0;
  f32(atlas.TexUvScale.x);
  f32(atlas.TexUvScale.y);
  f32(atlas.TexUvWhitePixel.x);
  f32(atlas.TexUvWhitePixel.y);
  for (ImVec4& line : atlas.TexUvLines) {
    for (float* v : {&line.x, &line.y, &line.z, &line.w}) f32(*v);
  }
  if (!whole || fonts == 0 || atlas.TexWidth <= 0 || atlas.TexHeight <= 0 ||
      in.size() != static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(atlas.TexHeight) * 4) {
    return nullptr;
  }
  atlas.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(in.size()));
  std::memcpy(atlas.TexPixelsRGBA32, in.data(), in.size());
  atlas.TexReady = true;
  static const ImFontBuilderIO* const builder = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderIO = builder;
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  // The lookup tables follow from the glyphs, as the bake's last build of them did.
  for (ImFont* font : atlas.Fonts) font->BuildLookupTable();
  out->atlas = std::make_unique<FontAtlas>(std::move(building));
  return out;
}

}  // namespace

FirstFonts::FirstFonts() = default;
FirstFonts::FirstFonts(FirstFonts&&) noexcept = default;
FirstFonts& FirstFonts::operator=(FirstFonts&&) noexcept = default;
FirstFonts::~FirstFonts() = default;

void add_code_points(std::string_view utf8, std::unordered_set<char32_t>& seen, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    const char32_t c = unicode::next_code_point(utf8, i);
    if (seen.insert(c).second) out.push_back(c);
  }
}

std::vector<char32_t> text_code_points(std::string_view utf8) {
  std::vector<char32_t> out;
  std::unordered_set<char32_t> seen;
  add_code_points(utf8, seen, out);
  return out;
}

FontRegistry::FontRegistry() : plan_(std::make_shared<FontPlan>()), state_(kLastCodePoint + 1, kAbsent) {}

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
  take(bake(set_, plan_));
}

FirstFonts FontRegistry::bake_first(std::vector<char32_t> code_points, const std::filesystem::path& kept_in) const {
  // Once each, in the order given, as `want` would have kept them.
  std::vector<char32_t> points;
  std::vector<bool> seen(kLastCodePoint + 1, false);
  for (char32_t c : code_points) {
    if (c == 0 || c > kLastCodePoint || seen[c]) continue;
    seen[c] = true;
    points.push_back(c);
  }
  FirstFonts first;
  if (!kept_in.empty()) {
    std::string key;
    {
      std::lock_guard lock(plan_->mutex);
      key = first_atlas_key(*plan_, points);
    }
    if (!key.empty()) {
      const std::filesystem::path file = kept_in / fmt::format("atlas-{:016x}.bin", kept_name_digest(key));
      if (auto text = platform::read_file(file)) first.baked = read_kept_atlas(*text, key, plan_);
      first.kept = first.baked != nullptr;
      if (!first.baked) {
        first.baked = bake(points, plan_);
        first.keeping = FirstFonts::Keeping{file, kept_atlas_text(key, *first.baked)};
      }
    }
  }
  if (!first.baked) first.baked = bake(points, plan_);
  first.points = std::move(points);
  return first;
}

void FirstFonts::Keeping::write() const {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!platform::atomic_replace(file, content)) return;
  // Only this atlas stays: the others were kept for fonts or versions this program no longer has,
  // and a temporary one is what a write cut short left (or one in flight, which then keeps nothing).
  std::vector<std::filesystem::path> others;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool atlas = name.ends_with(".bin") || name.find(".bin.tmp.") != std::string::npos;
    if (name.starts_with("atlas-") && atlas && it->path() != file) others.push_back(it->path());
  }
  for (const auto& other : others) std::filesystem::remove(other, ec);
}

void FontRegistry::install(FirstFonts first) {
  if (baked_ || !first.baked) return;
  // The atlas holds a prefix of the set: the baked points go first, what waits behind them.
  std::vector<char32_t> waiting = std::exchange(set_, {});
  for (char32_t c : waiting) state_[c] = kAbsent;
  for (char32_t c : first.points) want(c);
  building_count_ = set_.size();
  take(std::move(first.baked));
  for (char32_t c : waiting) want(c);
}

void FontRegistry::take(std::unique_ptr<BakedFonts> next) {
  baked_ = std::move(next);
  for (std::size_t i = baked_count_; i < building_count_; ++i) state_[set_[i]] = kBaked;
  baked_count_ = building_count_;
  ++generation_;
}

void FontRegistry::start_rebuild() {
  building_count_ = set_.size();
  rebuilding_ = std::async(std::launch::async, [points = set_, plan = plan_, rebuilt = rebuilt_]() mutable {
    std::unique_ptr<BakedFonts> next = bake(std::move(points), std::move(plan));
    if (rebuilt) rebuilt();
    return next;
  });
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

std::string FontRegistry::font_for(FontFamily family, char32_t c) const {
  if (!baked(c)) return {};
  std::lock_guard lock(plan_->mutex);
  return plan_->name_of(family, c);
}

const FontAtlas& FontRegistry::atlas() const { return baked_ ? *baked_->atlas : empty_; }

ImFont* FontRegistry::get(FontId id) {
  // Every text asks for its font a few times a pass, from a few dozen sizes: the sizes found
  // lately are remembered, with the atlas they were found in.
  FoundFont& found = found_[(std::bit_cast<std::uint32_t>(id.size) * 2654435761u >> 28 ^
                             static_cast<std::uint32_t>(id.family)) % found_.size()];
  if (found.font && found.generation == generation_ && found.id.size == id.size && found.id.family == id.family) {
    return found.font;
  }
  bool exact = false;
  ImFont* font = look_up(id, exact);
  // A size that is not baked goes the long way every time, so that a miss is told after its list
  // was cleared.
  if (exact) found = FoundFont{id, font, generation_};
  return font;
}

ImFont* FontRegistry::look_up(FontId id, bool& exact) {
  static const std::vector<std::pair<FontId, ImFont*>> kNone;
  const auto& fonts = baked_ ? baked_->fonts : kNone;
  ImFont* nearest = nullptr;
  float best = 1e9f;
  for (auto& [key, font] : fonts) {
    if (key.family != id.family) continue;
    if (key.size == id.size) {
      exact = font != nullptr;
      return font;
    }
    const float d = std::fabs(key.size - id.size);
    if (d < best) best = d, nearest = font;
  }
  // Each size is told once: a screen asks for its sizes every pass, so the list would otherwise
  // grow for as long as the window stays open.
  const bool told = std::any_of(misses_.begin(), misses_.end(),
                                [&](const FontId& m) { return m.size == id.size && m.family == id.family; });
  if (!told) misses_.push_back(id);
  return nearest ? nearest : (fonts.empty() ? nullptr : fonts.front().second);
}

bool FontRegistry::has_glyph(FontId id, char32_t c) {
  ImFont* font = get(id);
  return font && font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

}  // namespace orv
