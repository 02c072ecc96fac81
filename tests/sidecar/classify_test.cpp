/*
 * Checks how a task is classified by a sidecar over HTTP, from the request sent to the reading of
 * its reply, and how that reply is merged with a classification made by rules. The request tests
 * point the settings at a small test server, call the client and look at both the result and what
 * the server saw. Failures come back as error texts with a fixed opening, which the tests compare.
 * The later tests cover the settings themselves: how they are read from environment variables,
 * which are shared by the whole process and so are saved and restored around each test, and how
 * they own a running sidecar process.
 */
#include "sidecar/classify.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "sidecar/settings.hpp"
#include "standin/classifier.hpp"

#include "../support/wait.hpp"

namespace orv {
namespace {

using ::testing::StartsWith;

// Sets the address alone, so the other settings keep their defaults, the 2500 ms answer time-out
// among them.
OvixSettings settings_for(const std::string& base) {
  OvixSettings s;
  s.baseUrl = base;
  return s;
}

// The tables below depend on this argument order: family, complexity, needs tools, security
// sensitive, tier. The two flags are easy to swap, as the compiler accepts either order.
TaskClassification make(std::string family, std::string complexity, bool tools, bool security, std::string tier) {
  return TaskClassification{std::move(family), std::move(complexity), tools, security, std::move(tier)};
}

TEST(SidecarClassification, SendsOnePostWithTheTaskTwice) {
  standin::Classifier ovix;
  // A server that did not start would otherwise look like a fault of the client.
  ASSERT_TRUE(ovix.running());
  auto r = classify_with_ovix(settings_for(ovix.base_url()), "fix \"it\" — now");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, make("engineering", "medium", true, false, "local"));

  const auto seen = ovix.requests();
  // Exactly one request: the client neither probes the address first nor asks twice.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/v1/systemone");
  EXPECT_EQ(*seen[0].header("content-type"), "application/json");
  EXPECT_EQ(*seen[0].header("user-agent"), "orvelant/0.1.0");
  EXPECT_EQ(seen[0].body, R"({"prompt":"fix \"it\" — now","task":"fix \"it\" — now"})");
}

TEST(SidecarClassification, ReadsTheAnswerForms) {
  const auto none = std::optional<TaskClassification>();
  struct Case {
    const char* body;
    std::optional<TaskClassification> want;  // none: "Ovix returned no answers object"
  };
  // The strict form wants the exact camel-case names and the right types; absent members stay
  // empty or false. The lenient form ignores case and treats blanks and dashes as underscores, so
  // "Task Family" matches task_family, but "NeedsTools" has no separator and matches nothing. It
  // also takes a text wrapped in a "label" object, and "yes" or "true" as words. An "answers"
  // member settles the matter even when it is unusable: with an empty one, a good "result" beside
  // it is not read.
  const Case cases[] = {
      // strict form
      {R"({"answers":{"taskFamily":"design"}})", make("design", "", false, false, "")},
      {R"({"answer":{"taskFamily":"x","complexity":"high","modelTier":"frontier","needsTools":true,)"
       R"("securitySensitive":true,"tier":"ignored"}})",
       make("x", "high", true, true, "frontier")},
      {R"({"answers":{"taskFamily":"x","needsTools":"yes"}})", none},
      {R"({"answers":{"taskFamily":null}})", none},
      {R"({"answers":{"taskFamily":"x","complexity":3}})", none},
      // lenient form
      {R"({"result":{"Task Family":{"label":"data"},"needs-tools":"Yes","security":true}})",
       make("data", "", true, false, "")},
      {R"({"result":{"TASK_FAMILY":"a","Model Tier":"big","SECURITY-SENSITIVE":"TRUE","complexity":{"label":5}}})",
       make("a", "", false, true, "big")},
      // byte order of the keys: "tier" comes after "model_tier" and replaces it
      {R"({"answers":{"tier":"second","model_tier":"first"}})", make("", "", false, false, "second")},
      {R"({"answers":{"Needs Tools":"no","x":1}})", make("", "", false, false, "")},
      {R"({"answers":{"NeedsTools":"yes"}})", none},
      {R"({"answers":{"other":"yes"}})", none},
      // the answer member itself
      {R"({"answers":"design","result":{"taskFamily":"data"}})", none},
      {R"({"answers":{},"result":{"taskFamily":"data"}})", none},
      {R"({"answer":{"taskFamily":"one"},"result":{"taskFamily":"two"}})", make("one", "", false, false, "")},
      {R"({"result":{"taskFamily":"two"},"other":1})", make("two", "", false, false, "")},
      {R"({"answers":[1]})", none},
      {R"({"unrelated":{"taskFamily":"x"}})", none},
      {R"({})", none},
      {R"([{"answers":{"taskFamily":"x"}}])", none},
      {R"("answers")", none},
  };
  standin::Classifier ovix;
  const OvixSettings s = settings_for(ovix.base_url());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The server is shared by the cases, so its answer must be replaced before each request.
    ovix.set_answer(standin::json_answer(c.body));
    auto r = classify_with_ovix(s, "task");
    if (c.want) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(*r, *c.want);
    } else {
      ASSERT_FALSE(r.ok());
      // Valid JSON without a usable answer gives one fixed text, kept apart from the one for JSON
      // that cannot be parsed.
      EXPECT_EQ(r.error(), "Ovix returned no answers object");
    }
  }
}

