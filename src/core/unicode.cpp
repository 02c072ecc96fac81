/*
 * Answers character questions from ICU's property data, or from a local table for emoji, and moves
 * text between UTF-8 and UTF-16. decode_utf8 is the strict decoder that validation, trimming and
 * error positions rest on; next_code_point turns its refusal into U+FFFD. Conversions run through
 * convert_text, which checks the length, calls ICU in two passes and, when asked to fail on bad
 * input, scans the text again to say where it is ill-formed. Case mapping of text beyond ASCII
 * goes to UTF-16, through ICU and back, with replacement at both ends, so its callers get a plain
 * string.
 */
#include "core/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/panic.hpp"
#include "core/text.hpp"

namespace orv::unicode {

bool is_alphabetic(char32_t cp) {
  // Setting bit 0x20 folds upper case onto lower case, so one range test covers both: 'A' (0x41)
  // becomes 0x61. The neighbours '@' and '[' become 0x60 and 0x7B, just outside the range.
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC);
}

bool is_white_space(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE);
}

bool is_numeric(char32_t cp) {
  if (cp < 0x80) return cp >= '0' && cp <= '9';
  const auto t = u_charType(static_cast<UChar32>(cp));
  // Letter numbers and other numbers count too, so U+2167 (Roman numeral eight) and U+00BD (one
  // half) are numeric.
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

namespace {

// Emoji_Presentation of Unicode 15.0 (the ICU 72 the program is built with), as ranges. ICU keeps
// the emoji properties in a data file of their own, which a build without ICU's data library
// lacks; the table gives every build the same answer. The core tests compare it with ICU's
// wherever ICU has that data.
struct Range {
  // Both ends belong to the range; a single code point has first equal to last.
  char32_t first, last;
};
// Sorted by first and without overlaps, which the binary search in is_emoji_presentation depends
// on. An entry out of order would make it miss code points.
constexpr Range kEmojiPresentation[] = {
    {0x231A, 0x231B},
    {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},
    {0x25FD, 0x25FE},
    {0x2614, 0x2615},
    {0x2648, 0x2653},
    {0x267F, 0x267F},
    {0x2693, 0x2693},
    {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},
    {0x26BD, 0x26BE},
    {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},
    {0x26F2, 0x26F3},
    {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},
    {0x26FD, 0x26FD},
    {0x2705, 0x2705},
    {0x270A, 0x270B},
    {0x2728, 0x2728},
    {0x274C, 0x274C},
    {0x274E, 0x274E},
    {0x2753, 0x2755},
    {0x2757, 0x2757},
    {0x2795, 0x2797},
    {0x27B0, 0x27B0},
    {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},
    {0x2B55, 0x2B55},
    {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A},
    {0x1F1E6, 0x1F1FF},
    {0x1F201, 0x1F201},
    {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236},
    {0x1F238, 0x1F23A},
    {0x1F250, 0x1F251},
    {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335},
    {0x1F337, 0x1F37C},
    {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0},
    {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567},
    {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F},
    {0x1F680, 0x1F6C5},
    {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7},
    {0x1F6DC, 0x1F6DF},
    {0x1F6EB, 0x1F6EC},
    {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB},
    {0x1F7F0, 0x1F7F0},
    {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF},
    {0x1FA70, 0x1FA7C},
    {0x1FA80, 0x1FA88},
    {0x1FA90, 0x1FABD},
    {0x1FABF, 0x1FAC5},
    {0x1FACE, 0x1FADB},
    {0x1FAE0, 0x1FAE8},
    {0x1FAF0, 0x1FAF8},
};

}  // namespace

bool is_emoji_presentation(char32_t cp) {
  if (cp < 0x80) return false;
  const auto* end = std::end(kEmojiPresentation);
  // Finds the first range that starts after cp, so only the one before it can hold cp. For 0x231B
  // that is {0x231A, 0x231B}, a hit; 0x231C lands on the same range and fails against its last.
  // When r is the beginning, no range starts at or before cp and there is none to look at.
  const auto* r = std::upper_bound(std::begin(kEmojiPresentation), end, cp,
                                   [](char32_t c, const Range& range) { return c < range.first; });
  return r != std::begin(kEmojiPresentation) && cp <= (r - 1)->last;
}

// Needs i < s.size(), since the lead byte is read without a check. On a result of 0, cp may be
// untouched or hold a partial value.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n;
  char32_t min;
  // The lead byte gives the length, the first payload bits and the smallest value that needs this
  // length. 0xC0 and 0xC1 are left out because they could only spell values below 0x80, and leads
  // above 0xF4 would pass U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, min = 0x10000;
  else return 0;
  // Must come before the loop, so that a sequence cut off by the end of the text is refused
  // without reading past it.
  if (i + n > s.size()) return 0;
  // Each continuation byte adds six bits: E2 80 A6 gives 0x2, then 0x80, then 0x2026.
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Refuses overlong forms such as E0 80 80 (0, below 0x800), values past the last code point such
  // as F4 90 80 80 (0x110000), and surrogates, which UTF-8 may not carry.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

char32_t next_code_point(std::string_view s, std::size_t& i) {
  char32_t cp;
  const std::size_t n = decode_utf8(s, i, cp);
  if (n == 0) {
    // One byte is skipped, not the whole attempted sequence, so decoding resumes at the first byte
    // that may start a good one. i grows on each call, which lets callers loop until the end.
    ++i;
    return 0xFFFD;
  }
  i += n;
  return cp;
}

bool is_valid_utf8(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = decode_utf8(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// cp must be a Unicode scalar value; a surrogate would come out as three bytes that decode_utf8
// refuses. U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

bool is_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// ICU counts in int32_t; a longer text cannot be handed to it whole.
bool fits_icu(std::size_t n) { return n <= static_cast<std::size_t>(INT32_MAX); }

// Where the first ill-formed sequence of `s` starts, said as an error.
std::optional<std::string> ill_formed_utf8(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = decode_utf8(s, i, cp);
    if (n == 0) return fmt::format("the text is not valid UTF-8 (at byte {})", i);
    i += n;
  }
  return std::nullopt;
}

// The unit index of the first surrogate without a partner, as an error. A high one followed by a
// low one is stepped over as a pair; a high one at the end or before anything else, or a low one
// met by itself, is lone.
std::optional<std::string> lone_surrogate(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return fmt::format("the text is not valid UTF-16 (a lone surrogate at unit {})", i);
    }
  }
  return std::nullopt;
}

