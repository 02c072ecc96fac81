/*
 * Reads JSON text in one forward pass, with a single position that every method moves. Typed
 * readers take one value each and turn to `invalid_type` when another kind stands there.
 * Containers are read in steps: open, then `next_key` and `colon` or `next_element` before each
 * value, then the matching close, which also gives back the nesting level taken on opening.
 * `read_any` runs these same steps itself for a value of any kind. Errors take their line and
 * column from the position, so whether a byte is consumed before an error is made matters.
 */
#include "core/json_cursor.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/unicode.hpp"

namespace orv::json {

namespace {

Error positioned(std::string_view text, std::size_t idx, std::string_view msg) {
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < idx && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return Error{fmt::format("{} at line {} column {}", msg, line, idx - line_start)};
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string describe(const Number& n) {
  if (auto u = std::get_if<std::uint64_t>(&n.v)) return fmt::format("integer `{}`", *u);
  if (auto i = std::get_if<std::int64_t>(&n.v)) return fmt::format("integer `{}`", *i);
  std::string text;
  append_double(text, std::get<double>(n.v));
  return fmt::format("floating point `{}`", text);
}

Error Cursor::error_here(std::string_view msg) const { return positioned(s_, pos_, msg); }


namespace {

// Whether a valid JSON number, written in any form, is below one in magnitude: the place of its
// first significant digit, moved by its exponent, lies right of the decimal point. Its digits
// are not all zero (a zero is never out of range).
bool below_one(std::string_view number) {
  std::size_t i = number[0] == '-' ? 1 : 0;
  std::int64_t place = 0;  // the power of ten of the first significant digit
  bool found = false;
  std::int64_t int_digits = 0;
  for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
    if (!found && number[i] != '0') found = true;
    if (found) ++int_digits;
  }
  if (found) {
    place = int_digits - 1;
  } else if (i < number.size() && number[i] == '.') {
    // In 0.05 one zero follows the point, so the place is -2, as in 5e-2.
    std::int64_t zeros = 0;
    for (++i; i < number.size() && number[i] == '0'; ++i) ++zeros;
    place = -(zeros + 1);
  }
  while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
  std::int64_t exponent = 0;
  if (i < number.size()) {
    ++i;
    const bool minus = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    for (; i < number.size(); ++i) {
      // Far beyond any double either way: the rest of the digits cannot change the answer.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (number[i] - '0');
    }
    if (minus) exponent = -exponent;
  }
  // 123e-400 has place 2 and exponent -400: -398 is negative, so it is below one. 123e400 gives
  // 402 and is not.
  return place + exponent < 0;
}

}  // namespace

// For a byte that was looked at but not consumed: one is added so that the column names that byte.
// At the end of the text there is none to count.
Error Cursor::error_at_peek(std::string_view msg) const {
  return positioned(s_, pos_ < s_.size() ? pos_ + 1 : pos_, msg);
}

void Cursor::skip_ws() {
  while (pos_ < s_.size()) {
    const char c = s_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

// Skips white space but leaves the byte itself in place. The unsigned cast keeps bytes from 0x80
// up positive, so none of them can be taken for the -1 that means the end.
int Cursor::peek() {
  skip_ws();
  return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_]) : -1;
}

// The caller has consumed the first letter already and passes only the rest, such as "ull" for
// null. Only these letters are checked; what follows the word is left to the next read.
Status Cursor::parse_ident(std::string_view rest) {
  for (char want : rest) {
    if (pos_ >= s_.size()) return error_here("EOF while parsing a value");
    if (s_[pos_++] != want) return error_here("expected ident");
  }
  return {};
}

Status Cursor::parse_hex4(std::uint32_t& out) {
  out = 0;
  for (int k = 0; k < 4; ++k) {
    if (pos_ >= s_.size()) return error_here("EOF while parsing a string");
    const int h = hex_value(static_cast<unsigned char>(s_[pos_++]));
    if (h < 0) return error_here("invalid escape");
    out = out * 16 + static_cast<std::uint32_t>(h);
  }
  return {};
}

// After the opening quote, up to and including the closing one.
Status Cursor::parse_string_body(std::string* out) {
  // Start of the bytes not copied yet. Plain text is appended in whole runs, and only an escape or
  // the closing quote ends a run. With a null `out` the string is checked just the same but stored
  // nowhere.
  std::size_t run = pos_;
  auto flush = [&] {
    if (out) out->append(s_.data() + run, pos_ - run);
  };
  while (true) {
    if (pos_ >= s_.size()) return error_here("EOF while parsing a string");
    const unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (c == '"') {
      flush();
      ++pos_;
      return {};
    }
    if (c < 0x20) {
      // Consumed first, so that the reported column is that of the control character.
      ++pos_;
      return error_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c >= 0x80) {
      char32_t cp;
      const std::size_t n = unicode::decode_utf8(s_, pos_, cp);
      if (n == 0) {
        ++pos_;
        return error_here("invalid unicode code point");
      }
      // The sequence stays in the current run and is copied byte for byte.
      pos_ += n;
      continue;
    }
    if (c != '\\') {
      ++pos_;
      continue;
    }
    // Must happen before the backslash is passed, or the escape's own bytes would land in the
    // text.
    flush();
    ++pos_;
    if (pos_ >= s_.size()) return error_here("EOF while parsing a string");
    const char e = s_[pos_++];
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': {
        std::uint32_t cp;
        ORV_TRY(parse_hex4(cp));
        if (cp >= 0xDC00 && cp <= 0xDFFF) return error_here("lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ >= s_.size()) return error_here("EOF while parsing a string");
          if (s_[pos_] != '\\') return error_here("unexpected end of hex escape");
          ++pos_;
          if (pos_ >= s_.size()) return error_here("EOF while parsing a string");
          if (s_[pos_] != 'u') return error_here("unexpected end of hex escape");
          ++pos_;
          std::uint32_t low;
          ORV_TRY(parse_hex4(low));
          if (low < 0xDC00 || low > 0xDFFF) return error_here("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) unicode::append_utf8(*out, cp);
        break;
      }
      default: return error_here("invalid escape");
    }
    if (plain && out) out->push_back(plain);
    run = pos_;
  }
}

// Expects the position on a minus sign or a digit. The grammar is checked by hand while an integer
// is gathered; the result is unsigned for whole numbers without a sign, signed for negative ones,
// and a double for the rest.
Status Cursor::parse_number_body(Number& out) {
  const std::size_t start = pos_;
  const bool neg = s_[pos_] == '-';
  if (neg) ++pos_;
  if (pos_ >= s_.size()) return error_here("EOF while parsing a value");
  if (!is_digit(s_[pos_])) {
    ++pos_;
    return error_here("invalid number");
  }
  std::uint64_t mag = 0;
  bool overflow = false;
  if (s_[pos_] == '0') {
    ++pos_;
    // A leading zero must stand alone: 0 and 0.5 pass, 01 does not.
    if (pos_ < s_.size() && is_digit(s_[pos_])) return error_at_peek("invalid number");
  } else {
    while (pos_ < s_.size() && is_digit(s_[pos_])) {
      const std::uint64_t d = static_cast<std::uint64_t>(s_[pos_] - '0');
      // Tested before multiplying, as the product itself would wrap. With 1844674407370955161
      // gathered, a 5 still fits and gives the largest 64-bit value, while a 6 overflows. The
      // remaining digits are still consumed, because the number is then read again as a double.
      if (mag > (UINT64_MAX - d) / 10) overflow = true;
      if (!overflow) mag = mag * 10 + d;
      ++pos_;
    }
  }
  bool is_float = overflow;
  if (pos_ < s_.size() && s_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= s_.size()) return error_here("EOF while parsing a value");
    if (!is_digit(s_[pos_])) return error_at_peek("invalid number");
    while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
  }
  if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
    if (pos_ >= s_.size()) return error_here("EOF while parsing a value");
    if (!is_digit(s_[pos_])) return error_at_peek("invalid number");
    while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
  }
  if (!is_float) {
    if (!neg) {
      out.v = mag;
      return {};
    }
    // -0 and magnitudes beyond the signed range read as floating point.
    if (mag != 0 && mag <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
      // Negated while unsigned, where wrapping is defined: 5 becomes 2^64 - 5, which converts to
      // -5. Negating a signed value would overflow for the lowest one.
      out.v = static_cast<std::int64_t>(0 - mag);
      return {};
    }
  }
  double d = 0;
  const char* first = s_.data() + start;
  // Reads the whole number again from its first byte, sign included, without regard to the locale.
  auto r = std::from_chars(first, s_.data() + pos_, d);
  if (r.ec == std::errc::result_out_of_range) {
    // Judged by the number's value, however it is written: too small for a double reads as
    // zero, too large is refused.
    if (!below_one(std::string_view(first, static_cast<std::size_t>(s_.data() + pos_ - first)))) {
      return error_here("number out of range");
    }
    // 1e-400 becomes zero and keeps its sign, whereas 1e400 was refused above.
    d = neg ? -0.0 : 0.0;
  } else if (r.ec != std::errc() || !std::isfinite(d)) {
    return error_here("number out of range");
  }
  out.v = d;
  return {};
}

