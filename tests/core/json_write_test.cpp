#include "core/json_write.hpp"

#include <gtest/gtest.h>

namespace orv::json {
namespace {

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
  EXPECT_EQ(compact(Value(std::numeric_limits<double>::infinity())), "null");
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
  w.value(Value{{"b", 1}, {"a", 2}});
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n  \"zeta\": -5,\n  \"alpha\": [\n    7,\n    null\n  ],\n  \"any\": {\n    \"a\": 2,\n"
            "    \"b\": 1\n  }\n}");
}

}  // namespace
}  // namespace orv::json
