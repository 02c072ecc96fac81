/*
 * Asks fontconfig for the installed fonts nearest to a sans-serif pattern that holds the wanted
 * characters, then walks them in order and gives each the code points that no earlier font took.
 * The library is bound and its configuration loaded on the first lookup, and both stay for the
 * life of the process. Lookups run one at a time under a mutex, and the objects made for one are
 * destroyed at its end.
 */
#include "platform/system_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>

#include "platform/lazy_library.hpp"

namespace orv::platform {

namespace {

// Each entry has the signature of the library function of the same name.
#define ORV_FC_FUNCTIONS(X) \
  X(FcInitLoadConfigAndFonts) \
  X(FcPatternCreate)          \
  X(FcPatternDestroy)         \
  X(FcPatternAddCharSet)      \
  X(FcPatternAddString)       \
  X(FcPatternAddBool)         \
  X(FcPatternGetString)       \
  X(FcPatternGetInteger)      \
  X(FcPatternGetBool)         \
  X(FcPatternGetCharSet)      \
  X(FcCharSetCreate)          \
  X(FcCharSetDestroy)         \
  X(FcCharSetAddChar)         \
  X(FcCharSetHasChar)         \
  X(FcConfigSubstitute)       \
  X(FcDefaultSubstitute)      \
  X(FcFontSort)               \
  X(FcFontSetDestroy)

struct FontConfigLibrary {
// decltype only reads the header's declaration, so each pointer gets the right type without the
// program linking to the library.
#define ORV_FC_MEMBER(name) decltype(&::name) name = nullptr;
  ORV_FC_FUNCTIONS(ORV_FC_MEMBER)
#undef ORV_FC_MEMBER
  FcConfig* config = nullptr;
};

const FontConfigLibrary* library() {
  static std::once_flag once;
  static FontConfigLibrary lib;
  static bool ok = false;
  std::call_once(once, [] {
#define ORV_FC_ENTRY(name) lazy_function(#name, lib.name),
    const LazyFunction table[] = {ORV_FC_FUNCTIONS(ORV_FC_ENTRY)};
#undef ORV_FC_ENTRY
    // A failed load is final: call_once does not run again after this return, and later lookups
    // get null at once.
    if (!bind_library("libfontconfig.so.1", table).ok()) return;
    // A configuration of our own: the library's current one may be swapped by another user of
    // the library in this process while a lookup runs on the atlas thread.
    lib.config = lib.FcInitLoadConfigAndFonts();
    ok = lib.config != nullptr;
  });
  return ok ? &lib : nullptr;
}

// The font service's answers are not safe to share between two lookups at once.
std::mutex g_lookup;

constexpr int kMostFonts = 16;

}  // namespace

std::vector<SystemFont> fonts_covering(std::span<const char32_t> code_points) {
  std::vector<SystemFont> out;
  if (code_points.empty()) return out;
  const FontConfigLibrary* fc = library();
  if (!fc) return out;
  std::lock_guard lock(g_lookup);

  FcCharSet* wanted = fc->FcCharSetCreate();
  for (char32_t c : code_points) fc->FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
  FcPattern* pattern = fc->FcPatternCreate();
  fc->FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  fc->FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  fc->FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before the sort: they add the configuration's rules and the
  // defaults that matching relies on.
  fc->FcConfigSubstitute(fc->config, pattern, FcMatchPattern);
  fc->FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcTrue trims the list, dropping fonts that add no characters to those sorted before them.
  FcFontSet* sorted = fc->FcFontSort(fc->config, pattern, FcTrue, nullptr, &result);

  std::vector<char32_t> left(code_points.begin(), code_points.end());
  for (int i = 0; sorted && i < sorted->nfont && !left.empty() && static_cast<int>(out.size()) < kMostFonts; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcChar8* file = nullptr;
    FcCharSet* has = nullptr;
    FcBool scalable = FcFalse, color = FcFalse;
    int index = 0;
    // The file name and the character set belong to the font's pattern: they are not freed here
    // and must not be used after the sorted set is destroyed.
    if (fc->FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    if (fc->FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !has) continue;
    // A font that does not say whether it is scalable or coloured is kept; only a clear answer
    // excludes it.
    if (fc->FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
    if (fc->FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color) continue;
    fc->FcPatternGetInteger(font, FC_INDEX, 0, &index);
    SystemFont found{std::filesystem::path(reinterpret_cast<const char*>(file)), index, {}};
    // Moves the code points this font lacks to the front, in order. With A, B, C left and a font
    // that has A and C, the list becomes B, A, C: A and C go to the font and B stays for the next.
    auto taken = std::stable_partition(left.begin(), left.end(), [&](char32_t c) {
      return !fc->FcCharSetHasChar(has, static_cast<FcChar32>(c));
    });
    if (taken == left.end()) continue;
    found.covers.assign(taken, left.end());
    left.erase(taken, left.end());
    out.push_back(std::move(found));
  }
  if (sorted) fc->FcFontSetDestroy(sorted);
  fc->FcPatternDestroy(pattern);
  fc->FcCharSetDestroy(wanted);
  return out;
}

}  // namespace orv::platform