// Consumes a scalar of the wrong kind so that the message can name it, for instance "invalid type:
// integer `5`, expected a boolean". If that scalar is itself malformed, its syntax error is
// returned instead. Arrays and objects are not read through; the error points at their opening
// bracket.
Error Cursor::invalid_type(std::string_view expected) {
  const int c = peek();
  std::string found;
  switch (c) {
    case -1: return error_at_peek("EOF while parsing a value");
    case 'n': {
      ++pos_;
      if (auto s = parse_ident("ull"); !s) return std::move(s).take_error();
      found = "null";
      break;
    }
    case 't':
    case 'f': {
      ++pos_;
      if (auto s = parse_ident(c == 't' ? "rue" : "alse"); !s) return std::move(s).take_error();
      found = c == 't' ? "boolean `true`" : "boolean `false`";
      break;
    }
    case '"': {
      ++pos_;
      std::string text;
      if (auto s = parse_string_body(&text); !s) return std::move(s).take_error();
      found = "string ";
      append_quoted(found, text);
      break;
    }
    case '[': return error_at_peek(fmt::format("invalid type: sequence, expected {}", expected));
    case '{': return error_at_peek(fmt::format("invalid type: map, expected {}", expected));
    default: {
      if (c != '-' && !is_digit(c)) return error_at_peek("expected value");
      Number n;
      if (auto s = parse_number_body(n); !s) return std::move(s).take_error();
      found = describe(n);
    }
  }
  return error_here(fmt::format("invalid type: {}, expected {}", found, expected));
}

