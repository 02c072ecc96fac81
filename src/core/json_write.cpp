#include "core/json_write.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::json {

namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The letter after the reverse solidus of the short escapes, by byte; 0 for the rest.
constexpr auto kShortEscape = [] {
  std::array<char, 256> t{};
  t['"'] = '"';
  t['\\'] = '\\';
  t['\b'] = 'b';
  t['\f'] = 'f';
  t['\n'] = 'n';
  t['\r'] = 'r';
  t['\t'] = 't';
  return t;
}();

// Writes the escape of `c` at `to`; gives its end.
char* put_escape(char* to, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  to[0] = '\\';
  if (const char letter = kShortEscape[c]) {
    to[1] = letter;
    return to + 2;
  }
  to[1] = 'u';
  to[2] = '0';
  to[3] = '0';
  to[4] = hex[c >> 4];
  to[5] = hex[c & 15];
  return to + 6;
}

// Room that put_escaped may use for `n` bytes: every byte escaped in full, and one block of
// scan past the end.
constexpr std::size_t escaped_bound(std::size_t n) { return 6 * n + 16; }

// Copies `s` to `to`, handing each byte that needs an escape (a control character, at most 0x1F,
// a quote or a reverse solidus) to `escape(to, c)`, which writes it and gives the new end.
template <class Escape>
char* copy_escaping(char* to, std::string_view s, Escape escape) {
  const char* p = s.data();
  const char* const end = p + s.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time, stored whole before they are looked at: a block without a byte to
  // escape is done; otherwise the bytes up to the first such one stand, and its escape follows.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), last_control = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, last_control), last_control);
    const __m128i hit = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    const int mask = _mm_movemask_epi8(hit);
    if (mask == 0) {
      p += 16;
      to += 16;
      continue;
    }
    const int plain = __builtin_ctz(static_cast<unsigned>(mask));
    p += plain;
    to = escape(to + plain, static_cast<unsigned char>(*p++));
  }
#endif
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (needs_escape(c)) {
      to = escape(to, c);
    } else {
      *to++ = static_cast<char>(c);
    }
  }
  return to;
}

// Writes `s` escaped (without the quotes) at `to`, which has escaped_bound(s.size()) bytes of
// room; gives the end.
char* put_escaped(char* to, std::string_view s) { return copy_escaping(to, s, put_escape); }

// Room that put_escaped_twice may use for `n` bytes: a control byte becomes \\u00xx.
constexpr std::size_t twice_escaped_bound(std::size_t n) { return 7 * n + 16; }

// Writes at `to` the escape of the escape of `s`: a JSON string's content as it stands inside
// another JSON string. The bytes that need it are the same at both steps (controls, the quote,
// the reverse solidus): besides the bytes it keeps, the first step writes only reverse solidi,
// letters and hex digits. So plain runs are copied once and only the rare hit is escaped twice.
char* put_escaped_twice(char* to, std::string_view s) {
  return copy_escaping(to, s, [](char* at, unsigned char c) {
    char once[8];
    const char* const once_end = put_escape(once, c);
    for (const char* q = once; q < once_end; ++q) {
      if (*q == '\\' || *q == '"') *at++ = '\\';
      *at++ = *q;
    }
    return at;
  });
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  // Through a buffer of our own, a piece at a time, so that `out` grows by what is written.
  constexpr std::size_t kPiece = 512;
  char buf[escaped_bound(kPiece)];
  out.push_back('"');
  while (!s.empty()) {
    const std::string_view piece = s.substr(0, kPiece);
    out.append(buf, put_escaped(buf, piece));
    s.remove_prefix(piece.size());
  }
  out.push_back('"');
}

void append_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  out += text;
  if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