TEST(SidecarClassification, CannedLenientAnswer) {
  standin::Classifier ovix(standin::lenient_answer());
  auto r = classify_with_ovix(settings_for(ovix.base_url()), "t");
  ASSERT_TRUE(r.ok()) << r.error();
  // The answer names no complexity and no tier, and these stay empty; filling them from the rules
  // is left to the merge.
  EXPECT_EQ(*r, make("data", "", true, false, ""));
}

TEST(SidecarClassification, BodiesThatAreNotJson) {
  standin::Classifier ovix(standin::invalid_json_answer());
  const OvixSettings s = settings_for(ovix.base_url());
  // In turn: an object cut short, an empty body, a complete object followed by more text, and
  // plain words. The third shows that the whole body must be JSON, not just its beginning.
  for (const char* body : {"{\"answers\": {\"taskFamily\": ", "", "{\"answers\":{\"taskFamily\":\"x\"}} trailing",
                           "not json"}) {
    SCOPED_TRACE(body);
    ovix.set_answer(standin::json_answer(body));
    auto r = classify_with_ovix(s, "t");
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error(), StartsWith("Ovix returned invalid JSON: "));
    // The opening alone is not enough: some detail about the failure has to follow it.
    EXPECT_GT(r.error().size(), std::string("Ovix returned invalid JSON: ").size());
  }
}

TEST(SidecarClassification, TransportFailuresNameTheAddress) {
  standin::Classifier ovix(standin::server_error_answer());
  // The message must name the full address that was asked, path included, not only the base from
  // the settings.
  const std::string address = ovix.base_url() + "/v1/systemone";
  auto failed = classify_with_ovix(settings_for(ovix.base_url()), "t");
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(failed.error(), StartsWith("Ovix request failed: " + address + ": "));
  // The status has to appear in the text, since the opening is the same for a refused connection
  // or a time-out.
  EXPECT_THAT(failed.error(), ::testing::HasSubstr("500"));

  standin::RefusingPort closed;
  auto refused = classify_with_ovix(settings_for(closed.base_url()), "t");
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.error(), StartsWith("Ovix request failed: " + closed.base_url() + "/v1/systemone: "));

  // Endless redirects stop after the fifth.
  standin::HttpServer moved([](const standin::Request&) {
    // Whatever path is asked for, the reply is another redirect, so only the client's own limit
    // can end the chain.
    return standin::Reply{308, {{"Location", "/elsewhere"}}, ""};
  });
  auto looping = classify_with_ovix(settings_for(moved.base_url()), "t");
  ASSERT_FALSE(looping.ok());
  EXPECT_THAT(looping.error(), StartsWith("Ovix request failed: " + moved.base_url() + "/v1/systemone: "));
  EXPECT_EQ(moved.requests().size(), 6u);  // the request and five redirects, no more
}

TEST(SidecarClassification, GivesUpOnASlowAnswerAfterTheTimeOut) {
  // Pins the default here, because the rest of the test replaces it with a shorter one.
  EXPECT_EQ(OvixSettings{}.answer_timeout, std::chrono::milliseconds(2500));
  // An answer held back far longer than any run of this test, against a short time-out of the
  // test's own: the client must hang up on it.
  standin::Reply held = standin::slow_answer();
  // The gap between 120 s and 100 ms is wide enough that a slow machine cannot make the answer
  // arrive in time.
  held.delay = std::chrono::seconds(120);
  standin::Classifier ovix(held);
  OvixSettings settings = settings_for(ovix.base_url());
  settings.answer_timeout = std::chrono::milliseconds(100);
  auto r = classify_with_ovix(settings, "t");
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error(), StartsWith("Ovix request failed: " + ovix.base_url() + "/v1/systemone: "));
  // The client went away while the answer was still held back: it did not wait for it.
  EXPECT_TRUE(testing::wait_until([&] { return ovix.hang_ups() == 1; })) << "the client never hung up";
}

