#include "core/json_write.hpp"

#include <charconv>
#include <cmath>

namespace orv::json {

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the pending unescaped run
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
  }
  out.append(s.data() + run, s.size() - run);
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
