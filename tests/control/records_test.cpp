// The control-plane records in their JSON forms: control.json (text, strict, positioned errors)
// and hosted answers (parsed value first).
#include "control/records.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "control/client.hpp"
#include "control/contract.hpp"

namespace orv {
namespace {

// Reads JSON into the control-plane record types and compares the outcome, "ok" or the exact error
// text, with what is expected. A record can be read straight from text, where errors end in a line
// and column, or from an already parsed value, where they carry no position. One table drives both
// routes through a type-erased reader. The tests after it look at the records themselves: array
// forms filled by position, optional fields and free-form values through a write and a second
// read, the written shape of a contract, and the count of decided fields.
template <class R>
std::string text_outcome(std::string_view text) {
  auto r = read_record_text<R>(text);
  return r ? "ok" : r.error();
}

// Parses first, then reads the record from the parsed value. A parse failure gets the "unparsable:
// " prefix, so broken JSON in a table row can't pass for a record error; no expected text below
// has that prefix.
template <class R>
std::string value_outcome(std::string_view text) {
  auto v = parse_answer(text);
  if (!v) return "unparsable: " + v.error();
  auto r = read_record_value<R>(*v);
  return r ? "ok" : r.error();
}

// One table row. The reader is held as a std::function so that rows for different record types fit
// in the same array; the type is fixed when the row is built.
struct Case {
  const char* what;
  std::function<std::string(std::string_view)> read;
  const char* input;
  const char* expected;
};

// Builds a row for the text route. R appears in none of the parameters, so the caller must name it
// explicitly.
template <class R>
Case text(const char* what, const char* input, const char* expected) {
  return {what, &text_outcome<R>, input, expected};
}
// Same for the parsed-value route. Expected errors given here must have no "at line ... column
// ..." ending.
template <class R>
Case value(const char* what, const char* input, const char* expected) {
  return {what, &value_outcome<R>, input, expected};
}

// Whole messages are compared, so a change in the wording, the expected type or the column shows
// up here.
TEST(ControlRecords, ReadOutcomes) {
  // Columns count from 1 to where reading stopped: in {"linked": "true"} the closing quote of
  // "true" is column 17. The two routes differ on purpose-built rows: a fourth Scope element is
  // "trailing characters" in text but "invalid length 4" in a value, and a repeated declared key
  // is an error in text, while a value keeps the last one, so "id": 5 followed by "id": "p" reads
  // fine. A missing schemaVersion is reported at the closing brace, column 31, since the key could
  // still have come until then.
  const Case cases[] = {
      text<Account>("boolean as string", R"({"linked": "true"})",
                    "invalid type: string \"true\", expected a boolean at line 1 column 17"),
      value<Account>("boolean as string, hosted", R"({"linked": "true"})",
                     "invalid type: string \"true\", expected a boolean"),
      value<ProjectSummary>("negative revision", R"({"revision": -1})", "invalid value: integer `-1`, expected u64"),
      value<Plan>("fractional price", R"({"price": 1.5})", "invalid type: floating point `1.5`, expected u32"),
      value<Plan>("largest price", R"({"price": 4294967295})", "ok"),
      value<Plan>("price beyond u32", R"({"price": 4294967296})",
                  "invalid value: integer `4294967296`, expected u32"),
      text<Scope>("array of three", R"(["a","b","c"])", "ok"),
      text<Scope>("array of four", R"(["a","b","c","d"])", "trailing characters at line 1 column 14"),
      value<Scope>("array of four, hosted", R"(["a","b","c","d"])", "invalid length 4, expected fewer elements in array"),
      value<Pipeline>("null step", R"({"steps": [null]})", "invalid type: null, expected struct Step"),
      value<Pipeline>("null steps", R"({"steps": null})", "invalid type: null, expected a sequence"),
      value<Step>("step of five", R"(["s","validate","n",{},1])", "invalid length 5, expected fewer elements in array"),
      value<PipelineRun>("null error", R"({"error": null})", "invalid type: null, expected a string"),
      value<PipelineRun>("fractional duration", R"({"durationMs": 1.5})",
                         "invalid type: floating point `1.5`, expected i64"),
      value<PipelineRun>("run of thirteen", "[\"\",\"\",null,\"\",\"\",\"\",\"\",0,null,null,[],null,1]",
                         "invalid length 13, expected fewer elements in array"),
      value<RunStep>("ordinal -1", R"({"ordinal": -1})", "invalid value: integer `-1`, expected u32"),
      value<RunStep>("ordinal 2^32", R"({"ordinal": 4294967296})", "invalid value: integer `4294967296`, expected u32"),
      value<RunStep>("ordinal max", R"({"ordinal": 4294967295})", "ok"),
      value<Contract>("null decisions", R"({"decisions": null})", "invalid type: null, expected a sequence"),
      value<Contract>("decision of five", R"({"decisions": [["a","b","c",1,2]]})",
                      "invalid length 5, expected fewer elements in array"),
      value<Contract>("contract of twelve", R"(["","","","","","",[],[],[],0,"",1])",
                      "invalid length 12, expected fewer elements in array"),
      value<Approval>("null createdAt", R"({"createdAt": null})", "invalid type: null, expected i64"),
      value<Approval>("string decidedAt", R"({"decidedAt": "x"})", "invalid type: string \"x\", expected i64"),
      value<Integration>("scope as text", R"({"scopes": ["read"]})", "invalid type: string \"read\", expected struct Scope"),
      value<Catalog>("null skills", R"({"skills": null})", "invalid type: null, expected a sequence"),
      value<Catalog>("premium as 1", R"({"skills": [{"premium": 1}]})", "invalid type: integer `1`, expected a boolean"),
      value<Catalog>("skill of nine", R"({"skills": [["a","A","f","",false,[],[],[],0]]})",
                     "invalid length 9, expected fewer elements in array"),
      value<Me>("negative usage", R"({"usage": {"runsToday": -1}})", "invalid value: integer `-1`, expected u32"),
      value<Me>("null projects", R"({"projects": null})", "invalid type: null, expected a sequence"),
      value<Me>("null project", R"({"projects": [null]})", "invalid type: null, expected struct ProjectSummary"),
      value<Me>("user as text", R"({"user": "ada"})", "invalid type: string \"ada\", expected struct MeUser"),
      value<Snapshot>("null answer", "null", "invalid type: null, expected struct Snapshot"),
      value<Snapshot>("project as text", R"({"project": "p"})", "invalid type: string \"p\", expected struct ProjectMeta"),
      value<Snapshot>("null runs", R"({"runs": null})", "invalid type: null, expected a sequence"),
      value<Snapshot>("snapshot of eight", "[{},{},[],[],[],[],[],1]", "invalid length 8, expected fewer elements in array"),
      value<Snapshot>("negative project revision", R"({"project": {"revision": -1}})",
                      "invalid value: integer `-1`, expected u64"),
      value<Snapshot>("negative project time", R"({"project": {"updatedAt": -1}})", "ok"),
      value<Snapshot>("repeated key keeps the last", R"({"project": {"id": 5, "id": "p"}})", "ok"),
      text<Integration>("repeated key in a file", R"({"key": "a", "key": "b"})",
                        "duplicate field `key` at line 1 column 18"),
      text<Integration>("fractional time", R"({"updatedAt": 1.0})",
                        "invalid type: floating point `1.0`, expected i64 at line 1 column 17"),
      text<Integration>("deep undeclared key", R"({"icon": {"a": [[[{"b": [1, {"c": null}]}]]]}, "key": "k"})", "ok"),
      text<Control>("missing version", R"({"account": {}, "contract": {}})",
                    "missing field `schemaVersion` at line 1 column 31"),
      text<Control>("short array", R"([1, {}])", "invalid length 2, expected struct Control with 11 elements at line 1 column 7"),
      text<Control>("byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"),
      text<Control>("second value", R"({"schemaVersion": 1, "account": {}, "contract": {}} {})",
                    "trailing characters at line 1 column 53"),
      text<Credentials>("null token", R"({"token": null, "base": ""})", "invalid type: null, expected a string at line 1 column 14"),
  };
  // EXPECT rather than ASSERT, so one failing row doesn't hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.what;
}

// Array elements fill the fields by position in declared order, and fields past the end of a short
// array keep their defaults. Reordering a record's fields therefore changes what these arrays
// mean.
TEST(ControlRecords, ArrayFormsReadLikeObjects) {
  // Three elements reach as far as pipelineId; createdAt and approval lie beyond them and stay 0
  // and empty.
  auto run = read_record_value<PipelineRun>(*parse_answer(R"(["r1", "p1", "pipe"])"));
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->pipelineId, "pipe");
  EXPECT_EQ(run->createdAt, 0);
  EXPECT_FALSE(run->approval);