Status Cursor::read_string(std::string& out, std::string_view expected) {
  if (peek() != '"') return invalid_type(expected);
  ++pos_;
  // Cleared only once a string has begun, so a value of another kind leaves `out` untouched. An
  // error inside the string may leave part of it there.
  out.clear();
  return parse_string_body(&out);
}

Status Cursor::read_bool(bool& out) {
  const int c = peek();
  if (c == 't' || c == 'f') {
    ++pos_;
    ORV_TRY(parse_ident(c == 't' ? "rue" : "alse"));
    out = c == 't';
    return {};
  }
  return invalid_type("a boolean");
}

Status Cursor::read_number(Number& out, std::string_view expected) {
  const int c = peek();
  if (c != '-' && !is_digit(c)) return invalid_type(expected);
  return parse_number_body(out);
}

// On false nothing but white space is passed, and the caller can go on to read the value. On true
// the null is consumed.
Result<bool> Cursor::take_null() {
  if (peek() != 'n') return false;
  ++pos_;
  ORV_TRY(parse_ident("ull"));
  return true;
}

// The caller has already seen the opening bracket at the position. The limit is tested before it
// is consumed, so the error points at it. Objects and arrays share the one depth count, which also
// bounds the recursion of `read_any`.
Status Cursor::enter() {
  if (depth_ >= kMaxDepth) return error_at_peek("recursion limit exceeded");
  ++depth_;
  ++pos_;
  return {};
}

// A record may come as an object or as an array. The returned shape tells the caller which
// stepping and closing methods have to follow.
Result<Cursor::Shape> Cursor::open_record(std::string_view expected) {
  const int c = peek();
  if (c == '{' || c == '[') {
    ORV_TRY(enter());
    return c == '{' ? Shape::Object : Shape::Array;
  }
  return invalid_type(expected);
}

Status Cursor::open_array(std::string_view expected) {
  if (peek() != '[') return invalid_type(expected);
  return enter();
}

// `first` must be true for the first call in an object only, since later calls demand a comma.
// False means that the closing brace was seen but not consumed: `close_object` has to take it.
// After true, the position is behind the key and `colon` comes next.
Result<bool> Cursor::next_key(std::string& key, bool first) {
  int c = peek();
  if (c == '}') return false;
  if (!first) {
    if (c == ',') {
      ++pos_;
      c = peek();
      if (c == '}') return error_at_peek("trailing comma");
    } else if (c == -1) {
      return error_at_peek("EOF while parsing an object");
    } else {
      return error_at_peek("expected `,` or `}`");
    }
  }
  if (c == -1) return error_at_peek("EOF while parsing an object");
  if (c != '"') return error_at_peek("key must be a string");
  ++pos_;
  key.clear();
  ORV_TRY(parse_string_body(&key));
  return true;
}

