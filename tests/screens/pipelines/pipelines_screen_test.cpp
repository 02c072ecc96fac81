// The Pipelines and Approvals screens driven as a user would, against the stateful stand-in:
// after each step the test reads what the stand-in received and what control.json holds.
#include <cstdlib>

#include <gtest/gtest.h>

#include "control/actions.hpp"
#include "control/client.hpp"
#include "control/sync.hpp"
#include "core/json_write.hpp"
#include "screens/pipelines/run_status.hpp"
#include "shell/widgets.hpp"
#include "standin/seeded_workspace.hpp"
#include "support/temp_folder.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using json::Value;
using testing::DriverOptions;
using testing::UiDriver;

class PipelinesScreen : public ::testing::Test {
 protected:
  // The config folder points at a temporary one before any test starts the window, so the user's
  // own settings are neither read nor changed.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    ::unsetenv("ORVELANT_CLOUD");
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    // Runs after every test here, so text on any visited screen that the fonts cannot draw fails
    // that test.
    EXPECT_TRUE(d.font_misses().empty());
  }

  // The window as it stands after a link and a sync on the Workspace screen.
  void start_linked(Screen screen = Screen::Pipelines) {
    d.start();
    state().link = make_link(hosted.base_url(), hosted.token());
    // A failed ASSERT in a helper returns from the helper only; the test body goes on. The first
    // failure reported is therefore the one to read.
    ASSERT_TRUE(sync_control(state())) << state().link_error.value_or("");
    navigate(state(), screen);
    d.pass(2);
    // Drops the requests of the first sync, so the first sent() in a test holds only what the
    // user's actions caused.
    hosted.clear_log();
  }
  // The cached seed project without a link.
  void start_unlinked(Screen screen = Screen::Pipelines) {
    d.start();
    // Links for real first, because the sync fills the cached project. The link is then replaced
    // by the unlinked one, leaving definitions on screen with no host to act on them.
    state().link = make_link(hosted.base_url(), hosted.token());
    ASSERT_TRUE(sync_control(state()));
    state().link = make_link(hosted.base_url(), "");
    navigate(state(), screen);
    d.pass(2);
    hosted.clear_log();
  }
  AppState& state() { return d.state(); }

  // "METHOD target body" of every request since the last look.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const auto& r : hosted.log()) out.push_back(r.method + " " + r.target + (r.body.empty() ? "" : " " + r.body));
    hosted.clear_log();
    return out;
  }
  // Reads the file and not the state in memory, which proves that an action was written out. A
  // parse failure is recorded and gives an empty Control, so the caller can go on without touching
  // a missing value.
  Control saved() {
    auto c = read_control_text(d.read_file("control.json"));
    EXPECT_TRUE(c) << c.error();
    return c ? *c : Control{};
  }

  // Counts from 0 in drawing order and matches the whole text. With one button per card, n is thus
  // the card's position.
  const Shape* nth_text(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (const Shape& s : d.shapes()) {
      // The counter moves only when the text matches, because && stops at the first false
      // condition.
      if (s.kind == ShapeKind::Text && s.text == text && seen++ == n) return &s;
    }
    return nullptr;
  }
  // Clicks read the shapes of a fresh pass: an action in the last pass may have moved things.
  void tap(std::string_view text) { d.pass().click_text(text); }
  void click_nth(std::string_view text, std::size_t n) {
    // The shape pointer refers to the latest pass, so the pass has to come before the lookup and
    // the click right after it.
    d.pass();
    const Shape* s = nth_text(text, n);
    ASSERT_TRUE(s) << "no " << n << "th \"" << text << "\"";
    d.click(s->rect.center());
  }
  // The text edit (or combo) that shows `shown`, its text or its hint: a widget frame with the
  // text inside it.
  const Shape* field(std::string_view shown) {
    const auto& shapes = d.shapes();
    for (std::size_t i = 1; i < shapes.size(); ++i) {
      const Shape& t = shapes[i];
      const Shape& frame = shapes[i - 1];
      // The height limit keeps a card that happens to precede a text from being taken for a field.
      if (t.kind == ShapeKind::Text && t.text == shown && frame.kind == ShapeKind::Rect &&
          frame.rect.height() < 40 && frame.rect.contains(t.rect.center())) {
        return &frame;
      }
    }
    return nullptr;
  }
  // Clicks the field that shows `shown` and replaces what it holds.
  void retype(std::string_view shown, std::string_view text) {
    d.pass();
    const Shape* f = field(shown);
    ASSERT_TRUE(f) << "no field shows \"" << shown << "\"";
    // Selects the whole content so that typing replaces it. An empty replacement types nothing,
    // hence the Backspace.
    d.click(f->rect.center()).key(Key::A, ModCtrl);
    if (text.empty()) d.key(Key::Backspace);
    else d.type(text);
    d.pass();
  }
  bool shows(std::string_view text) const { return d.find_text(text) != nullptr; }
  bool shows_part(std::string_view part) const { return !d.texts_containing(part).empty(); }
  // The empty-labelled check box on the row of `row_text`.
  void click_checkbox_left_of(std::string_view row_text) {
    d.pass();
    const Shape* label = nullptr;
    // Keeps the last match, so row_text has to be specific enough to end on the wanted row.
    for (const Shape* s : d.texts_containing(row_text)) label = s;
    ASSERT_TRUE(label);
    const Shape* box = nullptr;
    for (const Shape& s : d.shapes()) {
      // The box has no label to search for, so it is known by its size of 18 by 18, by lying left
      // of the row's text, and by a centre within 6 of the text's centre in height.
      if (s.kind == ShapeKind::Rect && s.rect.width() == 18 && s.rect.height() == 18 && s.rect.x1 < label->rect.x0 &&
          std::abs(s.rect.center().y - label->rect.center().y) < 6) {
        box = &s;
      }
    }
    ASSERT_TRUE(box) << "no check box beside " << row_text;
    d.click(box->rect.center());
  }

  standin::SeededWorkspace hosted;
  // Static because it runs while the fixture's members are still being constructed.
  static DriverOptions options() {
    DriverOptions o;
    o.start = Screen::Pipelines;
    o.size = {1440, 2400};  // everything on one screen: the driver clicks what it sees
    return o;
  }

  testing::TempFolder config_;
  UiDriver d{options()};
};

