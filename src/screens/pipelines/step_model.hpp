#pragma once
// Pipeline steps as the window knows them: the built-in kinds, the defaults of a new step, the
// Release template, and the two conversions between a step's config and the step form. These are
// the only places where the window reads or writes a step's config.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/records.hpp"
#include "screen_state/pipeline_fields.hpp"

namespace orv {

struct BuiltinStepKind {
  std::string_view key;
  std::string_view label;
};

// context, validate, skill, browser, review, approval, deliver, in that order.
std::span<const BuiltinStepKind> builtin_step_kinds();
// The label of a built-in key (compared exactly), or none.
std::optional<std::string_view> builtin_step_label(std::string_view key);
bool is_builtin_step_kind(std::string_view key);

// Wall clock in Unix milliseconds (0 before 1970); tests pass their own.
using WallClock = std::function<std::int64_t()>;

// A step of `kind` for a draft that already holds `existing_steps`; named after the hosted kind of
// that key, else after the key itself. `now_ms` makes the id unique together with the count.
Step new_step(std::string_view kind, const std::vector<StepKind>& hosted_kinds, std::size_t existing_steps,
              std::int64_t now_ms);

// The draft "New pipeline" opens: empty id, "Release", "manual", four steps. The clock is read
// once for `updated_at` and once more for the step ids.
Pipeline release_template(const WallClock& clock);

// All ten texts from the step's config; a config that is not an object gives every text its
// absent value.
void load_step_form(StepForm& form, const Step& step);

// Writes the form's keys of the step's kind onto the step's config. Keys the form does not edit
// stay as they are, so whatever the hosted workspace configured survives; a config that is not an
// object starts as {}. A kind the window does not know keeps its config untouched.
void apply_step_form(const StepForm& form, Step& step);

// "200" and the like: an optional "+", digits only, 0..65535; anything else gives 200.
std::uint16_t read_expect_status(std::string_view text);

}  // namespace orv