void append_int(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_uint(std::string& out, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

namespace {

void write_scalar(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: out += "null"; break;
    case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Value::value_t::number_integer: append_int(out, v.get<std::int64_t>()); break;
    case Value::value_t::number_unsigned: append_uint(out, v.get<std::uint64_t>()); break;
    case Value::value_t::number_float: append_double(out, v.get<double>()); break;
    case Value::value_t::string: append_quoted(out, v.get_ref<const std::string&>()); break;
    case Value::value_t::binary: out += "null"; break;
    default: break;
  }
}

void write_compact(std::string& out, const Value& v) {
  if (v.is_object()) {
    out.push_back('{');
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out.push_back(',');
      first = false;
      append_quoted(out, it.key());
      out.push_back(':');
      write_compact(out, it.value());
    }
    out.push_back('}');
  } else if (v.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& e : v) {
      if (!first) out.push_back(',');
      first = false;
      write_compact(out, e);
    }
    out.push_back(']');
  } else {
    write_scalar(out, v);
  }
}

// A little more than the compact text of `v` takes, for typical text (a quarter of it escaped).
// Room reserved beyond what is written is never touched, so it costs address space, not memory;
// a text of tens of MB that grows step by step copies itself over and over.
std::size_t compact_room(const Value& v) {
  if (v.is_string()) {
    const std::size_t n = v.get_ref<const std::string&>().size();
    return n + n / 4 + 2;
  }
  std::size_t n = 2;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) n += it.key().size() + 4 + compact_room(it.value());
  } else if (v.is_array()) {
    for (const auto& e : v) n += 1 + compact_room(e);
  } else {
    n = 24;
  }
  return n;
}

}  // namespace

std::string compact(const Value& v) {
  std::string out;
  // One byte more for the line feed a caller may end it with.
  out.reserve(compact_room(v) + 1);
  write_compact(out, v);
  return out;
}

std::string pretty(const Value& v) {
  RecordWriter w;
  w.value(v);
  return w.take();
}

void RecordWriter::grow(std::size_t need) {
  // Within the memory already there, a step at a time: what is made usable is cleared, and a
  // step cleared just before it is written stays in the cache, where a whole buffer cleared up
  // front is a pass of its own over memory that is then written again.
  constexpr std::size_t kStep = std::size_t{1} << 18;
  if (need > out_.capacity()) {
    // A quarter more, and only the text copied: a text of tens of MB that outgrows its estimate is
    // not given twice its size (as the string's own reserve would).
    std::string bigger;
    bigger.reserve(std::max(out_.capacity() + out_.capacity() / 4, need));
    bigger.append(out_.data(), len_);
    out_.swap(bigger);
  }
  out_.resize(std::min(out_.capacity(), std::max(need, out_.size() + kStep)));
}

void RecordWriter::put(std::string_view s) {
  std::memcpy(room(s.size()), s.data(), s.size());
  len_ += s.size();
}

void RecordWriter::put(char c) {
  *room(1) = c;
  ++len_;
}

void RecordWriter::put_quoted(std::string_view s) {
  if (inside_string_) {
    char* const start = room(twice_escaped_bound(s.size()) + 4);
    char* to = start;
    *to++ = '\\';
    *to++ = '"';
    to = put_escaped_twice(to, s);
    *to++ = '\\';
    *to++ = '"';
    len_ += static_cast<std::size_t>(to - start);
    return;
  }
  char* const start = room(escaped_bound(s.size()) + 2);
  char* to = start;
  *to++ = '"';
  to = put_escaped(to, s);
  *to++ = '"';
  len_ += static_cast<std::size_t>(to - start);
}

void RecordWriter::put_escaped_text(std::string_view s) {
  char* const start = room(escaped_bound(s.size()));
  len_ += static_cast<std::size_t>(put_escaped(start, s) - start);
}

void RecordWriter::keep_between(std::string_view head, std::size_t begin, std::size_t end) {
  const std::size_t kept = end - begin;
  if (head.size() + kept > out_.size()) out_.resize(head.size() + kept);
  std::memmove(out_.data() + head.size(), out_.data() + begin, kept);
  std::memcpy(out_.data(), head.data(), head.size());
  len_ = head.size() + kept;
  members_.clear();
  after_key_ = false;
}