// Gives one step as it should appear inside an expected request body, so a PATCH can be compared
// as a whole string.
std::string step_json(const Step& s) { return json::compact(step_body(s)); }

TEST_F(PipelinesScreen, NewPipelineSavesTheTemplateThenAnEditIsPatched) {
  start_linked();
  tap("New pipeline");
  ASSERT_TRUE(state().pipelines.pipeline_draft);
  // The draft's time is also the base of its step ids: the four template steps are numbered t,
  // t+1, t+2 and t+3.
  const std::int64_t t = state().pipelines.pipeline_draft->updated_at;
  EXPECT_TRUE(shows(letter_spaced("pipeline builder")));
  // Opening the builder is purely local; the host learns of the draft only on saving.
  EXPECT_EQ(sent(), std::vector<std::string>{});

  tap("Save pipeline");
  const std::string ids = std::to_string(t);
  // The body is compared byte for byte, so the order matters: object keys are alphabetical, while
  // the steps keep their order in the pipeline.
  const std::string template_body =
      R"({"name":"Release","steps":[{"config":{},"id":"step-)" + std::to_string(t) +
      R"(","kind":"context","name":"Load the Project Contract"},)"
      R"({"config":{"checks":["contract.frontend","contract.database","contract.accounts","contract.deployment"]},)"
      R"("id":"step-)" + std::to_string(t + 1) + R"(","kind":"validate","name":"Validate the contract"},)"
      R"({"config":{"action":"Deploy {{name}} to production","risk":"high","target":"production"},)"
      R"("id":"step-)" + std::to_string(t + 2) + R"(","kind":"approval","name":"Approve production"},)"
      R"({"config":{"target":"production"},"id":"step-)" + std::to_string(t + 3) +
      R"(","kind":"deliver","name":"Deliver to production"}],"trigger":"manual"})";
  // A draft the host has not seen is sent with POST. The saved result comes from that single
  // answer, with no sync afterwards.
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/projects/p1/pipelines " + template_body});
  EXPECT_FALSE(state().pipelines.pipeline_draft);
  EXPECT_EQ(state().control_notice, "Release saved");
  Control c = saved();
  ASSERT_EQ(c.pipelines.size(), 2u);
  const Pipeline created = c.pipelines.back();
  EXPECT_EQ(created.steps.size(), 4u);

  // Edit the new one (the second card), change the checks of its validate step, save without
  // "Apply step".
  d.pass();
  // Index 1 is the second card, because the new pipeline is stored after the seeded one.
  click_nth("Edit", 1);
  ASSERT_TRUE(state().pipelines.pipeline_draft);
  EXPECT_EQ(state().pipelines.pipeline_draft->id, created.id);
  tap("02  Validate the contract  \u00b7  validate");
  // Row labels count from 1 and the selection from 0, so "02" is index 1.
  EXPECT_EQ(state().pipelines.selected_step, 1u);
  retype("contract.frontend, contract.database, contract.accounts, contract.deployment", "rules, contract.billing");
  tap("Save pipeline");
  // Only the config should differ. The comma-separated text must arrive as a list of two checks,
  // and the id, kind and name must stay.
  Step edited = created.steps[1];
  edited.config = Value{{"checks", {"rules", "contract.billing"}}};
  // An existing pipeline is sent with PATCH, yet the body still carries the full step list, so the
  // unedited steps have to be included intact.
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/projects/p1/pipelines/" + created.id +
                                             R"( {"name":"Release","steps":[)" + step_json(created.steps[0]) + "," +
                                             step_json(edited) + "," + step_json(created.steps[2]) + "," +
                                             step_json(created.steps[3]) + R"(],"trigger":"manual"})"});
  EXPECT_EQ(saved().pipelines.back().steps[1].config, edited.config);
}

