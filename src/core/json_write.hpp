#pragma once
// JSON output. Values (`json::Value`, keys sorted) print compact or pretty; records print through
// `RecordWriter`, which keeps the order in which the caller writes the keys. Both share one
// string escaping and one number form, so that every byte-exact text of the program comes out the
// same way.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orv::json {

using Value = nlohmann::json;

// Appends `s` as a quoted JSON string: \" \\ \b \f \n \r \t, other controls as \u00xx, every
// other byte (the solidus, U+007F and all non-ASCII text included) unchanged.
void append_quoted(std::string& out, std::string_view s);
// Shortest text that reads back as the same double; a whole number keeps ".0" (16.0), and a
// value that is not finite prints as null.
void append_double(std::string& out, double d);
void append_int(std::string& out, std::int64_t v);
void append_uint(std::string& out, std::uint64_t v);

std::string compact(const Value& v);
// Two-space layout, ": " after keys, "{}"/"[]" for empty containers, no final line feed.
std::string pretty(const Value& v);

// Pretty writer for records: the same layout as `pretty`, keys in the order they are written.
class RecordWriter {
 public:
  RecordWriter() : RecordWriter(4096) {}
  // Room for about `bytes` of text before the buffer grows.
  explicit RecordWriter(std::size_t bytes) { out_.resize(bytes); }
  // Writes into `buffer`, a text taken back from an earlier writer: its bytes are overwritten,
  // and the memory it holds is used again rather than allocated and cleared afresh.
  // Only what the new text needs is made usable: clearing a buffer's whole capacity, or growing
  // one that is too small (which copies its stale bytes), would cost more than the text itself.
  RecordWriter(std::string buffer, std::size_t bytes) : out_(std::move(buffer)) {
    // `bytes` has room to spare (the callers' estimates are generous), so that the next text, a
    // little longer, fits it as well.
    if (out_.capacity() < bytes) {
      std::string().swap(out_);
      out_.reserve(bytes);
    }
  }
  // The same over `buffer`, writing the text as it stands inside a JSON string (the quotes
  // around it aside): for an answer that carries a large text as a string member, which is then
  // written once rather than written and escaped into a copy.
  struct InsideString {};
  RecordWriter(std::string buffer, std::size_t bytes, InsideString) : RecordWriter(std::move(buffer), bytes) {
    inside_string_ = true;
  }

  // Compact layout from here on (no line feeds or indents, ":" after keys), or pretty again.
  void set_compact(bool compact) { compact_ = compact; }
  bool compact() const { return compact_; }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view k);

  void string(std::string_view s);
  void integer(std::int64_t v);
  void unsigned_integer(std::uint64_t v);
  void boolean(bool b);
  void null();
  // Any JSON value, laid out like the rest (objects in key order).
  void value(const Value& v);

  // A value written earlier by a writer at this same depth, copied as it stands.
  void written_value(std::string_view text) {
    before_value();
    if (inside_string_) put_escaped_text(text);
    else put(text);
  }
  // Bytes around the text, put as they stand (never escaped, outside its layout).
  void raw(std::string_view bytes) { put(bytes); }
  // Room for `bytes` more of text before the buffer grows (more inside a string, where escapes
  // lengthen it).
  void reserve(std::size_t bytes);

  // Starts a new text in the memory of the last one, which is neither cleared nor given back:
  // a writer kept for texts of tens of MB writes each of them without touching fresh memory.
  void restart() {
    len_ = 0;
    members_.clear();
    after_key_ = false;
  }

  // Keeps bytes [begin, end) of the text, moved to follow `head`, and drops the rest: a text
  // that stands again in another frame is moved rather than written anew.
  void keep_between(std::string_view head, std::size_t begin, std::size_t end);

  std::string_view text() const { return std::string_view(out_.data(), len_); }
  std::size_t size() const { return len_; }
  std::string take() {
    out_.resize(len_);
    len_ = 0;
    return std::move(out_);
  }

 private:
  // The text is written straight into `out_`, whose first `len_` bytes hold it; the rest is
  // room. `room(n)` makes n bytes of it and gives where they start.
  char* room(std::size_t n) {
    if (len_ + n > out_.size()) grow(len_ + n);
    return out_.data() + len_;
  }
  void grow(std::size_t need);
  void put(std::string_view s);
  void put(char c);
  void put_quoted(std::string_view s);
  void put_escaped_text(std::string_view s);
  void open(char bracket);
  void close(char bracket);
  void before_value();
  void newline_indent(std::size_t depth);

  std::string out_;
  std::size_t len_ = 0;
  // One entry per open container: whether it has a member yet.
  std::string members_;
  bool after_key_ = false;
  bool inside_string_ = false;
  bool compact_ = false;
};

// The length of a text that a RecordWriter would write, counted without writing it: the same
// calls, the same layout, for a caller that picks the layout by the text's size.
class TextSize {
 public:
  explicit TextSize(bool compact = false) : compact_(compact) {}
  void begin_object() { open(); }
  void end_object() { close(); }
  void begin_array() { open(); }
  void end_array() { close(); }
  void key(std::string_view k);
  void string(std::string_view s);
  void boolean(bool b);
  std::size_t size() const { return size_; }

 private:
  void open();
  void close();
  void before_value();
  void newline_indent(std::size_t depth) {
    if (!compact_) size_ += 1 + depth * 2;
  }

  std::size_t size_ = 0;
  std::string members_;
  bool after_key_ = false;
  bool compact_ = false;
};

// The length of `s` as a quoted JSON string.
std::size_t quoted_size(std::string_view s);

}  // namespace orv::json
