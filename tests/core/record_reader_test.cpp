// The strict record reader and writer, over a small record family that has every kind of field.
#include "core/record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/json_cursor.hpp"

namespace orv {

// Nested inside Tree to exercise lists of records; the defaulted comparison lets tests compare
// whole records.
struct Leaf {
  std::string id;
  std::string label;
  std::uint16_t hue = 0;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};

struct Tree {
  std::uint64_t revision = 0;
  std::string name;
  std::vector<std::string> tags;
  // Empty both when the key is absent and when it is null; tags, a plain list, may be absent but
  // refuses null.
  std::optional<std::int64_t> seen;
  std::vector<Leaf> leaves;
  bool flag = false;
  std::int64_t at = 0;
  json::Value extra;
  friend bool operator==(const Tree&, const Tree&) = default;
};

// The order of the fields here is a format rule: it sets the positions in the array form and the
// order of written keys.
template <>
struct RecordSpec<Leaf> {
  // Appears in error texts, as in "expected struct Leaf".
  static constexpr std::string_view name = "Leaf";
  static constexpr auto fields = std::make_tuple(field("id", &Leaf::id, Need::Required),
                                                 field("label", &Leaf::label),
                                                 field("hue", &Leaf::hue, Need::Required));
};

template <>
struct RecordSpec<Tree> {
  static constexpr std::string_view name = "Tree";
  // Three fields must be present. OmitFalse and OmitZero affect writing: flag and at are left out
  // while false or zero, whereas an empty tags or seen is still written.
  static constexpr auto fields = std::make_tuple(
      field("revision", &Tree::revision, Need::Required), field("name", &Tree::name, Need::Required),
      field("tags", &Tree::tags), field("seen", &Tree::seen),
      field("leaves", &Tree::leaves, Need::Required), field("flag", &Tree::flag, Need::OmitFalse),
      field("at", &Tree::at, Need::OmitZero), field("extra", &Tree::extra));
};

namespace {

// Turns success into "ok", so one string comparison covers both outcomes.
std::string read_error(std::string_view text) {
  auto r = read_record_text<Tree>(text);
  return r ? std::string("ok") : r.error();
}

// Keys come out of order, an unknown key is skipped with its nested value, and the two leaves use
// the object form and the array form side by side.
TEST(RecordReader, ReadsObjectsInAnyOrderWithDefaults) {
  auto r = read_record_text<Tree>(
      R"( {"leaves": [{"hue": 7, "id": "a"}, ["b", "B", 65535]], "unknown": {"deep": [[{}]]},
           "name": "t\u00e9\n", "revision": 18446744073709551615, "seen": null} )");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->revision, 18446744073709551615ull);
  EXPECT_EQ(r->name, "t\xC3\xA9\n");
  EXPECT_TRUE(r->tags.empty());
  EXPECT_FALSE(r->seen);
  ASSERT_EQ(r->leaves.size(), 2u);
  EXPECT_EQ(r->leaves[0], (Leaf{"a", "", 7}));
  EXPECT_EQ(r->leaves[1], (Leaf{"b", "B", 65535}));
  EXPECT_TRUE(r->extra.is_null());
}

// Five of eight elements are enough because leaves, the last required field, is fifth; flag, at
// and extra keep their defaults.
TEST(RecordReader, ArrayFormHoldsFieldsByPosition) {
  auto r = read_record_text<Tree>(R"([3, "n", ["x"], -4, []])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->revision, 3u);
  EXPECT_EQ(r->seen, -4);
  EXPECT_EQ(r->tags, std::vector<std::string>{"x"});
}

// Reading stops at the first fault, and the column is that of the last byte consumed: in
// {"revision": -1} the digit 1 is byte 15. A repeated key is refused right after the key, before
// its value, and a missing field at the closing brace. In the array form the length named is the
// index of the first required field not reached: [1, "n"] passes over the optional tags and seen
// and fails at leaves, index 4, hence "invalid length 4". A number with a point or exponent is
// floating point even when whole, so 1e3 is no u64.
TEST(RecordReader, RefusalsNameTheFaultAndWhereReadingStopped) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {R"("x")", "invalid type: string \"x\", expected struct Tree at line 1 column 3"},
      {"{}", "missing field `revision` at line 1 column 2"},
      {R"({"revision": 1, "leaves": []})", "missing field `name` at line 1 column 29"},
      {R"({"name": "a", "name": "a"})", "duplicate field `name` at line 1 column 20"},
      {R"({"revision": 3.0})", "invalid type: floating point `3.0`, expected u64 at line 1 column 16"},
      {R"({"revision": 1e3})", "invalid type: floating point `1000.0`, expected u64 at line 1 column 16"},
      {R"({"revision": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 15"},
      {R"({"revision": 18446744073709551616})",
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 33"},
      {R"({"revision": "1"})", "invalid type: string \"1\", expected u64 at line 1 column 16"},
      {R"({"tags": null})", "invalid type: null, expected a sequence at line 1 column 13"},
      {R"({"tags": [1]})", "invalid type: integer `1`, expected a string at line 1 column 11"},
      {R"({"tags": ["a",]})", "trailing comma at line 1 column 15"},
      {R"({"seen": "x"})", "invalid type: string \"x\", expected i64 at line 1 column 12"},
      {R"({"leaves": [{"id": "a", "hue": 65536}]})", "invalid value: integer `65536`, expected u16 at line 1 column 36"},
      {R"({"leaves": [["a"]]})", "invalid length 2, expected struct Leaf with 3 elements at line 1 column 17"},
      {R"({"leaves": [["a", "b", 1, 2]]})", "trailing characters at line 1 column 27"},
      {R"({"leaves": [7]})", "invalid type: integer `7`, expected struct Leaf at line 1 column 13"},
      {R"({"leaves": {}})", "invalid type: map, expected a sequence at line 1 column 12"},
      {R"({"flag": "true"})", "invalid type: string \"true\", expected a boolean at line 1 column 15"},
      {R"([1, "n"])", "invalid length 4, expected struct Tree with 8 elements at line 1 column 8"},
      {R"([1, "n", [], null, [], false, 0, null, 9])", "trailing characters at line 1 column 40"},
      {"{\"revision\": 1,\n \"name\": \"a\", \"leaves\": []} x", "trailing characters at line 2 column 29"},
      {R"({"name" "a"})", "expected `:` at line 1 column 9"},
      {R"({"name": "a" "b"})", "expected `,` or `}` at line 1 column 14"},
      {R"({"name": "a",})", "trailing comma at line 1 column 14"},
      {R"({name: 1})", "key must be a string at line 1 column 2"},
      {R"({"name": "a)", "EOF while parsing a string at line 1 column 11"},
      {"{\"name\": \"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
      {R"({"name": "\x"})", "invalid escape at line 1 column 12"},
      {R"({"name": "\udc00"})", "lone leading surrogate in hex escape at line 1 column 16"},
      {R"({"name": "\ud800x"})", "unexpected end of hex escape at line 1 column 16"},
      {"{\"name\": \"\xFF\"}", "invalid unicode code point at line 1 column 11"},
      {R"({"x": nul})", "expected ident at line 1 column 10"},
      {R"({"x": 01})", "invalid number at line 1 column 8"},
      {R"({"x": 1.})", "invalid number at line 1 column 9"},
      {R"({"x": -})", "invalid number at line 1 column 8"},
      {R"({"x": 1e999})", "number out of range at line 1 column 11"},
      {R"({"x": })", "expected value at line 1 column 7"},
      {R"({"x": [1 2]})", "expected `,` or `]` at line 1 column 10"},
      {R"({"x": [)", "EOF while parsing a list at line 1 column 7"},
      {R"({"x": 1)", "EOF while parsing an object at line 1 column 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

// Digits and exponent must be weighed together. With 400 zeros, "1" + zeros + "e-1" is 10^399 and
// is refused, while "1" + zeros + "e-800" is 10^-400 and becomes zero. Likewise "0." + zeros +
// "1e800" is 10^399, too large despite its leading zeros.
TEST(JsonReader, NumbersBeyondADoubleAreJudgedByTheirValueNotTheirForm) {
  const std::string zeros(400, '0');
  const struct {
    std::string text;
    std::optional<double> value;  // none: refused as out of range
  } cases[] = {
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"0." + zeros + "1", 0.0},
      {"0." + zeros + "1e5", 0.0},
      {"1" + zeros + "e-1", std::nullopt},
      {"1" + zeros + "e-800", 0.0},
      {"0." + zeros + "1e800", std::nullopt},
      {"1e999", std::nullopt},
      {"-1" + zeros, std::nullopt},
      {"1e-99999999999999999999", 0.0},
      {"1e+99999999999999999999", std::nullopt},
      {"4.9e-324", 4.9e-324},  // the least double stays itself
      {"1" + zeros.substr(0, 300), 1e300},
  };
  for (const auto& c : cases) {
    // Some texts run past 400 characters, so the trace shows just the start.
    SCOPED_TRACE(c.text.substr(0, 40));
    auto v = json::parse_value(c.text);
    if (!c.value) {
      ASSERT_FALSE(v);
      // Finding the phrase at index 0 is a prefix test; the position after it differs from case to
      // case.
      EXPECT_EQ(v.error().rfind("number out of range", 0), 0u) << v.error();
      continue;
    }
    ASSERT_TRUE(v) << v.error();
    // A whole number too large for 64 bits, such as 1 followed by 300 zeros, is held as a double.
    ASSERT_TRUE(v->is_number_float());
    EXPECT_EQ(v->get<double>(), *c.value);
    // 0.0 and -0.0 compare equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(v->get<double>()), std::signbit(*c.value));
  }
}

TEST(RecordReader, NestingIsLimitedTo127Levels) {
  // The outer object is itself one level, so a depth of n takes n - 1 brackets.
  auto nested = [](int levels) {
    return R"({"revision": 1, "name": "", "leaves": [], "extra": )" + std::string(levels - 1, '[') +
           std::string(levels - 1, ']') + "}";
  };
  EXPECT_EQ(read_error(nested(127)), "ok");
  // The text before the brackets is 51 bytes long, so column 178 is the 127th bracket, the one
  // that opens level 128.
  EXPECT_EQ(read_error(nested(128)), "recursion limit exceeded at line 1 column 178");
  // Skipped values count too.
  EXPECT_EQ(read_error("{\"skip\": " + std::string(127, '[')),
            "recursion limit exceeded at line 1 column 136");
}

// A parsed Value holds no line or column, so errors end after the description. Its object keys are
// sorted, which is why the bad name is reported before the bad revision. Surplus array elements
// give a length error here, not "trailing characters".
TEST(RecordReader, ReadsFromParsedValuesWithoutPositions) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"revision": 1, "name": "a", "leaves": [], "zzz": 1})", "ok"},
      {R"({"name": 1, "revision": "x"})", "invalid type: integer `1`, expected a string"},  // key order
      {R"({"name": "a", "leaves": []})", "missing field `revision`"},
      {R"([1])", "invalid length 1, expected struct Tree with 8 elements"},
      {R"([1, "n", [], null, [], false, 0, null, 9])", "invalid length 9, expected fewer elements in array"},
      {R"({"revision": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"revision": 1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"("s")", "invalid type: string \"s\", expected struct Tree"},
  };
  for (const auto& c : cases) {
    auto r = read_record_value<Tree>(json::Value::parse(c.json));
    EXPECT_EQ(r ? std::string("ok") : r.error(), c.error) << c.json;
  }
}

