// The builder card: the draft's name and trigger, its steps with their order buttons, the
// add-step row and the form of the selected step.
#include <array>

#include <fmt/format.h>

#include "core/find_by_id.hpp"
#include "screens/pipelines/pipeline_parts.hpp"
#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

// The id is the same for every label, so a caller that draws several must open an IdScope around
// each, as the step rows of pipeline_builder do.
Response clickable_text(Ui& ui, std::string_view text, FontId font, Rgba color) {
  const TextLayout l = ui.painter().layout_text(text, font);
  const Response r = ui.allocate(l.size, Sense::Click, ui.make_id("row-label"));
  ui.painter().text(r.rect.min(), Align2::left_top(), text, font, color);
  return r;
}

// One combo over fixed texts, storing the chosen one in `value`.
void text_choice(Ui& ui, std::string_view id, std::string& value, std::span<const char* const> choices, float width) {
  // The stored value doubles as the closed combo's text, so a value that is not among the choices
  // still shows and stays until another is picked.
  ui.combo(id, value, width, [&](Ui& list) {
    for (const char* choice : choices) {
      if (list.selectable(value == choice, choice).clicked) value = choice;
    }
  });
}

void kicker(Ui& ui, std::string_view text, const ThemeState& theme) { kicker_label(ui, text, theme.palette.faint()); }

// The form stores a skill's id but shows its name. An id that the catalog does not list is shown
// as it is, so a draft that names such a skill keeps it. With nothing chosen, the preview is a
// fixed text that is not written to the form.
void skill_form(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  kicker(ui, "skill", theme);
  const auto& skills = state.control.catalog.skills;
  std::string& chosen = state.pipelines.step_form.step_skill;
  const Skill* named = find_by_id(skills, chosen);
  std::string preview = named ? named->name : chosen.empty() ? std::string("security-review") : chosen;
  ui.combo("step-skill", preview, 0, [&](Ui& list) {
    int index = 0;
    for (const Skill& s : skills) {
      // Scoping by position keeps two entries with the same name and family apart.
      IdScope id(index++);
      if (list.selectable(s.id == chosen, fmt::format("{} \u00b7 {}", s.name, s.family)).clicked) chosen = s.id;
    }
  });
}

// Draws the fields that belong to `kind`, and a plain sentence for a kind it does not know. The
// fields edit the strings of the shared step_form, not the step itself: they reach the draft
// through apply_selected_form, from the "Apply step" button or just before a save.
void step_form(AppState& state, Ui& ui, const std::string& kind) {
  const ThemeState& theme = state.theme_state;
  const Palette& pal = theme.palette;
  if (kind == "skill") {
    skill_form(state, ui);
  } else if (kind == "review") {
    kicker(ui, "checklist (one per line)", theme);
    TextEditOptions o = text_field("step-checklist", "");
    // Room for three lines of 13 points plus the padding above and below.
    o.height = 3 * 13.0f + 2 * kButtonPaddingY;
    ui.text_edit_multiline(state.pipelines.step_form.step_checklist, o);
  } else if (kind == "context") {
    ui.label_wrapped("Snapshots the contract the run starts from.", FontId::prop(11.5f), pal.dim());
  } else if (kind == "browser") {
    kicker(ui, "url", theme);
    ui.text_edit(state.pipelines.step_form.step_url, text_field("step-url", "{{deployment}}"));
    ui.horizontal([&](Ui& row) {
      kicker(row, "expected status", theme);
      row.text_edit(state.pipelines.step_form.step_expect_status, text_field("step-expect-status", "", 70));
      kicker(row, "contains", theme);
      row.text_edit(state.pipelines.step_form.step_contains, text_field("step-contains", "optional text"));
    });
  } else if (kind == "deliver") {
    ui.horizontal([&](Ui& row) {
      kicker(row, "target", theme);
      row.text_edit(state.pipelines.step_form.step_target, text_field("step-target", "", 180));
      kicker(row, "webhook (optional)", theme);
      row.text_edit(state.pipelines.step_form.step_webhook, text_field("step-webhook", "https://\u2026"));
    });
    ui.label_wrapped(
        "Without a webhook the delivery is recorded with the approving decision; the Worker never pretends to "
        "deploy code.",
        FontId::prop(11), pal.faint());
  } else if (kind == "validate") {
    kicker(ui, "checks (comma separated)", theme);
    ui.text_edit(state.pipelines.step_form.step_checks,
                 text_field("step-checks", "contract.frontend, rules, integrations.connected"));
    // These names are a hint only; what is typed above is kept as text and not checked against
    // them here.
    ui.label_wrapped(
        "contract.frontend \u00b7 contract.database \u00b7 contract.accounts \u00b7 contract.billing \u00b7 "
        "contract.deployment \u00b7 rules \u00b7 decisions \u00b7 openQuestions \u00b7 integrations.connected",
        FontId::mono(8.5f), pal.faint());
  } else if (kind == "approval") {
    static constexpr std::array<const char*, 3> kRisks{"low", "medium", "high"};
    ui.horizontal([&](Ui& row) {
      kicker(row, "target", theme);
      row.text_edit(state.pipelines.step_form.step_target, text_field("step-target", "", 160));
      kicker(row, "risk", theme);
      text_choice(row, "step-risk", state.pipelines.step_form.step_risk, kRisks, 120);
    });
    kicker(ui, "action shown to the approver", theme);
    ui.text_edit(state.pipelines.step_form.step_action, text_field("step-action", "Deploy {{name}} to production"));
  } else {
    ui.label_wrapped("No editable configuration for this step.", FontId::prop(11.5f), pal.faint());
  }
}