Status Cursor::colon() {
  const int c = peek();
  if (c == ':') {
    ++pos_;
    return {};
  }
  if (c == -1) return error_at_peek("EOF while parsing an object");
  return error_at_peek("expected `:`");
}

// Takes the comma but not the element. For "[1," the second call returns true, and the reader of
// the value then reports the end of the text.
Result<bool> Cursor::next_element(bool first) {
  int c = peek();
  if (c == ']') return false;
  if (c == -1) return error_at_peek("EOF while parsing a list");
  if (!first) {
    if (c != ',') return error_at_peek("expected `,` or `]`");
    ++pos_;
    c = peek();
    if (c == ']') return error_at_peek("trailing comma");
  }
  return true;
}

Status Cursor::close_object() {
  const int c = peek();
  if (c == '}') {
    ++pos_;
    --depth_;
    return {};
  }
  if (c == ',') return error_at_peek("trailing comma");
  if (c == -1) return error_at_peek("EOF while parsing an object");
  return error_at_peek("trailing characters");
}

// Also catches an array with more elements than its reader asked for: after the comma anything but
// the closing bracket is an error.
Status Cursor::close_array() {
  int c = peek();
  if (c == ']') {
    ++pos_;
    --depth_;
    return {};
  }
  if (c == ',') {
    ++pos_;
    if (peek() == ']') return error_at_peek("trailing comma");
    return error_at_peek("trailing characters");
  }
  if (c == -1) return error_at_peek("EOF while parsing a list");
  return error_at_peek("trailing characters");
}

// With a null `out` the value is checked in full and skipped without being built, nested values
// included.
Status Cursor::read_any(Value* out) {
  const int c = peek();
  switch (c) {
    case -1: return error_at_peek("EOF while parsing a value");
    case 'n':
      ++pos_;
      ORV_TRY(parse_ident("ull"));
      if (out) *out = nullptr;
      return {};
    case 't':
    case 'f':
      ++pos_;
      ORV_TRY(parse_ident(c == 't' ? "rue" : "alse"));
      if (out) *out = (c == 't');
      return {};
    case '"': {
      ++pos_;
      if (!out) return parse_string_body(nullptr);
      std::string text;
      ORV_TRY(parse_string_body(&text));
      *out = std::move(text);
      return {};
    }
    case '[': {
      ORV_TRY(enter());
      if (out) *out = Value::array();
      for (bool first = true;; first = false) {
        auto more = next_element(first);
        if (!more) return std::move(more).take_error();
        if (!*more) break;
        if (out) {
          // Built apart and moved in when complete, so a failed element is never added to the
          // array.
          Value element;
          ORV_TRY(read_any(&element));
          out->push_back(std::move(element));
        } else {
          ORV_TRY(read_any(nullptr));
        }
      }
      return close_array();
    }
    case '{': {
      ORV_TRY(enter());
      if (out) *out = Value::object();
      std::string key;
      for (bool first = true;; first = false) {
        auto more = next_key(key, first);
        if (!more) return std::move(more).take_error();
        if (!*more) break;
        ORV_TRY(colon());
        if (out) {
          // For {"a":1,"a":2} the second assignment replaces the first, leaving 2.
          Value member;
          ORV_TRY(read_any(&member));
          (*out)[key] = std::move(member);
        } else {
          ORV_TRY(read_any(nullptr));
        }
      }
      return close_object();
    }
    default: {
      if (c != '-' && !is_digit(c)) return error_at_peek("expected value");
      Number n;
      ORV_TRY(parse_number_body(n));
      if (out) {
        // Integers are stored as such, so large ids do not lose digits by passing through a
        // double.
        if (auto u = std::get_if<std::uint64_t>(&n.v)) *out = *u;
        else if (auto i = std::get_if<std::int64_t>(&n.v)) *out = *i;
        else *out = std::get<double>(n.v);
      }
      return {};
    }
  }
}

Result<Value> parse_value(std::string_view text) {
  Cursor c(text);
  Value v;
  ORV_TRY(c.read_any(&v));
  // Without this, "1 2" would be accepted as 1. White space after the value is allowed, because
  // `peek` skips it.
  ORV_TRY(c.finish());
  return v;
}

Status Cursor::finish() {
  if (peek() != -1) return error_at_peek("trailing characters");
  return {};
}

}  // namespace orv::json