TEST(RecordWriter, WritesEveryFieldInRecordOrderAndRoundTrips) {
  // flag and at keep their defaults, so the expected text lacks both keys.
  Tree t;
  t.revision = 2;
  t.name = "a\"b";
  t.leaves = {{"x", "", 3}};
  t.extra = json::Value{{"b", {1, 2}}, {"a", nullptr}};
  const std::string text = write_record_text(t);
  EXPECT_EQ(text,
            "{\n"
            "  \"revision\": 2,\n"
            "  \"name\": \"a\\\"b\",\n"
            "  \"tags\": [],\n"
            "  \"seen\": null,\n"
            "  \"leaves\": [\n"
            "    {\n"
            "      \"id\": \"x\",\n"
            "      \"label\": \"\",\n"
            "      \"hue\": 3\n"
            "    }\n"
            "  ],\n"
            "  \"extra\": {\n"
            "    \"a\": null,\n"
            "    \"b\": [\n"
            "      1,\n"
            "      2\n"
            "    ]\n"
            "  }\n"
            "}");
  // Gives the omitted fields and seen real values; otherwise the round trip would pass even if
  // they were lost.
  t.flag = true;
  t.at = -3;
  t.seen = 5;
  auto back = read_record_text<Tree>(write_record_text(t));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, t);
  // Equal records must also give identical text, so saving again changes nothing.
  EXPECT_EQ(write_record_text(*back), write_record_text(t));
}

}  // namespace
}  // namespace orv
