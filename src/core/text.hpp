#pragma once
// Small text rules that many parts share, each defined once: ASCII letter case, what counts as
// blank, and text made into one line.
#include <string>
#include <string_view>

namespace orv {

// A–Z to a–z; every other byte stays.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `s` with A–Z mapped to a–z.
std::string ascii_lowered(std::string_view s);

// Equal after mapping the ASCII letters A–Z to lower case; letters outside ASCII must be equal
// byte for byte, and texts of different lengths never match.
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

// Empty, or nothing but characters with the Unicode White_Space property.
bool is_blank(std::string_view s);

// `s` for a one-line field: each line break (CR LF, CR or LF) and each tab becomes one space.
std::string one_line_text(std::string_view s);
// `s` for a multi-line field: each line break (CR LF, or a CR or LF alone) becomes one LF.
std::string lf_line_breaks(std::string_view s);

}  // namespace orv