// Runs an ICU function that writes `Out` units, once to learn the length and once to write.
template <class Out, class Convert>
Result<Out> convert_with(Convert convert) {
  Out out;
  int32_t n = 0;
  UErrorCode err = U_ZERO_ERROR;
  // With no room to write, ICU reports the needed length in n and U_BUFFER_OVERFLOW_ERROR, which
  // is the expected outcome of this pass.
  convert(nullptr, 0, &n, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return fail(u_errorName(err));
  out.resize(static_cast<std::size_t>(n));
  // ICU functions return at once when err already holds a failure, so the overflow must be cleared
  // before the second pass.
  err = U_ZERO_ERROR;
  // The room is exactly n units, with none for a terminator; ICU reports that as a warning, which
  // U_FAILURE does not count.
  convert(out.data(), n, &n, &err);
  if (U_FAILURE(err)) return fail(u_errorName(err));
  return out;
}

// U+FFFD for each ill-formed part; U_SENTINEL asks for an error instead.
constexpr UChar32 substitute_for(IllFormed ill) { return ill == IllFormed::Replace ? 0xFFFD : U_SENTINEL; }

// A whole text through one of ICU's substituting converters; a failure that is not ill-formed
// input keeps ICU's own name for it.
template <class Out, class In, class Icu, class FindIllFormed>
Result<Out> convert_text(In in, IllFormed ill, Icu icu, std::string_view to, FindIllFormed find_ill_formed) {
  if (!fits_icu(in.size())) return fail(fmt::format("the text is too long to convert to {}", to));
  auto out = convert_with<Out>([&](typename Out::value_type* dest, int32_t cap, int32_t* n, UErrorCode* err) {
    icu(dest, cap, n, in.data(), static_cast<int32_t>(in.size()), substitute_for(ill), nullptr, err);
  });
  if (out || ill == IllFormed::Replace) return out;
  // The search for the bad spot happens only after ICU has failed, so well-formed text is not
  // scanned twice.
  if (auto found = find_ill_formed(in)) return fail(std::move(*found));
  return fail(fmt::format("the text could not be converted to {}: {}", to, out.error()));
}

// With replacement nothing a caller gives can fail here: only a text past ICU's length limit or
// memory running out, which end the program as a failed allocation would.
template <class Map>
std::string map_case(std::string_view s, Map map) {
  auto in = to_utf16(s, IllFormed::Replace);
  if (!in) panic("case mapping failed: " + in.error());
  // The case functions return the length instead of writing it through a pointer, so the lambda
  // stores it in n to suit convert_with.
  auto mapped = convert_with<std::u16string>([&](UChar* out, int32_t cap, int32_t* n, UErrorCode* err) {
    *n = map(out, cap, in->data(), static_cast<int32_t>(in->size()), "", err);
  });
  if (!mapped) panic("case mapping failed: " + mapped.error());
  auto out = to_utf8(*mapped, IllFormed::Replace);
  if (!out) panic("case mapping failed: " + out.error());
  return std::move(out).value();
}

}  // namespace

Result<std::u16string> to_utf16(std::string_view utf8, IllFormed ill) {
  return convert_text<std::u16string>(utf8, ill, u_strFromUTF8WithSub, "UTF-16", ill_formed_utf8);
}

Result<std::string> to_utf8(std::u16string_view utf16, IllFormed ill) {
  return convert_text<std::string>(utf16, ill, u_strToUTF8WithSub, "UTF-8", lone_surrogate);
}

std::string to_lower(std::string_view s) {
  if (is_ascii(s)) return ascii_lowered(s);
  return map_case(s, u_strToLower);
}

std::string to_upper(std::string_view s) {
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
  }
  return map_case(s, u_strToUpper);
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t i = begin;
    // i runs ahead while begin stays at the start of the code point, so the first one that is not
    // white space is kept whole. An ill-formed byte reads as U+FFFD and ends the trimming.
    if (!is_white_space(next_code_point(s, i))) break;
    begin = i;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t i = start;
    // The decoded code point must reach end exactly. In 'a', 0x20, 0x80 the step back lands on the
    // space, which decodes to one byte and stops short of end; without the second test the stray
    // 0x80 would be dropped with it.
    if (!is_white_space(next_code_point(s, i)) || i != end) break;
    end = start;
  }
  // A view into the caller's text, valid only as long as that text is; white space alone gives an
  // empty view.
  return s.substr(begin, end - begin);
}

}  // namespace orv::unicode
