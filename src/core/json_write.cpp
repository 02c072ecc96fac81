#include "core/json_write.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::json {

namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// How many bytes from `p` on go out as they stand.
std::size_t plain_run(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: a control character (at most 0x1F, unsigned), a quote or a reverse
  // solidus ends the run.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), last_control = _mm_set1_epi8(0x1F);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, last_control), last_control);
    const __m128i hit = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < n && !needs_escape(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

// Writes the escape of `c` at `to`; gives its length.
std::size_t put_escape(char* to, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  char short_form = 0;
  switch (c) {
    case '"': short_form = '"'; break;
    case '\\': short_form = '\\'; break;
    case '\b': short_form = 'b'; break;
    case '\f': short_form = 'f'; break;
    case '\n': short_form = 'n'; break;
    case '\r': short_form = 'r'; break;
    case '\t': short_form = 't'; break;
    default: break;
  }
  to[0] = '\\';
  if (short_form) {
    to[1] = short_form;
    return 2;
  }
  to[1] = 'u';
  to[2] = '0';
  to[3] = '0';
  to[4] = hex[c >> 4];
  to[5] = hex[c & 15];
  return 6;
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  // Short runs and escapes gather in a buffer of our own, so that a text with many escapes costs
  // one append per buffer and not two per escape; long runs go straight to `out`.
  char buf[512];
  std::size_t used = 0;
  buf[used++] = '"';
  const char* p = s.data();
  std::size_t left = s.size();
  while (left > 0) {
    const std::size_t run = plain_run(p, left);
    // Room for the run, one escape after it and the closing quote.
    if (used + run + 7 > sizeof buf) {
      out.append(buf, used);
      used = 0;
      out.append(p, run);
    } else {
      std::memcpy(buf + used, p, run);
      used += run;
    }
    if (run == left) break;
    used += put_escape(buf + used, static_cast<unsigned char>(p[run]));
    p += run + 1;
    left -= run + 1;
  }
  buf[used++] = '"';
  out.append(buf, used);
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

}  // namespace

std::string compact(const Value& v) {
  std::string out;
  write_compact(out, v);
  return out;
}

std::string pretty(const Value& v) {
  RecordWriter w;
  w.value(v);
  return w.take();
}

void RecordWriter::newline_indent(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

void RecordWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (members_.empty()) return;  // the top-level value
  if (members_.back()) out_.push_back(',');
  members_.back() = 1;
  newline_indent(members_.size());
}

void RecordWriter::key(std::string_view k) {
  if (members_.back()) out_.push_back(',');
  members_.back() = 1;
  newline_indent(members_.size());
  append_quoted(out_, k);
  out_ += ": ";
  after_key_ = true;
}

void RecordWriter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  members_.push_back(0);
}

void RecordWriter::close(char bracket) {
  const bool had = members_.back();
  members_.pop_back();
  if (had) newline_indent(members_.size());
  out_.push_back(bracket);
}

void RecordWriter::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
}
void RecordWriter::integer(std::int64_t v) {
  before_value();
  append_int(out_, v);
}
void RecordWriter::unsigned_integer(std::uint64_t v) {
  before_value();
  append_uint(out_, v);
}
void RecordWriter::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}
void RecordWriter::null() {
  before_value();
  out_ += "null";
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
  } else {
    before_value();
    write_scalar(out_, v);
  }
}

}  // namespace orv::json
