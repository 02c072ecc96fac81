#pragma once
// Unicode character data over ICU, always with the root locale, and UTF-8 helpers. ASCII takes
// a fast path everywhere.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace orv::unicode {

bool is_alphabetic(char32_t cp);
bool is_white_space(char32_t cp);
// General categories Nd, Nl and No.
bool is_numeric(char32_t cp);
inline bool is_alphanumeric(char32_t cp) { return is_alphabetic(cp) || is_numeric(cp); }
// Shown as a colour picture unless a variation selector asks for text (Emoji_Presentation).
bool is_emoji_presentation(char32_t cp);

bool is_valid_utf8(std::string_view s);
// Length of the well-formed UTF-8 sequence at s[i] (its code point in `cp`), or 0.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp);
// Decodes the code point at s[i] and advances i; ill-formed bytes give U+FFFD, one byte each.
char32_t next_code_point(std::string_view s, std::size_t& i);
void append_utf8(std::string& out, char32_t cp);

// What a conversion does with ill-formed input: fail, naming where it is, or put U+FFFD in its
// place (one for each maximal ill-formed part).
enum class IllFormed { Fail, Replace };
// UTF-8 to UTF-16 and back. Besides ill-formed input, a text longer than the converter's
// 2^31 - 1 units is an error.
Result<std::u16string> to_utf16(std::string_view utf8, IllFormed ill = IllFormed::Fail);
Result<std::string> to_utf8(std::u16string_view utf16, IllFormed ill = IllFormed::Fail);

// Full case mappings (one character may become several), context rules applied over the whole
// text. Ill-formed bytes map to U+FFFD.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// `s` without leading and trailing Unicode white space.
std::string_view trim(std::string_view s);

}  // namespace orv::unicode
