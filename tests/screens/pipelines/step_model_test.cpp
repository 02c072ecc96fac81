// The step form conversions and the steps the window makes.
#include "screens/pipelines/step_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "screens/pipelines/builder_act.hpp"

namespace orv {
namespace {

json::Value parse(const char* text) { return json::Value::parse(text); }

// The id and the name are fixed, so a case varies in nothing but its kind and config.
Step step_of(const char* kind, const char* config) { return Step{"s1", kind, "Step", parse(config)}; }

// Loads the step's form, lets `edit` change it, applies it, and gives the config written.
std::string round_trip(const char* kind, const char* config, const std::function<void(StepForm&)>& edit = {}) {
  // The form is applied to the same step it was loaded from, so keys the form does not edit can
  // survive from the old config. With no edit, the result shows what loading and applying change
  // by themselves.
  Step step = step_of(kind, config);
  StepForm form;
  load_step_form(form, step);
  // An empty std::function throws when called, so cases without an edit have to skip the call.
  if (edit) edit(form);
  apply_step_form(form, step);
  return json::compact(step.config);
}

TEST(StepModel, BuiltinKindsInTheirOrder) {
  std::vector<std::string> keys;
  for (const auto& k : builtin_step_kinds()) keys.emplace_back(k.key);
  // The vector comparison pins the order as well as the set. Label lookup is by exact key, so
  // "Validate" has no label.
  EXPECT_EQ(keys, (std::vector<std::string>{"context", "validate", "skill", "browser", "review", "approval", "deliver"}));
  EXPECT_EQ(builtin_step_label("browser"), "Browser check");
  EXPECT_EQ(builtin_step_label("Validate"), std::nullopt);
}

TEST(StepModel, FormsLoadAndApplyBack) {
  struct Case {
    const char* kind;
    const char* config;
    std::function<void(StepForm&)> edit;
    const char* applied;
  };
  // Checks are edited as one comma-separated text, so a single check "a,b" comes back as two, and
  // blank pieces are dropped: ", ,a,,b " gives a and b. Clearing the text writes an empty list
  // instead of removing the key. A blank `contains` or `webhook` does remove its key, while
  // approval writes its empty `risk` and `target`. A config that is not an object becomes one for
  // a known kind, but stays untouched for an unknown one such as "Validate".
  const Case cases[] = {
      {"review", R"({"checklist":["a","b"]})", {}, R"({"checklist":["a","b"]})"},
      {"validate", R"({"checks":["a","b"]})", {}, R"({"checks":["a","b"]})"},
      {"validate", R"({"checks":["a,b"]})", {}, R"({"checks":["a","b"]})"},
      {"validate", R"({})", [](StepForm& f) { f.step_checks = ", ,a,,b "; }, R"({"checks":["a","b"]})"},
      {"validate", R"({"checks":["x"]})", [](StepForm& f) { f.step_checks = ""; }, R"({"checks":[]})"},
      {"review", R"({})", [](StepForm& f) { f.step_checklist = " a \r\n\r\n b\n"; }, R"({"checklist":["a","b"]})"},
      {"browser", R"({"url":" u ","contains":"ok"})", [](StepForm& f) { f.step_contains = "  "; },
       R"({"expectStatus":200,"url":"u"})"},
      {"deliver", R"({"target":"prod","webhook":"https://h"})", [](StepForm& f) { f.step_webhook = ""; },
       R"({"target":"prod"})"},
      {"approval", R"({"risk":""})", [](StepForm& f) { f.step_action = " Ship "; },
       R"({"action":"Ship","risk":"","target":""})"},
      {"skill", R"({"skill":" security-review "})", {}, R"({"skill":"security-review"})"},
      // Keys the form does not edit stay; a kind the window does not know keeps its config whole.
      {"validate", R"({"checks":["a"],"strict":true})", {}, R"({"checks":["a"],"strict":true})"},
      {"deploy-canary", R"({"region":"eu","weight":0.25})", [](StepForm& f) { f.step_target = "x"; },
       R"({"region":"eu","weight":0.25})"},
      {"Validate", R"(["odd"])", [](StepForm& f) { f.step_checks = "a"; }, R"(["odd"])"},
      {"context", "null", {}, "{}"},
      {"context", R"({"pinned":1})", {}, R"({"pinned":1})"},
      {"review", R"("text")", {}, R"({"checklist":[]})"},
  };
  for (const Case& c : cases) {
    // Several rows share a kind, so the trace needs the config too to point at one row.
    SCOPED_TRACE(std::string(c.kind) + " " + c.config);
    // The comparison is on compact text, so key order counts: the expected strings list their keys
    // alphabetically.
    EXPECT_EQ(round_trip(c.kind, c.config, c.edit), c.applied);
  }
}

TEST(StepModel, LoadedTexts) {
  StepForm form;
  // The step is a validate step, yet its `checklist` and `risk` are loaded as well, so loading
  // does not depend on the kind. The number 1 among the checks is skipped, and a `risk` that is
  // present but empty stays empty instead of turning into "high".
  load_step_form(form, step_of("validate", R"({"checks":["a",1,"b"],"checklist":["x","y"],"risk":""})"));
  EXPECT_EQ(form.step_checks, "a, b");
  EXPECT_EQ(form.step_checklist, "x\ny");
  EXPECT_EQ(form.step_risk, "");

  // Not an object: every text takes its absent value, whatever the form held before.
  for (const char* config : {"null", R"(["a"])", R"("text")"}) {
    SCOPED_TRACE(config);
    // Values are planted first so that a load which sets just the keys it finds would leave them
    // behind and fail.
    form.step_checks = form.step_url = form.step_target = "left over";
    form.step_expect_status = "404";
    form.step_risk = "low";
    load_step_form(form, step_of("browser", config));
    // Equality with a fresh form also covers the fields not planted above; the next two lines pin
    // the defaults themselves, which this comparison alone could not.
    EXPECT_EQ(form, StepForm{});
    EXPECT_EQ(form.step_expect_status, "200");
    EXPECT_EQ(form.step_risk, "high");
  }
}

TEST(StepModel, ExpectedStatus) {
  // Loading accepts a JSON integer and nothing else: 301.0 and "301" both fall back to 200, as
  // does 18446744073709551615, which is too large for a signed 64-bit number. There is no check
  // for a sensible status here, so -5 is shown as it is.
  const std::pair<const char*, const char*> loads[] = {
      {R"({"expectStatus":301})", "301"},    {R"({"expectStatus":301.0})", "200"},
      {R"({"expectStatus":"301"})", "200"},  {R"({})", "200"},
      {R"({"expectStatus":-5})", "-5"},      {R"({"expectStatus":18446744073709551615})", "200"},
  };
  for (const auto& [config, text] : loads) {
    StepForm form;
    load_step_form(form, step_of("browser", config));
    EXPECT_EQ(form.step_expect_status, text) << config;
  }
  // Range and syntax are checked when the form is applied. Outer spaces and one leading plus are
  // accepted, 0 and 65535 pass, and whatever else is typed, such as 70000, "4o4" or a lone "+", is
  // written as 200. A stored -5 therefore loads as "-5" but would be applied as 200.
  const std::pair<const char*, int> applies[] = {
      {" 404 ", 404}, {"+404", 404}, {"0", 0},     {"65535", 65535}, {"", 200},   {"-1", 200},
      {"abc", 200},   {"4o4", 200},  {"70000", 200}, {"-5", 200},    {"+", 200}, {"4 04", 200},
  };
  for (const auto& [text, status] : applies) {
    SCOPED_TRACE(text);
    // Doubled braces are fmt's escape for literal ones. The empty `url` appears because applying a
    // browser form writes that key even when its text is blank.
    EXPECT_EQ(round_trip("browser", "{}", [&](StepForm& f) { f.step_expect_status = text; }),
              fmt::format(R"({{"expectStatus":{},"url":""}})", status));
  }
}

TEST(StepModel, NewSteps) {
  const std::vector<StepKind> none;
  // One hosted kind is enough for both outcomes: "validate" takes its display name from this list,
  // while "skill" is not in it and is named after its own key.
  const std::vector<StepKind> hosted = {{"validate", "Validate the contract", "checks"}};
  struct Case {
    const char* kind;
    const std::vector<StepKind>* kinds;
    const char* name;
    const char* config;
  };
  const Case cases[] = {
      {"validate", &none, "validate", R"({"checks":["contract.deployment"]})"},
      {"validate", &hosted, "Validate the contract", R"({"checks":["contract.deployment"]})"},
      {"skill", &hosted, "skill", R"({"skill":"security-review"})"},
      {"review", &none, "review", R"({"checklist":["The change matches the contract","No open regressions"]})"},
      {"browser", &none, "browser", R"({"expectStatus":200,"url":"{{deployment}}"})"},
      {"approval", &none, "approval",
       R"({"action":"Deploy {{name}} to production","risk":"high","target":"production"})"},
      {"deliver", &none, "deliver", R"({"target":"production"})"},
      {"context", &none, "context", "{}"},
      {"Validate", &none, "Validate", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The id joins the time and the number passed in, here 1700000000123 and 3.
    const Step s = new_step(c.kind, *c.kinds, 3, 1700000000123);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.id, "step-1700000000123-3");
    EXPECT_EQ(json::compact(s.config), c.config);
  }
  // Two steps made in the same millisecond stay distinct through the number alone.
  EXPECT_NE(new_step("validate", none, 0, 5).id, new_step("validate", none, 1, 5).id);
  // A negative time counts as 0, which keeps a second minus sign out of the id.
  EXPECT_EQ(new_step("validate", none, 0, -7).id, "step-0-0");
}

TEST(StepModel, ReleaseTemplateReadsTheClockTwice) {
  // The two readings differ so that each can be traced: 1000 ends up in `updated_at`, and 1001 is
  // the base of the step ids, which run from step-1001 to step-1004. A third call would make at()
  // throw.
  std::vector<std::int64_t> readings = {1000, 1001};
  std::size_t next = 0;
  const Pipeline p = release_template([&] { return readings.at(next++); });
  EXPECT_EQ(next, 2u);
  EXPECT_EQ(p.id, "");
  EXPECT_EQ(p.name, "Release");
  EXPECT_EQ(p.trigger, "manual");
  EXPECT_EQ(p.updated_at, 1000);
  // Collecting the steps in one array lets a single comparison cover their order, ids, kinds,
  // names and configs.
  json::Value steps = json::Value::array();
  for (const Step& s : p.steps) steps.push_back({{"config", s.config}, {"id", s.id}, {"kind", s.kind}, {"name", s.name}});
  EXPECT_EQ(json::compact(steps),
            R"([{"config":{},"id":"step-1001","kind":"context","name":"Load the Project Contract"},)"
            R"({"config":{"checks":["contract.frontend","contract.database","contract.accounts","contract.deployment"]},)"
            R"("id":"step-1002","kind":"validate","name":"Validate the contract"},)"
            R"({"config":{"action":"Deploy {{name}} to production","risk":"high","target":"production"},)"
            R"("id":"step-1003","kind":"approval","name":"Approve production"},)"
            R"({"config":{"target":"production"},"id":"step-1004","kind":"deliver","name":"Deliver to production"}])");
}

// Selecting a step and saving must send back exactly what the hosted workspace configured.
TEST(StepModel, SelectAndSaveKeepsEveryConfigByteForByte) {
  // These configs are picked because loading and applying the form would rewrite them: 301.0 would
  // become 200 and null would become {}. They survive only if saving leaves a step alone whose
  // form was not edited.
  const char* configs[][2] = {
      {"deploy-canary", R"({"region":"eu","weight":0.25})"},
      {"validate", R"({"checks":["a"],"owner":"qa","strict":true})"},
      {"browser", R"({"expectStatus":301.0,"url":"{{deployment}}"})"},
      {"context", "null"},
      {"review", R"({"checklist":"not a list"})"},
  };
  for (const auto& [kind, config] : configs) {
    SCOPED_TRACE(kind);
    PipelineFields fields;
    // Text left from an earlier step must not leak into the step selected next; for the validate
    // row it would replace the checks.
    fields.step_form.step_checks = "typed earlier";
    Pipeline draft{"pl1", "Release", "manual", {step_of(kind, config)}, 0};
    BuilderRequests select;
    select.select_step = 0;
    // Selecting comes first and the save hook second, the order a user produces by clicking a step
    // and then saving.
    builder_act(fields, draft.steps, select, {}, 0);
    apply_form_before_save(fields, draft);
    EXPECT_EQ(json::compact(draft.steps[0].config), config);
  }
}

}  // namespace
}  // namespace orv