// Offers the catalog's step kinds when there are any. Without a catalog there is nothing to pick
// from, so the built-in label of the current kind is shown instead, if it has one. The button only
// raises a flag; builder_act appends the step.
void add_step_row(AppState& state, Ui& ui, BuilderRequests& requests) {
  const ThemeState& theme = state.theme_state;
  const auto& kinds = state.control.catalog.stepKinds;
  ui.horizontal([&](Ui& row) {
    if (!kinds.empty()) {
      // Shown when the current kind matches no catalog entry; the kind itself is left as it is.
      std::string preview = "Validate";
      for (const StepKind& k : kinds) {
        if (k.key == state.pipelines.new_step_kind) {
          preview = k.name;
          break;
        }
      }
      row.combo("new-step-kind", preview, 200, [&](Ui& list) {
        int index = 0;
        for (const StepKind& k : kinds) {
          IdScope id(index++);
          if (list.selectable(k.key == state.pipelines.new_step_kind, k.name).clicked)
            state.pipelines.new_step_kind = k.key;
        }
      });
    } else if (auto label = builtin_step_label(state.pipelines.new_step_kind)) {
      row.label_nowrap(*label, FontId::prop(12), theme.palette.text());
    }
    if (action_button(row, theme, "Add step", false).clicked) requests.add_step = true;
  });
}

}  // namespace

// Draws the whole card and notes clicks in `requests` instead of acting on them. Adding, removing
// or moving a step here would shift the list under the loop and under the `step` reference below,
// so builder_act does that from the recorded indices. Text fields are different: the pipeline's
// name and trigger and the selected step's name are written straight into the arguments.
void pipeline_builder(AppState& state, Ui& ui, std::string& name, std::string& trigger, std::vector<Step>& steps,
                      BuilderRequests& requests) {
  const ThemeState& theme = state.theme_state;
  const Palette& pal = theme.palette;
  static constexpr std::array<const char*, 2> kTriggers{"manual", "schedule"};

  ui.horizontal([&](Ui& row) {
    kicker(row, "name", theme);
    row.text_edit(name, text_field("pipeline-name", "Release", 220));
    kicker(row, "trigger", theme);
    text_choice(row, "pipeline-trigger", trigger, kTriggers, 130);
    // Laid out from the right edge, so the button drawn first, "Save pipeline", stands outermost
    // and "Cancel" to its left.
    row.right_to_left([&](Ui& right) {
      if (action_button(right, theme, "Save pipeline", true).clicked) requests.save_pipeline = true;
      if (action_button(right, theme, "Cancel", false).clicked) requests.cancel_draft = true;
    });
  });
  pipeline_error_line(ui, state.pipelines, PipelineErrorAt::Builder);
  ui.space(8);
  section_divider(ui, theme);
  ui.space(8);

  if (steps.empty()) {
    ui.label_wrapped("No step yet. A pipeline needs at least one.", FontId::prop(12), pal.dim());
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Every row repeats the same label id and button texts, so the row index has to be part of
    // their ids.
    IdScope id(static_cast<int>(i));
    // An empty selection compares unequal to every index, so no row is highlighted then.
    const bool selected = state.pipelines.selected_step == i;
    ui.horizontal([&](Ui& row) {
      // Indices count from 0 and shown positions from 1: the step at index 0 is passed as 1.
      const std::string text = fmt::format("{}  {}  \u00b7  {}", step_position(i + 1), steps[i].name, steps[i].kind);
      if (clickable_text(row, text, FontId::mono(10.5f), selected ? pal.accent() : pal.text()).clicked) {
        requests.select_step = i;
      }
      // Drawn from the right, the buttons read "↑ ↓ ×" on screen.
      row.right_to_left([&](Ui& right) {
        if (action_button(right, theme, "\u00d7", false).clicked) requests.remove_step = i;
        // The arrows are drawn on every row, but a click that leads out of the list is dropped.
        // With three steps, "↓" at index 2 asks for nothing, since 2 + 1 is not below 3.
        if (action_button(right, theme, "\u2193", false).clicked && i + 1 < steps.size()) requests.move_step_down = i;
        if (action_button(right, theme, "\u2191", false).clicked && i > 0) requests.move_step_up = i;
      });
    });
    ui.space(2);
  }
  ui.space(7);
  add_step_row(state, ui, requests);

  // The form needs a step to edit. The selection may be empty, or may point past the end: index 2
  // is out of range once only two steps are left. Either way the card ends with the add-step row.
  if (!state.pipelines.selected_step || *state.pipelines.selected_step >= steps.size()) return;
  const std::size_t sel = *state.pipelines.selected_step;
  Step& step = steps[sel];
  ui.space(10);
  section_divider(ui, theme);
  ui.space(8);
  kicker(ui, fmt::format("step {} \u00b7 {}", step_position(sel + 1), step.kind), theme);
  ui.space(3);
  // The name goes into the draft as it is typed, whereas the fields of step_form below wait until
  // the form is applied.
  ui.text_edit(step.name, text_field("step-name", "Step name"));
  ui.space(6);
  step_form(state, ui, step.kind);
  ui.space(6);
  // Applied at once rather than requested, which is possible because it changes the contents of
  // one step and not the length or order of the list.
  if (action_button(ui, theme, "Apply step", false).clicked) apply_selected_form(state.pipelines, step);
}

}  // namespace orv