  auto schedule = read_record_text<Schedule>(R"(["s", "p", "pipe", "0 9 * * *", "daily", true])");
  ASSERT_TRUE(schedule) << schedule.error();
  EXPECT_TRUE(schedule->enabled);
  EXPECT_EQ(schedule->nextRun, 0);
  EXPECT_FALSE(schedule->lastRun);

  // Nested records may be arrays too: the outer four are user, plan, projects and usage. In the
  // project, 4294967295 is the sixth element, pipelines, and is the largest value a u32 holds. In
  // [2, 3] the second number is pendingApprovals.
  auto me = read_me(*parse_answer(R"([["u", "Ada", "a@x"], "team", [["p1", "One", "", "", 3, 4294967295, 1]], [2, 3]])"));
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(me->user.name, "Ada");
  EXPECT_EQ(me->projects.at(0).pipelines, 4294967295u);
  EXPECT_EQ(me->usage.pendingApprovals, 3u);

  // The empty list comes before the skills, so the skill sits in the second element. It gives
  // three of its eight fields; the other five must equal the defaults written out below.
  auto catalog = read_catalog(*parse_answer(R"([[], [["a", "A", "f"]]])"));
  ASSERT_TRUE(catalog) << catalog.error();
  EXPECT_EQ(catalog->skills.at(0), (Skill{"a", "A", "f", "", false, {}, {}, {}}));