void RecordWriter::reserve(std::size_t bytes) {
  if (inside_string_) bytes += bytes / 4;
  // Only the memory: the text keeps its place in it and is made usable as it is written.
  if (len_ + bytes > out_.capacity()) {
    std::string bigger;
    bigger.reserve(len_ + bytes);
    bigger.append(out_.data(), len_);
    out_.swap(bigger);
  }
}

void RecordWriter::newline_indent(std::size_t depth) {
  if (compact_) return;
  const std::size_t feed = inside_string_ ? 2 : 1;
  char* const to = room(feed + depth * 2);
  if (inside_string_) {
    to[0] = '\\';
    to[1] = 'n';
  } else {
    to[0] = '\n';
  }
  std::memset(to + feed, ' ', depth * 2);
  len_ += feed + depth * 2;
}

void RecordWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (members_.empty()) return;  // the top-level value
  if (members_.back()) put(',');
  members_.back() = 1;
  newline_indent(members_.size());
}

void RecordWriter::key(std::string_view k) {
  if (members_.back()) put(',');
  members_.back() = 1;
  newline_indent(members_.size());
  put_quoted(k);
  if (compact_) put(':');
  else put(": ");
  after_key_ = true;
}

void RecordWriter::open(char bracket) {
  before_value();
  put(bracket);
  members_.push_back(0);
}

void RecordWriter::close(char bracket) {
  const bool had = members_.back();
  members_.pop_back();
  if (had) newline_indent(members_.size());
  put(bracket);
}

void RecordWriter::string(std::string_view s) {
  before_value();
  put_quoted(s);
}
void RecordWriter::integer(std::int64_t v) {
  before_value();
  char* const to = room(24);
  len_ += static_cast<std::size_t>(std::to_chars(to, to + 24, v).ptr - to);
}
void RecordWriter::unsigned_integer(std::uint64_t v) {
  before_value();
  char* const to = room(24);
  len_ += static_cast<std::size_t>(std::to_chars(to, to + 24, v).ptr - to);
}
void RecordWriter::boolean(bool b) {
  before_value();
  put(b ? "true" : "false");
}
void RecordWriter::null() {
  before_value();
  put("null");
}

void RecordWriter::value(const Value& v) {
  if (v.is_object()) {
    begin_object();
    for (auto it = v.begin(); it != v.end(); ++it) {
      key(it.key());
      value(it.value());
    }
    end_object();
  } else if (v.is_array()) {
    begin_array();
    for (const auto& e : v) value(e);
    end_array();
  } else if (v.is_string()) {
    string(v.get_ref<const std::string&>());
  } else {
    before_value();
    std::string scalar;
    write_scalar(scalar, v);
    put(scalar);
  }
}

std::size_t quoted_size(std::string_view s) {
  std::size_t n = s.size() + 2;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (needs_escape(b)) n += kShortEscape[b] ? 1 : 5;
  }
  return n;
}

void TextSize::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (members_.empty()) return;
  if (members_.back()) ++size_;
  members_.back() = 1;
  newline_indent(members_.size());
}

void TextSize::key(std::string_view k) {
  if (members_.back()) ++size_;
  members_.back() = 1;
  newline_indent(members_.size());
  size_ += quoted_size(k) + (compact_ ? 1 : 2);
  after_key_ = true;
}

void TextSize::string(std::string_view s) {
  before_value();
  size_ += quoted_size(s);
}

void TextSize::boolean(bool b) {
  before_value();
  size_ += b ? 4 : 5;
}

void TextSize::open() {
  before_value();
  ++size_;
  members_.push_back(0);
}

void TextSize::close() {
  const bool had = members_.back();
  members_.pop_back();
  if (had) newline_indent(members_.size());
  ++size_;
}

}  // namespace orv::json