TEST(MergeClassification, SidecarTextsRulesFrontierAndEitherFlag) {
  struct Case {
    TaskClassification sidecar, rules, want;
  };
  // The sidecar's family and complexity win unless empty, and a flag is set when either side sets
  // it. The tier is the sidecar's, except that "frontier" from the rules overrides it: "local"
  // against "frontier" gives "frontier". Another tier from the rules is not used even when the
  // sidecar gave none, so the first case ends with an empty tier. The match is exact: "Frontier"
  // with a capital leaves "mid" in place.
  const Case cases[] = {
      {make("", "", false, false, ""), make("data", "low", false, false, "local"), make("data", "low", false, false, "")},
      {make("", "", false, false, ""), make("data", "low", true, true, "frontier"),
       make("data", "low", true, true, "frontier")},
      {make("design", "high", true, false, "local"), make("data", "low", false, true, "frontier"),
       make("design", "high", true, true, "frontier")},
      {make("design", "high", false, false, "frontier"), make("data", "low", false, false, "local"),
       make("design", "high", false, false, "frontier")},
      {make("x", "y", false, true, "mid"), make("data", "low", true, false, "Frontier"),
       make("x", "y", true, true, "mid")},
  };
  for (const Case& c : cases) EXPECT_EQ(merge_classification(c.sidecar, c.rules), c.want);
}

