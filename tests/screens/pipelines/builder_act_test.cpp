// The builder's act step over a draft of three steps.
#include "screens/pipelines/builder_act.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Sets a single request through a pointer to member and leaves the others at their defaults, so
// each act() carries one user action.
BuilderRequests at(std::optional<std::size_t> BuilderRequests::*request, std::size_t index) {
  BuilderRequests r;
  r.*request = index;
  return r;
}

// Runs builder_act on a form and a step list that persist between calls, so a test can chain
// actions and see what each leaves behind. GoogleTest builds a new fixture for each test, which
// restores the three steps.
class BuilderAct : public ::testing::Test {
 protected:
  // The 42 reappears in the id of an added step, as in "step-42-3".
  void act(BuilderRequests r) { builder_act(fields, steps, r, {}, 42); }
  // Compact JSON writes keys in alphabetical order, so expected texts put expectStatus before url
  // although the step lists url first.
  std::string config(std::size_t i) const { return json::compact(steps.at(i).config); }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const Step& s : steps) out.push_back(s.id);
    return out;
  }

  PipelineFields fields;
  std::vector<Step> steps = {
      {"a", "validate", "Checks", json::Value{{"checks", {"rules"}}}},
      {"b", "browser", "Smoke", json::Value{{"url", "https://shop"}, {"expectStatus", 204}}},
      {"c", "deliver", "Ship", json::Value{{"target", "production"}}},
  };
};

TEST_F(BuilderAct, ArrowsPastTheEndsDoNothing) {
  act(at(&BuilderRequests::select_step, 1));
  // This edit is the marker: a refused move that reloaded the form would overwrite it.
  fields.step_form.step_url = "edited";
  act(at(&BuilderRequests::move_step_up, 0));
  act(at(&BuilderRequests::move_step_down, 2));
  // Index 7 lies wholly outside the list, unlike the last row at 2, and must not be used to reach
  // a step.
  act(at(&BuilderRequests::move_step_down, 7));
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(fields.selected_step, 1u);
  EXPECT_EQ(fields.step_form.step_url, "edited");
}

TEST_F(BuilderAct, MovingAStepSelectsItWhereItLands) {
  act(at(&BuilderRequests::select_step, 0));
  fields.step_form.step_checks = "unapplied";
  // Step b moves from 1 to 2 and becomes selected. The form is loaded from b, so the unapplied
  // checks typed for step a are lost.
  act(at(&BuilderRequests::move_step_down, 1));  // not the selected one: its own values come into the form
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(fields.selected_step, 2u);
  EXPECT_EQ(fields.step_form.step_url, "https://shop");
  EXPECT_EQ(fields.step_form.step_expect_status, "204");
  EXPECT_EQ(fields.step_form.step_checks, "");

  fields.step_form.step_url = "kept";
  act(at(&BuilderRequests::move_step_up, 2));  // the selected one: the form stays as the user left it
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(fields.selected_step, 1u);
  EXPECT_EQ(fields.step_form.step_url, "kept");
}

TEST_F(BuilderAct, RemovingAnyStepClosesTheForm) {
  act(at(&BuilderRequests::select_step, 2));
  fields.step_form.step_target = "staging";
  // The selected step would slide from index 2 to 1 here. The selection is cleared instead of
  // shifted, so the leftover form text cannot be applied to a different step.
  act(at(&BuilderRequests::remove_step, 0));
  EXPECT_EQ(ids(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(fields.selected_step, std::nullopt);
  EXPECT_EQ(fields.step_form.step_target, "staging");
  // The typed "staging" stays in the form but never reaches the step's config.
  EXPECT_EQ(config(1), R"({"target":"production"})");
}

TEST_F(BuilderAct, SelectingAnotherRowDropsUnappliedEdits) {
  act(at(&BuilderRequests::select_step, 0));
  fields.step_form.step_checks = "x, y";
  act(at(&BuilderRequests::select_step, 1));
  // Step a keeps its stored checks, since changing the selection does not apply the form.
  EXPECT_EQ(config(0), R"({"checks":["rules"]})");
  EXPECT_EQ(fields.step_form.step_checks, "");
  EXPECT_EQ(fields.step_form.step_url, "https://shop");
}

TEST_F(BuilderAct, AddDropsUnappliedEditsAndSelectsTheNewStep) {
  act(at(&BuilderRequests::select_step, 1));
  fields.step_form.step_url = "unapplied";
  fields.new_step_kind = "review";
  BuilderRequests add;
  add.add_step = true;
  act(add);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(config(1), R"({"expectStatus":204,"url":"https://shop"})");
  // The id joins the 42 passed by act() with 3, the number of steps before the addition.
  EXPECT_EQ(steps[3].id, "step-42-3");
  EXPECT_EQ(steps[3].name, "review");
  EXPECT_EQ(fields.selected_step, 3u);
  // A new review step starts with a default checklist, one item per line in the form.
  EXPECT_EQ(fields.step_form.step_checklist, "The change matches the contract\nNo open regressions");
  EXPECT_EQ(fields.step_form.step_url, "");
}

TEST_F(BuilderAct, ASaveAppliesOnlyAnEditedForm) {
  Pipeline draft{"pl", "Release", "manual", steps, 0};
  fields.selected_step = 1;
  // The form has to be loaded from the step first, because the save compares against what that
  // step would show. Nothing differs yet, so the draft must stay equal to the original steps.
  select_step_form(fields, draft.steps[1]);
  apply_form_before_save(fields, draft);
  EXPECT_EQ(draft.steps, steps);

  // The blanks around the address are trimmed when it is applied, and the untouched expectStatus
  // stays a number.
  fields.step_form.step_url = " https://shop/health ";
  apply_form_before_save(fields, draft);
  EXPECT_EQ(json::compact(draft.steps[1].config), R"({"expectStatus":204,"url":"https://shop/health"})");

  // An index past the list applies nothing.
  fields.selected_step = 9;
  fields.step_form.step_url = "other";
  apply_form_before_save(fields, draft);
  EXPECT_EQ(json::compact(draft.steps[1].config), R"({"expectStatus":204,"url":"https://shop/health"})");
}

}  // namespace
}  // namespace orv