TEST_F(PipelinesScreen, SelectingHostedStepsAndSavingSendsThemBackUnchanged) {
  // Each step holds something the form could damage: a kind it has no fields for, an extra "owner"
  // key beside the checks, and an expectStatus stored as 301.0, which becomes 301 if it is read as
  // a whole number and written back.
  const char* steps =
      R"([{"id":"h1","kind":"deploy-canary","name":"Canary","config":{"region":"eu","weight":0.25}},)"
      R"({"id":"h2","kind":"validate","name":"Checks","config":{"checks":["rules"],"owner":"qa"}},)"
      R"({"id":"h3","kind":"browser","name":"Smoke","config":{"expectStatus":301.0,"url":"https://shop"}}])";
  hosted.edit_project("p1", [&](Value& p) {
    p["pipelines"] = Value::array({{{"id", "pl-h"}, {"name", "Hosted"}, {"trigger", "manual"},
                                     {"steps", Value::parse(steps)}, {"updated_at", 1}}});
  });
  start_linked();
  tap("Edit");
  tap("01  Canary  \u00b7  deploy-canary");
  d.pass();
  EXPECT_TRUE(shows("No editable configuration for this step."));
  // Applying an untouched form must leave the config alone, even where there is nothing to edit.
  tap("Apply step");
  tap("02  Checks  \u00b7  validate");
  tap("Apply step");
  tap("03  Smoke  \u00b7  browser");
  // The third step is selected but not applied, so this save also covers the path that applies the
  // open form.
  tap("Save pipeline");

  // The steps are rebuilt and not reused as typed above, because the request orders the keys as
  // config, id, kind, name.
  std::string expected_steps;
  for (const Value& s : Value::parse(steps)) {
    if (!expected_steps.empty()) expected_steps += ",";
    expected_steps += json::compact(Value{{"config", s["config"]}, {"id", s["id"]}, {"kind", s["kind"]},
                                          {"name", s["name"]}});
  }
  EXPECT_EQ(sent(), std::vector<std::string>{R"(PATCH /api/projects/p1/pipelines/pl-h {"name":"Hosted","steps":[)" +
                                             expected_steps + R"(],"trigger":"manual"})"});
  // Guards the expectation itself. If writing JSON turned 301.0 into 301, both sides would change
  // alike and the comparison above would still pass.
  EXPECT_NE(expected_steps.find("301.0"), std::string::npos);
}

TEST_F(PipelinesScreen, ARefusedSaveKeepsTheBuilderAndTheEdits) {
  hosted.answer("POST", "/api/projects/p1/pipelines",
                standin::HostedWorkspace::json(422, R"({"error":"pipelines are frozen"})"));
  start_linked();
  // Taken after the first sync, so any write caused by the failed save would show as a difference.
  const std::string before = d.read_file("control.json");
  tap("New pipeline");
  retype("Release", "Release 2");
  tap("02  Validate the contract  \u00b7  validate");
  retype("contract.frontend, contract.database, contract.accounts, contract.deployment", "rules");
  tap("Save pipeline");

  // A refused save is sent once, with no retry and no sync after it.
  ASSERT_EQ(sent().size(), 1u);
  // The shown text joins the host's own message with the status code.
  EXPECT_EQ(state().pipelines.pipeline_error, "pipelines are frozen (422)");
  d.pass();  // the builder card, drawn before the save, shows its error from the next pass
  EXPECT_TRUE(shows("pipelines are frozen (422)"));
  ASSERT_TRUE(state().pipelines.pipeline_draft);
  EXPECT_EQ(state().pipelines.pipeline_draft->name, "Release 2");
  // The open form was applied to the draft before sending, and the refusal does not undo that. The
  // user can press save again without retyping.
  EXPECT_EQ(json::compact(state().pipelines.pipeline_draft->steps[1].config), R"({"checks":["rules"]})");
  EXPECT_EQ(state().pipelines.selected_step, 1u);
  EXPECT_EQ(state().pipelines.step_form.step_checks, "rules");
  EXPECT_TRUE(shows(letter_spaced("pipeline builder")));
  EXPECT_EQ(d.read_file("control.json"), before);
}