class OvixSettingsTest : public ::testing::Test {
 protected:
  // Both names of each setting are listed, since a leftover fallback variable on the machine would
  // change the results as much as the primary one.
  static constexpr const char* kVars[] = {"ORVELANT_OVIX_URL", "WENDIMOOR_OVIX_URL", "ORVELANT_OVIX_AUTOSTART",
                                          "WENDIMOOR_OVIX_AUTOSTART", "ORVELANT_HOME", "WENDIMOOR_HOME"};
  void SetUp() override {
    for (const char* v : kVars) {
      // Only variables that were set are remembered, so the others end up unset again and not set
      // to an empty text.
      if (auto old = platform::get_env(v)) saved_.emplace_back(v, *old);
      platform::set_env(v, std::nullopt);
    }
    // Set after the loop, which has just cleared it. A fixed home makes the expected log path the
    // same on any machine.
    platform::set_env("ORVELANT_HOME", "/tmp/orv-ovix-home");
  }
  void TearDown() override {
    // Clearing comes first, because a test may have set a variable that did not exist before and
    // so has no saved value to overwrite it.
    for (const char* v : kVars) platform::set_env(v, std::nullopt);
    for (const auto& [k, v] : saved_) platform::set_env(k.c_str(), v);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(OvixSettingsTest, Defaults) {
  const OvixSettings s = read_ovix_settings();
  EXPECT_EQ(s.baseUrl, "http://127.0.0.1:8000");
  EXPECT_TRUE(s.autostart);
  EXPECT_EQ(s.logPath, std::filesystem::path("/tmp/orv-ovix-home") / "ovix.log");
  // Reading the settings starts nothing: the slot is empty even though autostart is on.
  EXPECT_EQ(s.process, nullptr);
}

TEST_F(OvixSettingsTest, BaseUrlFromTheEnvironment) {
  struct Case {
    const char* primary;   // null: unset
    const char* fallback;  // null: unset
    const char* want;
  };
  // The primary variable wins, and an empty one gives way to the fallback, then to the default.
  // Slashes at the end are all removed, while a path such as /base stays. "///" counts as set, so
  // it is stripped down to an empty address and does not bring the default back.
  const Case cases[] = {
      {"http://127.0.0.1:9000/", nullptr, "http://127.0.0.1:9000"},
      {"http://127.0.0.1:9000//", nullptr, "http://127.0.0.1:9000"},
      {"http://127.0.0.1:9000/base", "http://127.0.0.1:1", "http://127.0.0.1:9000/base"},
      {"///", nullptr, ""},
      {"", "http://127.0.0.1:7/", "http://127.0.0.1:7"},
      {"", "", "http://127.0.0.1:8000"},
      {nullptr, "http://127.0.0.1:7", "http://127.0.0.1:7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.primary ? c.primary : "(unset)") + " / " + (c.fallback ? c.fallback : "(unset)"));
    // Both variables are written or unset in each round, so nothing is left over from the case
    // before.
    platform::set_env("ORVELANT_OVIX_URL", c.primary ? std::optional<std::string>(c.primary) : std::nullopt);
    platform::set_env("WENDIMOOR_OVIX_URL", c.fallback ? std::optional<std::string>(c.fallback) : std::nullopt);
    EXPECT_EQ(read_ovix_settings().baseUrl, c.want);
  }
}

TEST_F(OvixSettingsTest, AutostartFromTheEnvironment) {
  struct Case {
    const char* primary;
    const char* fallback;
    bool want;
  };
  // Only "0" and "false" in any mix of case turn autostart off. The text is compared whole and
  // untrimmed, so "no", "off", "00" and " 0" leave it on. A primary of "1" decides alone, whatever
  // the fallback says.
  const Case cases[] = {
      {"FALSE", nullptr, false}, {"false", nullptr, false}, {"fAlSe", nullptr, false}, {"0", nullptr, false},
      {"no", nullptr, true},     {"off", nullptr, true},    {"00", nullptr, true},     {" 0", nullptr, true},
      {"", "0", false},          {"", "", true},            {nullptr, "False", false}, {"1", "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.primary ? c.primary : "(unset)") + " / " + (c.fallback ? c.fallback : "(unset)"));
    platform::set_env("ORVELANT_OVIX_AUTOSTART", c.primary ? std::optional<std::string>(c.primary) : std::nullopt);
    platform::set_env("WENDIMOOR_OVIX_AUTOSTART", c.fallback ? std::optional<std::string>(c.fallback) : std::nullopt);
    EXPECT_EQ(read_ovix_settings().autostart, c.want);
  }
}

// Counts how often it was ended; `exit` is what the non-blocking check reports.
struct FakeProcess : SidecarProcess {
  // The counter belongs to the test and is held by reference, so it can still be read after the
  // process object is destroyed. It must outlive this object.
  explicit FakeProcess(int& ended) : ended_(ended) {}
  // The destructor does not call this, so a count of one shows that the owner ended the process
  // explicitly before letting go of it.
  void terminate_and_wait() noexcept override { ++ended_; }
  // An empty value stands for a process that is still running.
  std::optional<platform::ExitStatus> exit_status() noexcept override { return exit; }
  std::filesystem::path executable() const override { return "/opt/ovix-serve"; }
  int& ended_;
  std::optional<platform::ExitStatus> exit;
};

TEST(OvixSettingsLifetime, ReleasingTheSettingsEndsAManagedSidecarOnce) {
  int ended = 0;
  {
    OvixSettings s;
    s.process = std::make_unique<FakeProcess>(ended);
    // Both objects are destroyed at the end of the block. The count of one afterwards shows that
    // the moved-from settings no longer own the process.
    OvixSettings moved = std::move(s);  // the slot moves; only one owner ends it
    EXPECT_EQ(ended, 0);
  }
  EXPECT_EQ(ended, 1);

  int first = 0, second = 0;
  OvixSettings a, b;
  a.process = std::make_unique<FakeProcess>(first);
  b.process = std::make_unique<FakeProcess>(second);
  // The assignment has to end the process `a` held before taking over the other: `first` goes to 1
  // while `second` stays at 0.
  a = std::move(b);  // a's own sidecar must not leak
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  // Stopping by hand also empties the slot, which is what makes the second call below harmless.
  stop_sidecar(a);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(a.process, nullptr);
  stop_sidecar(a);  // empty slot: nothing happens
  EXPECT_EQ(second, 1);
}

TEST(OvixSettingsLifetime, ASidecarThatEndedByItselfLeavesTheSlotWithOneNotice) {
  using platform::ExitStatus;
  int ended = 0;
  OvixSettings s;
  EXPECT_EQ(reap_exited_sidecar(s), std::nullopt);  // empty slot

  auto running = std::make_unique<FakeProcess>(ended);
  // The slot takes ownership in the next step, so a plain pointer is kept to change the reported
  // exit later.
  FakeProcess* p = running.get();
  s.process = std::move(running);
  EXPECT_EQ(reap_exited_sidecar(s), std::nullopt);  // still running: the slot keeps it
  ASSERT_NE(s.process, nullptr);

  const ExitStatus ended_with{ExitStatus::Kind::Exited, 3};
  // From here on the check reports an exit with code 3, as if the process had ended between two
  // looks at it.
  p->exit = ended_with;
  EXPECT_EQ(reap_exited_sidecar(s), ended_with);  // the reap frees the process: p is gone after it
  EXPECT_EQ(s.process, nullptr);
  EXPECT_EQ(reap_exited_sidecar(s), std::nullopt);  // reported once
  EXPECT_EQ(ended, 0);  // it ended by itself: nothing to terminate

  // A normal exit is described by its code, an end by signal by the signal's number and name.
  EXPECT_EQ(sidecar_exit_notice({ExitStatus::Kind::Exited, 3}), "the sidecar exited with code 3");
  EXPECT_EQ(sidecar_exit_notice({ExitStatus::Kind::Signaled, 9}), "the sidecar exited: ended by signal 9 (SIGKILL)");
}

}  // namespace
}  // namespace orv
