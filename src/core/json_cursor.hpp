#pragma once
// The strict reader for stored records: a cursor over JSON text that the record readers pull
// values from one at a time, so a file is read in one pass straight into its records. It accepts
// strict JSON only and words its errors with the place where reading stopped
// ("... at line L column C"; the column counts bytes, 0 just after a line break).
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/json_write.hpp"
#include "core/result.hpp"

namespace orv::json {

// A number as read: a whole number that fits 64 bits stays whole, anything else is a double.
struct Number {
  std::variant<std::uint64_t, std::int64_t, double> v;
};

std::string describe(const Number& n);  // "integer `5`", "floating point `1.5`"

class Cursor {
 public:
  static constexpr int kMaxDepth = 127;

  explicit Cursor(std::string_view text) : s_(text) {}

  // Next byte after white space, or -1 at the end of the text.
  int peek();

  // Errors positioned after what has been read, or at the byte about to be read.
  Error error_here(std::string_view msg) const;
  Error error_at_peek(std::string_view msg) const;

  // Typed values. `expected` names the wanted type in a wrong-type error ("a string", "u64").
  Status read_string(std::string& out, std::string_view expected = "a string");
  Status read_bool(bool& out);
  Status read_number(Number& out, std::string_view expected);
  // True and the null consumed when the next value is null.
  Result<bool> take_null();
  // Any value as a tree (a repeated key keeps its last value); `out` may be null to skip.
  Status read_any(Value* out);
  Status skip() { return read_any(nullptr); }

  // Fails with the wrong-type error for the value at the cursor, reading it to describe it.
  Error invalid_type(std::string_view expected);

  // Containers. `open` takes "[" or "{" (wrong-type error naming `expected` otherwise).
  enum class Shape { Object, Array };
  Result<Shape> open_record(std::string_view expected);
  Status open_array(std::string_view expected = "a sequence");
  // Next key of the open object, or false at its closing brace (not consumed yet).
  Result<bool> next_key(std::string& key, bool first);
  Status colon();
  // Whether another element of the open array follows.
  Result<bool> next_element(bool first);
  // Consume the closing bracket; for arrays anything else is "trailing characters".
  Status close_object();
  Status close_array();

  // After the top-level value: only white space may follow.
  Status finish();

 private:
  // Steps into the array or object whose bracket is next, within the depth limit.
  Status enter();
  Status parse_string_body(std::string* out);
  Status parse_number_body(Number& out);
  Status parse_ident(std::string_view rest);
  Status parse_hex4(std::uint32_t& out);
  void skip_ws();

  std::string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

// The whole of `text` as one JSON value (white space around it allowed, nothing else), with the
// reader's positioned error otherwise.
Result<Value> parse_value(std::string_view text);

}  // namespace orv::json