  // An empty object and an empty array give the all-default record.
  EXPECT_EQ(*read_snapshot(json::Value::array()), Snapshot{});
  EXPECT_EQ(*read_snapshot(json::Value::object()), Snapshot{});
  // A wrapped snapshot reads as the empty one: the wrapping key is not declared.
  EXPECT_EQ(*read_snapshot(*parse_answer(R"({"data": {"project": {"id": "p"}}})")), Snapshot{});
}

// Reads a file, checks what was kept, writes it, checks the text and reads that text again. The
// input mixes absent, null, zero and empty forms of the same fields, which must not collapse into
// one another.
TEST(ControlRecords, OptionalsAndAnyValuesRoundTrip) {
  const char* file = R"({"schemaVersion": 1, "account": {}, "contract": {"decisions": [["d1", "q", "a"], ["d2", "q", "a", -5]]},
    "pipelines": [{"id": "p", "steps": [{"id": "s", "kind": "context"},
                  {"config": {"z": [2, 2.5], "a": {"b": 1, "b": 2}}}], "updatedAt": 9}],
    "schedules": [{"lastRun": 0}, {"lastRun": null}],
    "runs": [{"pipelineId": null, "approval": null}, {"pipelineId": "", "approval": {}, "durationMs": -3}]})";
  auto c = read_control_text(file);
  ASSERT_TRUE(c) << c.error();
  const Pipeline& p = c->pipelines.at(0);
  EXPECT_EQ(p.updated_at, 0);  // "updatedAt" is not this record's key
  // A step without a config key holds JSON null, not an empty object.
  EXPECT_TRUE(p.steps.at(0).config.is_null());
  // Inside the free-form config a repeated key keeps its last value, so "b": 1 then "b": 2 gives
  // 2. The refusal of repeated keys in text applies to declared fields, not to this content.
  EXPECT_EQ(p.steps.at(1).config.at("a").at("b"), 2);
  // Zero is a real value here: a lastRun of 0 is present, while null is absent.
  EXPECT_TRUE(c->schedules.at(0).lastRun.has_value());
  EXPECT_FALSE(c->schedules.at(1).lastRun.has_value());
  EXPECT_FALSE(c->runs.at(0).pipelineId);
  EXPECT_EQ(c->runs.at(1).pipelineId, "");
  // An empty approval object still counts as present, and its default status is not pending. Code
  // that tests for presence alone would take this run for one that waits.
  ASSERT_TRUE(c->runs.at(1).approval);
  EXPECT_FALSE(is_pending(*c->runs.at(1).approval));

  const std::string written = write_control_text(*c);
  // Config keys come out sorted, "a" before "z" although the file had them the other way round.
  // The numbers keep their kind: 2 stays an integer beside 2.5.
  EXPECT_NE(written.find("\"config\": {\n            \"a\": {\n              \"b\": 2\n            },\n"
                         "            \"z\": [\n              2,\n              2.5\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("\"lastRun\": 0"), std::string::npos);
  // An empty optional is written as an explicit null, not left out.
  EXPECT_NE(written.find("\"lastRun\": null"), std::string::npos);
  EXPECT_NE(written.find("\"pipelineId\": null"), std::string::npos);
  // The runs above give no error, and it is written as an empty string: the field is a plain
  // string, not an optional, which is also why a null error is refused on reading.
  EXPECT_NE(written.find("\"error\": \"\""), std::string::npos);
  EXPECT_NE(written.find("\"at\": -5"), std::string::npos);
  // Decision d1 has no time, and a zero "at" is left out of the text. The opening quote in the
  // search matters: without it, "updatedAt": 0 could never match "at" in this case, but the quote
  // keeps the check tied to the exact key.
  EXPECT_EQ(written.find("\"at\": 0"), std::string::npos);
  // The undeclared key was dropped on reading, so it can't come back on writing.
  EXPECT_EQ(written.find("updatedAt\": 9"), std::string::npos);

  // Equality with the first record proves that leaving out zero times and sorting config keys lose
  // nothing the record holds.
  auto again = read_control_text(written);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *c);
}

