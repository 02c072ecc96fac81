/*
 * Pins the exact text that the JSON writing functions produce. The append functions add one number
 * or string to a caller's string, compact() and pretty() write a whole Value with sorted keys, and
 * RecordWriter is driven call by call and keeps the order of those calls. The last test ties them
 * together by checking RecordWriter's in-string mode against compact(Value(pretty(v))).
 */
#include "core/json_write.hpp"

#include <gtest/gtest.h>

namespace orv::json {
namespace {

// The text must read back as the same double: 12.8f widened to double is not the double 12.8, so
// it needs the longer digits. 16.0 keeps its ".0", which marks it as floating point when read
// again.
TEST(JsonWrite, NumbersInShortestRoundTripForm) {
  const struct {
    double d;
    const char* text;
  } cases[] = {
      {12.8, "12.8"}, {16.0, "16.0"}, {0.1 + 0.2, "0.30000000000000004"}, {-0.0, "-0.0"},
      {static_cast<double>(12.8f), "12.800000190734863"}, {1e300, "1e+300"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_double(out, c.d);
    EXPECT_EQ(out, c.text);
  }
  // JSON has no infinity, so null stands in for it.
  EXPECT_EQ(compact(Value(std::numeric_limits<double>::infinity())), "null");
  // The largest unsigned and smallest signed 64-bit integers would lose digits if they passed
  // through a double.
  EXPECT_EQ(compact(Value::parse(R"([1,-2,18446744073709551615,-9223372036854775808])")),
            "[1,-2,18446744073709551615,-9223372036854775808]");
}

TEST(JsonWrite, EscapesOnlyWhatJsonRequires) {
  std::string out;
  append_quoted(out, "q\" b\\ \b\f\n\r\t \x01 / \x7F \xC3\xA9");
  EXPECT_EQ(out, "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001 / \x7F \xC3\xA9\"");
}

TEST(JsonWrite, CompactSortsKeys) {
  Value v = {{"b", 1}, {"a", {{"y", true}, {"x", nullptr}}}, {"c", Value::array()}};
  EXPECT_EQ(compact(v), R"({"a":{"x":null,"y":true},"b":1,"c":[]})");
}

TEST(JsonWrite, PrettyLayout) {
  Value v = {{"list", {1, 2.5, "x"}}, {"empty", Value::object()}, {"none", Value::array()},
             {"nested", {{"k", {Value::object(), {{"z", 0}}}}}}};
  EXPECT_EQ(pretty(v),
            "{\n"
            "  \"empty\": {},\n"
            "  \"list\": [\n"
            "    1,\n"
            "    2.5,\n"
            "    \"x\"\n"
            "  ],\n"
            "  \"nested\": {\n"
            "    \"k\": [\n"
            "      {},\n"
            "      {\n"
            "        \"z\": 0\n"
            "      }\n"
            "    ]\n"
            "  },\n"
            "  \"none\": []\n"
            "}");
  EXPECT_EQ(pretty(Value::array()), "[]");
  EXPECT_EQ(pretty(Value("s")), "\"s\"");
}

TEST(JsonWrite, RecordWriterKeepsWrittenOrder) {
  RecordWriter w;
  w.begin_object();
  w.key("zeta");
  w.integer(-5);
  w.key("alpha");
  w.begin_array();
  w.unsigned_integer(7);
  w.null();
  w.end_array();
  w.key("any");
  // A whole Value still gets sorted keys, "a" before "b", although keys written through key() stay
  // in call order.
  w.value(Value{{"b", 1}, {"a", 2}});
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n  \"zeta\": -5,\n  \"alpha\": [\n    7,\n    null\n  ],\n  \"any\": {\n    \"a\": 2,\n"
            "    \"b\": 1\n  }\n}");
}

TEST(JsonWrite, RecordWriterInsideAStringWritesTheTextEscaped) {
  // Every byte that needs an escape, alone, in runs, at each place of a block and past it.
  const std::string awkward = "q\" b\\ \b\f\n\r\t \x01\x1F / \x7F \xC3\xA9 \xF0\x9F\x98\x80";
  // The fifth text puts a quote at index 15, a backslash and a line break at 33 and 34, and a
  // control byte at 51, so escapes follow plain runs of different lengths.
  const Value cases[] = {
      Value::object(),
      Value::array(),
      Value("plain"),
      Value(awkward),
      Value(std::string(15, 'a') + "\"" + std::string(17, 'b') + "\\\n" + std::string(16, 'c') + "\x02"),
      Value{{"k\"ey", {1, -2.5, nullptr, true, awkward}}, {"nested", {{"x", Value::array()}, {"y", {{"z", "\\\\"}}}}}},
  };
  for (const Value& v : cases) {
    // The string handed in already holds bytes; the expected text starts at "<", so they must not
    // show up in the output.
    RecordWriter inside(std::string("stale bytes"), 0, RecordWriter::InsideString{});
    inside.raw("<");
    inside.value(v);
    inside.raw(">");
    // Quoting the pretty text as a JSON string gives the expected escapes; substr then drops the
    // two outer quotes, which the writer leaves to its caller.
    const std::string quoted = compact(Value(pretty(v)));
    EXPECT_EQ(inside.text(), "<" + quoted.substr(1, quoted.size() - 2) + ">") << pretty(v);
    // A second text in the same memory, and a text written earlier copied in.
    inside.restart();
    inside.written_value(pretty(v));
    EXPECT_EQ(inside.text(), quoted.substr(1, quoted.size() - 2));
  }
}

}  // namespace
}  // namespace orv::json