TEST_F(PipelinesScreen, BadInputIsRefusedAndNothingIsLost) {
  hosted.edit_project("p1", [](Value& p) {
    // The fifth step has no expectStatus, so the 200 that its form shows later is a default and
    // not a stored value.
    p["pipelines"][0]["steps"].push_back(
        {{"id", "s5"}, {"kind", "browser"}, {"name", "Smoke"}, {"config", {{"url", "https://shop"}}}});
  });
  start_linked();
  tap("Edit");
  // A name of blanks alone counts as missing. The check comes before any request, and the draft
  // stays open.
  retype("Release", "   ");
  tap("Save pipeline");
  EXPECT_EQ(state().pipelines.pipeline_error, "A pipeline needs a name.");
  ASSERT_TRUE(state().pipelines.pipeline_draft);
  EXPECT_EQ(sent(), std::vector<std::string>{});

  retype("   ", "Release");
  tap("05  Smoke  \u00b7  browser");
  // 70000 is not accepted as a status. Applying stores 200 in its place, but the form keeps the
  // typed text so the user can see and correct it.
  retype("200", "70000");
  tap("Apply step");
  EXPECT_EQ(json::compact(state().pipelines.pipeline_draft->steps[4].config),
            R"({"expectStatus":200,"url":"https://shop"})");
  EXPECT_EQ(state().pipelines.step_form.step_expect_status, "70000");
  // The save applies the same form again while it still reads 70000, and 200 must go out once
  // more. No error blocks the save.
  tap("Save pipeline");
  auto log = sent();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(R"("config":{"expectStatus":200,"url":"https://shop"})"), std::string::npos) << log[0];
  EXPECT_FALSE(state().pipelines.pipeline_error);
  EXPECT_EQ(saved().pipelines[0].steps[4].config, (Value{{"expectStatus", 200}, {"url", "https://shop"}}));
}

TEST_F(PipelinesScreen, DeletingTheOpenPipelineClosesTheBuilder) {
  start_linked();
  tap("Edit");
  ASSERT_TRUE(state().pipelines.pipeline_draft);
  // The builder is open on the pipeline being deleted. Had it stayed open, its draft would refer
  // to an id that no longer exists.
  tap("Delete");
  // Deleting needs one request; the local list is updated without a sync.
  EXPECT_EQ(sent(), std::vector<std::string>{"DELETE /api/projects/p1/pipelines/pl-release"});
  EXPECT_FALSE(state().pipelines.pipeline_draft);
  EXPECT_EQ(state().control_notice, "pipeline deleted");
  EXPECT_TRUE(saved().pipelines.empty());
  d.pass();
  EXPECT_TRUE(shows("No pipeline yet"));
  EXPECT_FALSE(shows(letter_spaced("pipeline builder")));
}

TEST_F(PipelinesScreen, UnlinkedSavesStayLocalAndRunsAreRefused) {
  start_unlinked();
  EXPECT_TRUE(shows("cached definitions \u00b7 link the workspace to run"));
  tap("New pipeline");
  // The clock moves while the driver works, so the id's time can only be bounded by readings from
  // before and after the save.
  const std::int64_t before = d.clock().wall;
  tap("Save pipeline");
  const std::int64_t after = d.clock().wall;
  Control c = saved();
  ASSERT_EQ(c.pipelines.size(), 2u);
  ASSERT_EQ(c.pipelines[1].id.rfind("local-", 0), 0u);
  // Skips the six characters of "local-" to reach the number.
  const std::int64_t stamp = std::stoll(c.pipelines[1].id.substr(6));  // the stepped clock of the save's pass
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_EQ(state().control_notice, "pipeline saved locally; link the workspace to run it");

  d.pass();
  click_nth("Edit", 0);
  retype("Release", "Release train");
  tap("Save pipeline");
  c = saved();
  ASSERT_EQ(c.pipelines.size(), 2u);
  // Editing a cached pipeline while unlinked keeps its hosted id and its place in the list. Only a
  // new one gets a "local-" id.
  EXPECT_EQ(c.pipelines[0].id, "pl-release");
  EXPECT_EQ(c.pipelines[0].name, "Release train");

  d.pass();
  // Running is refused outright, unlike saving, because the run and its approval record live on
  // the host.
  click_nth("Run", 0);
  EXPECT_EQ(state().pipelines.pipeline_error,
            "Link the workspace to run a pipeline. The run needs the hosted contract and approval record.");
  tap("Sync");

  // A local deletion of the open pipeline closes the builder too.
  click_nth("Edit", 0);
  ASSERT_TRUE(state().pipelines.pipeline_draft);
  click_nth("Delete", 0);
  EXPECT_FALSE(state().pipelines.pipeline_draft);
  c = saved();
  ASSERT_EQ(c.pipelines.size(), 1u);
  // The first card was the hosted pipeline, so the one left is the local one.
  EXPECT_EQ(c.pipelines[0].id.rfind("local-", 0), 0u);
  // The log has not been read since the start, so this covers the whole test, the Sync press
  // included.
  EXPECT_EQ(sent(), std::vector<std::string>{});
}

TEST_F(PipelinesScreen, ARunWaitsForItsApprovalWhichTheOwnerGives) {
  start_linked();
  tap("Run");
  auto log = sent();
  // One request starts the run, and a full sync of three reads follows to fetch the run and its
  // approval.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "POST /api/projects/p1/pipelines/pl-release/run {}");
  EXPECT_EQ(log[1], "GET /api/me");
  EXPECT_EQ(log[2], "GET /api/catalog");
  EXPECT_EQ(log[3], "GET /api/projects/p1");
  EXPECT_EQ(state().control_notice, "Release \u00b7 waiting approval");
  ASSERT_TRUE(state().pipelines.selected_run);
  const std::string run_id = *state().pipelines.selected_run;
  Control c = saved();
  // The new run is first in the list, ahead of the seeded one, and is the run the screen has
  // selected.
  ASSERT_EQ(c.runs.at(0).id, run_id);
  EXPECT_EQ(c.approvals.at(0).status, "pending");

  d.pass();
  EXPECT_TRUE(shows(letter_spaced("run \u00b7 Release")));
  ASSERT_TRUE(shows("waiting approval"));
  // The card and the head row in the warning colour; the run's notice shows on this screen.
  for (const Shape* s : d.texts_containing("waiting approval")) {
    // The notice contains the same words but has its own colour, so it is left out of the colour
    // check.
    if (s->text != "Release \u00b7 waiting approval") {
      EXPECT_EQ(s->color, kWarning) << s->text;
    }
  }
  EXPECT_TRUE(shows("Release \u00b7 waiting approval"));
  EXPECT_TRUE(shows("waiting_approval"));  // the gate's step, shown as stored
  EXPECT_TRUE(shows_part("manual \u00b7 "));
  EXPECT_TRUE(shows_part(" \u00b7 in flight"));

  tap("Review approval");
  EXPECT_EQ(state().screen, Screen::Approvals);
  ASSERT_GE(state().history.size(), 2u);
  // The entry before the last is the screen the user came from, so going back leads to Pipelines
  // again.
  EXPECT_EQ(state().history[state().history.size() - 2], Screen::Pipelines);
  d.pass();
  EXPECT_TRUE(shows("1 waiting"));
  EXPECT_TRUE(shows("Deliver Release"));

  // The note is empty, so its field is found by the hint it shows.
  retype("What did you verify? This note stays with the decision.", "smoke test green");
  tap("Approve");
  log = sent();
  ASSERT_EQ(log.size(), 4u);
  // An approval that belongs to a run is decided through the run's address. One without a run goes
  // to /api/approvals with its own id.
  EXPECT_EQ(log[0], "POST /api/runs/" + run_id + R"(/approve {"decision":"approve","note":"smoke test green"})");
  EXPECT_EQ(log[3], "GET /api/projects/p1");
  // The note is cleared only after the decision went through, so it cannot slip into the next one.
  EXPECT_EQ(state().approvals.approval_note, "");
  EXPECT_EQ(state().control_notice, "approved \u00b7 the run continued");
  c = saved();
  EXPECT_EQ(c.approvals.at(0).status, "approved");
  // Approving resumes the run on the host, and the sync after the decision brings back its final
  // status.
  EXPECT_EQ(c.runs.at(0).status, "succeeded");
  d.pass();
  EXPECT_TRUE(shows("0 waiting"));
  EXPECT_TRUE(shows("Nothing is waiting on you"));
  EXPECT_TRUE(shows("approved"));
  EXPECT_TRUE(shows("    smoke test green"));
}

TEST_F(PipelinesScreen, StandaloneRequestsAreDecidedByIdAndRunsCanBeInspected) {
  hosted.edit_project("p1", [](Value& p) {
    // An empty runId marks a standalone request. The status is compared by case, so "Pending" is
    // not waiting: three entries, but only "2 waiting". The first id holds a slash, a space and a
    // non-ASCII letter to test its encoding.
    p["approvals"] = Value::array({
        {{"id", "ap/1 \u00e9"}, {"runId", ""}, {"action", "Rotate keys"}, {"status", "pending"}, {"createdAt", 1}},
        {{"id", "ap2"}, {"runId", "run-0"}, {"action", "Ship it"}, {"status", "pending"}},
        {{"id", "ap3"}, {"runId", ""}, {"action", "Old one"}, {"status", "Pending"}, {"note", "case matters"}},
    });
  });
  start_linked(Screen::Approvals);
  EXPECT_TRUE(shows("2 waiting"));
  EXPECT_TRUE(shows("standalone request"));
  EXPECT_TRUE(shows("Pending"));  // another case: decided, in the history
  EXPECT_EQ(d.find_text("Pending")->color, kDangerText);
  // Other parts of the screen may draw dashes too, so only the last one is checked.
  const auto dashes = d.texts_containing("\u2014");  // the history's decision time comes last
  ASSERT_FALSE(dashes.empty());
  EXPECT_EQ(dashes.back()->color, state().theme_state.palette.faint());

  // Index 0 is the standalone request, the first of the two waiting cards.
  click_nth("Reject", 0);
  auto log = sent();
  ASSERT_EQ(log.size(), 4u);
  // The slash becomes %2F, so the id stays one path segment; the space becomes %20 and the
  // accented letter its two UTF-8 bytes.
  EXPECT_EQ(log[0], R"(POST /api/approvals/ap%2F1%20%C3%A9/decide {"decision":"reject","note":""})");
  EXPECT_EQ(state().control_notice, "rejected \u00b7 the run stopped");
  EXPECT_EQ(saved().approvals.at(0).status, "rejected");

  d.pass();
  EXPECT_TRUE(shows("1 waiting"));
  // Only the request tied to run-0 can offer this button. It selects the run and changes the
  // screen from cached data, without a request.
  tap("Inspect run");
  EXPECT_EQ(state().screen, Screen::Pipelines);
  EXPECT_EQ(state().pipelines.selected_run, "run-0");
  EXPECT_EQ(sent(), std::vector<std::string>{});
  d.pass();
  EXPECT_TRUE(shows(letter_spaced("run \u00b7 Release")));
  EXPECT_TRUE(shows("60000 ms") || shows_part("60000 ms"));
}

TEST_F(PipelinesScreen, ADecisionErrorShowsOnItsOwnCardUntilTheNextDecisionGoesThrough) {
  hosted.edit_project("p1", [](Value& p) {
    p["approvals"] = Value::array({
        {{"id", "ap1"}, {"runId", ""}, {"action", "Rotate keys"}, {"status", "pending"}},
        {{"id", "ap2"}, {"runId", ""}, {"action", "Ship it"}, {"status", "pending"}},
    });
  });
  // Only ap1 is refused, so a decision on ap2 can still succeed in the same test.
  hosted.answer("POST", "/api/approvals/ap1/decide",
                standin::HostedWorkspace::json(409, R"({"error":"decided elsewhere"})"));
  start_linked(Screen::Approvals);
  click_nth("Approve", 0);
  d.pass();
  const Shape* error = d.find_text("decided elsewhere (409)");
  ASSERT_TRUE(error);
  // Under the failed card's buttons, before the next card.
  EXPECT_GT(error->rect.y0, nth_text("Approve", 0)->rect.y1);
  // The error must lie between the two cards' contents, which ties it to the card that failed.
  EXPECT_LT(error->rect.y1, d.find_text("Ship it")->rect.y0);
  // The failed request is still waiting and keeps index 0, so the other card's button is at 1.
  click_nth("Approve", 1);
  d.pass();
  // Success on another card clears the error as well, since the screen holds a single approval
  // error.
  EXPECT_FALSE(state().approvals.approval_error);
  EXPECT_FALSE(shows("decided elsewhere (409)"));
  EXPECT_EQ(saved().approvals.at(1).status, "approved");
}

TEST_F(PipelinesScreen, ADecisionWhileUnlinkedKeepsTheNote) {
  hosted.edit_project("p1", [](Value& p) {
    p["approvals"] = Value::array({{{"id", "ap1"}, {"runId", ""}, {"action", "Rotate keys"}, {"status", "pending"}}});
  });
  start_unlinked(Screen::Approvals);
  EXPECT_TRUE(shows("cached \u00b7 link the workspace to decide"));
  retype("What did you verify? This note stays with the decision.", "looked fine");
  tap("Approve");
  // The refusal comes before any request, because a decision kept only locally could not resume
  // the run.
  EXPECT_EQ(state().approvals.approval_error,
            "Link the workspace before deciding: the decision must resume the hosted run.");
  // The note survives, so the user can link the workspace and decide without typing it again.
  EXPECT_EQ(state().approvals.approval_note, "looked fine");
  // Pressing Sync while unlinked sends nothing and leaves the decision's error on screen.
  tap("Sync");
  EXPECT_EQ(sent(), std::vector<std::string>{});
  EXPECT_TRUE(shows("Link the workspace before deciding: the decision must resume the hosted run."));
}

TEST_F(PipelinesScreen, SchedulesAreAddedToggledAndRemoved) {
  start_linked();
  // With nothing chosen yet, the screen has already picked a pipeline, so a schedule can be added
  // straight away.
  EXPECT_EQ(state().pipelines.schedule_pipeline_id, "pl-release");
  EXPECT_TRUE(shows_part("Nightly release \u00b7 next "));
  // The blanks around the expression are sent as typed and stay in the field; the client does not
  // tidy it.
  retype("0 9 * * *", " 0 9 * * * ");
  tap("Add schedule");
  EXPECT_EQ(sent(), std::vector<std::string>{R"(POST /api/projects/p1/schedules {"cron":" 0 9 * * * ","pipelineId":"pl-release"})"});
  EXPECT_EQ(state().control_notice, "schedule created");
  EXPECT_EQ(state().pipelines.schedule_cron, " 0 9 * * * ");
  Control c = saved();
  ASSERT_EQ(c.schedules.size(), 2u);
  // The host assigns the id, so it is read from the saved file for the deletion below.
  const std::string added = c.schedules[1].id;

  retype(" 0 9 * * * ", "every day");
  tap("Add schedule");
  // One request went out, so the expression is judged by the host and its 400 is what the user
  // reads. The input and the chosen pipeline stay for another try.
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_EQ(state().pipelines.pipeline_error, "invalid cron expression (400)");
  EXPECT_EQ(state().pipelines.schedule_cron, "every day");
  EXPECT_EQ(state().pipelines.schedule_pipeline_id, "pl-release");
  EXPECT_EQ(saved().schedules.size(), 2u);

  d.pass();
  click_checkbox_left_of("Nightly release \u00b7 next");
  // Toggling sends just the changed field, not the whole schedule.
  EXPECT_EQ(sent(), std::vector<std::string>{R"(PATCH /api/projects/p1/schedules/sc1 {"enabled":false})"});
  EXPECT_FALSE(saved().schedules[0].enabled);

  d.pass();
  // Index 1 is the remove button of the schedule added above; index 0 belongs to the seeded one.
  click_nth("\u00d7", 1);
  EXPECT_EQ(sent(), std::vector<std::string>{"DELETE /api/projects/p1/schedules/" + added});
  EXPECT_EQ(saved().schedules.size(), 1u);
}

TEST_F(PipelinesScreen, AScheduleErrorStaysOnItsCardUntilTheNextScheduleSuccess) {
  // Only the toggle of sc1 fails, so adding a schedule later can succeed and clear the error.
  hosted.answer("PATCH", "/api/projects/p1/schedules/sc1",
                standin::HostedWorkspace::json(503, R"({"error":"scheduler paused"})"));
  start_linked();
  click_checkbox_left_of("Nightly release \u00b7 next");
  d.pass();
  EXPECT_TRUE(shows("scheduler paused (503)"));
  // Pipelines and schedules share one error text; this value decides which card shows it.
  EXPECT_EQ(state().pipelines.pipeline_error_at, PipelineErrorAt::Schedules);
  // A pipeline action that goes through elsewhere on the screen leaves the schedules' error.
  tap("Edit");
  EXPECT_TRUE(shows("scheduler paused (503)"));
  tap("Cancel");
  tap("Add schedule");
  d.pass();
  EXPECT_FALSE(state().pipelines.pipeline_error);
  EXPECT_FALSE(shows("scheduler paused (503)"));
}

TEST_F(PipelinesScreen, AChosenPipelineThatIsGoneIsNoChoice) {
  start_linked();
  ASSERT_EQ(state().pipelines.schedule_pipeline_id, "pl-release");
  // Removes the pipeline from memory only, while the chosen id still names it. The screen must
  // look the id up on each pass and not trust that it exists.
  std::erase_if(state().control.pipelines, [](const Pipeline& p) { return p.id == "pl-release"; });
  d.pass();
  EXPECT_TRUE(shows("choose a pipeline"));
  tap("Add schedule");
  // The stale id is caught before sending, so the host never gets a schedule for a missing
  // pipeline.
  EXPECT_EQ(sent(), std::vector<std::string>{});
  EXPECT_EQ(state().pipelines.pipeline_error, "Choose a pipeline first.");
}

TEST_F(PipelinesScreen, UnlinkedSchedulesChangeNothing) {
  start_unlinked();
  const std::string before = d.read_file("control.json");
  tap("Add schedule");
  EXPECT_EQ(state().pipelines.pipeline_error, "Scheduled pipelines need the hosted workspace.");
  // Reset by hand so that the check further down shows whether the toggle or the removal raised an
  // error of its own. Unlike adding, both do nothing and say nothing.
  state().pipelines.pipeline_error.reset();
  click_checkbox_left_of("Nightly release \u00b7 next");
  d.pass();
  tap("\u00d7");
  EXPECT_FALSE(state().pipelines.pipeline_error);
  EXPECT_EQ(sent(), std::vector<std::string>{});
  // Comparing the whole file catches any write, not just one to the schedules.
  EXPECT_EQ(d.read_file("control.json"), before);
  EXPECT_TRUE(saved().schedules.at(0).enabled);
}

TEST_F(PipelinesScreen, IdsTravelPercentEncoded) {
  // Both ids hold a slash and a non-ASCII letter. Unescaped, the slash would split the path and
  // address something else.
  hosted.add_project("team/w\u00e9b", "Web");
  hosted.edit_project("team/w\u00e9b", [](Value& p) {
    p["pipelines"] = Value::array({{{"id", "pl/1 \u00e9"}, {"name", "Web release"}, {"trigger", "manual"},
                                     {"steps", Value::array({{{"id", "s1"}, {"kind", "approval"}, {"name", "Gate"},
                                                               {"config", Value::object()}}})}}});
  });
  d.start();
  state().link = make_link(hosted.base_url(), hosted.token());
  // The project has to be chosen before the sync, which loads the chosen one. That is why
  // start_linked() is not used here.
  state().control.account.projectId = "team/w\u00e9b";
  ASSERT_TRUE(sync_control(state()));
  d.pass(2);
  hosted.clear_log();

  tap("Run");
  auto log = sent();
  ASSERT_FALSE(log.empty());
  // Project and pipeline ids are each encoded on their own, so the slashes between path segments
  // stay plain.
  EXPECT_EQ(log[0], "POST /api/projects/team%2Fw%C3%A9b/pipelines/pl%2F1%20%C3%A9/run {}");
  d.pass();
  tap("Edit");
  tap("Save pipeline");
  log = sent();
  ASSERT_EQ(log.size(), 1u);
  // rfind with position 0 tests for a prefix. The blank at its end makes sure the address stops
  // there and the body follows.
  EXPECT_EQ(log[0].rfind("PATCH /api/projects/team%2Fw%C3%A9b/pipelines/pl%2F1%20%C3%A9 ", 0), 0u) << log[0];
  d.pass();
  tap("Delete");
  EXPECT_EQ(sent(), std::vector<std::string>{"DELETE /api/projects/team%2Fw%C3%A9b/pipelines/pl%2F1%20%C3%A9"});
}

TEST_F(PipelinesScreen, WideScreensLayThePipelinesOutInTwoColumns) {
  // Each entry lacks some fields, such as the trigger, the steps or both. They must load with
  // defaults instead of failing the sync.
  hosted.edit_project("p1", [](Value& p) {
    p["pipelines"] = Value::array({{{"id", "a"}, {"name", "Alpha"}, {"steps", Value::array()}},
                                   {{"id", "b"}, {"name", "Beta"}, {"trigger", "schedule"}},
                                   {{"id", "c"}, {"name", "Gamma"}}});
  });
  start_linked();
  const Shape* alpha = d.find_text("Alpha");
  const Shape* beta = d.find_text("Beta");
  const Shape* gamma = d.find_text("Gamma");
  ASSERT_TRUE(alpha && beta && gamma);
  // A gap of more than 300 can only come from a second column, not from an indent.
  EXPECT_GT(beta->rect.x0, alpha->rect.x0 + 300);  // two cards side by side
  EXPECT_EQ(gamma->rect.x0, alpha->rect.x0);       // the third starts a row of its own, on the left
  EXPECT_GT(gamma->rect.y0, alpha->rect.y0);
  EXPECT_TRUE(shows(" \u00b7 0 steps"));            // no trigger, no steps: no singular form either
  EXPECT_EQ(d.find_text("never run")->color, state().theme_state.palette.faint());

  d.resize({1000, 2400});
  d.pass(2);
  // The texts are looked up again because the passes after the resize drew new shapes, and the old
  // pointers belong to the earlier ones.
  alpha = d.find_text("Alpha");
  beta = d.find_text("Beta");
  ASSERT_TRUE(alpha && beta);
  EXPECT_EQ(beta->rect.x0, alpha->rect.x0);  // one column: every card has a row of its own
  EXPECT_GT(beta->rect.y0, alpha->rect.y0);
}

}  // namespace
}  // namespace orv