TEST(ControlRecords, ContractForms) {
  // Pins the full layout: keys in declared order rather than sorted, two-space indent, default
  // values written out, and no newline at the end.
  EXPECT_EQ(write_contract_json(Contract{}),
            "{\n  \"summary\": \"\",\n  \"frontend\": \"\",\n  \"database\": \"\",\n  \"accounts\": \"\",\n"
            "  \"billing\": \"\",\n  \"deployment\": \"\",\n  \"rules\": [],\n  \"decisions\": [],\n"
            "  \"openQuestions\": [],\n  \"updatedAt\": 0,\n  \"updatedBy\": \"\"\n}");

  // The first decision has time 0 and the second 7, so the pair shows both sides of the rule that
  // leaves out a zero time.
  Contract c;
  c.decisions = {{"d0", "q", "a", 0}, {"d1", "q", "a", 7}};
  const json::Value v = contract_json(c);
  EXPECT_FALSE(v["decisions"][0].contains("at"));
  EXPECT_EQ(v["decisions"][1]["at"], 7);
  EXPECT_EQ(v.size(), 11u);

  // Ten of the eleven fields: the tenth element, 5, is updatedAt, and updatedBy stays empty. A
  // twelfth element is what the table above refuses.
  auto ten = read_record_value<Contract>(*parse_answer(R"(["s","f","d","a","b","dep",["r"],[],[],5])"));
  ASSERT_TRUE(ten) << ten.error();
  EXPECT_EQ(ten->rules, std::vector<std::string>{"r"});
  EXPECT_EQ(ten->updatedAt, 5);
  EXPECT_EQ(ten->updatedBy, "");
}

TEST(ControlRecords, DecidedCount) {
  // Surrounding spaces and letter case don't matter for the undecided phrases, and blank text is
  // undecided. "not decide", one letter short, counts as a decision.
  struct {
    const char* text;
    bool decided;
  } fields[] = {
      {"React", true},           {"", false},          {"   ", false},
      {"  NOT DECIDED YET  ", false}, {"not decide", true}, {"Not decided", false},
      {"Postgres on the managed tier", true},
  };
  for (const auto& f : fields) EXPECT_EQ(is_decided(f.text), f.decided) << '"' << f.text << '"';

  // Counts to 2: frontend and deployment are decided. The database is empty, accounts is blank,
  // billing carries the undecided phrase, and the summary is not counted even though it has text.
  Contract c;
  c.summary = "summary never counts";
  c.frontend = "React";
  c.accounts = "  ";
  c.billing = "Not decided yet";
  c.deployment = "not decide";
  EXPECT_EQ(contract_decided_count(c), 2);
}

}  // namespace
}  // namespace orv
