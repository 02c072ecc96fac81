/*
 * Builds pipeline steps and translates their JSON config to and from the flat texts of the step
 * form. `new_step` and `release_template` write starting configs with the same keys that
 * `load_step_form` reads. Editing a step is a round trip: `load_step_form` fills the form, the
 * user changes the texts, and `apply_step_form` writes back the keys of the step's kind. A key
 * added to one direction therefore needs its counterpart in the other. Reading is tolerant, so a
 * missing or wrongly typed member falls back to a default instead of failing.
 */
#include "screens/pipelines/step_model.hpp"

#include <array>
#include <charconv>

#include "core/unicode.hpp"

namespace orv {

namespace {

constexpr std::array<BuiltinStepKind, 7> kBuiltinKinds{{
    {"context", "Load contract"},
    {"validate", "Validate"},
    {"skill", "Run skill"},
    {"browser", "Browser check"},
    {"review", "Review"},
    {"approval", "Approval gate"},
    {"deliver", "Deliver"},
}};

std::string trimmed(std::string_view s) { return std::string(unicode::trim(s)); }

json::Value text_array(const std::vector<std::string>& items) {
  json::Value out = json::Value::array();
  for (const auto& s : items) out.push_back(s);
  return out;
}

// The string elements of an array member, other elements skipped.
std::vector<std::string> strings_of(const json::Value& config, const char* key) {
  std::vector<std::string> out;
  auto it = config.find(key);
  if (it == config.end() || !it->is_array()) return out;
  for (const auto& v : *it) {
    if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

// A missing member and one of another type both read as an empty string, so the form cannot tell
// them apart.
std::string string_of(const json::Value& config, const char* key) {
  auto it = config.find(key);
  return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

// Pieces between separators, each trimmed, blank ones left out.
std::vector<std::string> pieces(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // For "a,,b" the pieces start at 0, 2 and 3. The empty middle one is dropped, and after "b" the
  // start becomes 5, past the size of 4, which ends the loop. A start equal to the size is still a
  // valid `substr` position and yields an empty piece.
  while (start <= text.size()) {
    std::size_t end = text.find(sep, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (sep == '\n' && !piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (std::string p = trimmed(piece); !p.empty()) out.push_back(std::move(p));
    start = end + 1;
  }
  return out;
}

// For optional keys: a blank text removes the key instead of storing "". `string_of` reads an
// absent key as empty, so the form looks the same after reloading.
void set_or_erase(json::Value& config, const char* key, std::string value) {
  if (value.empty()) config.erase(key);
  else config[key] = std::move(value);
}

}  // namespace

std::span<const BuiltinStepKind> builtin_step_kinds() { return kBuiltinKinds; }

// The returned view points into the constant table, so it stays valid after the call.
std::optional<std::string_view> builtin_step_label(std::string_view key) {
  for (const auto& k : kBuiltinKinds) {
    if (k.key == key) return k.label;
  }
  return std::nullopt;
}

bool is_builtin_step_kind(std::string_view key) { return builtin_step_label(key).has_value(); }

Step new_step(std::string_view kind, const std::vector<StepKind>& hosted_kinds, std::size_t existing_steps,
              std::int64_t now_ms) {
  Step step;
  step.kind = std::string(kind);
  // The fallback name, kept when no hosted kind has this key. If several do, the first one wins.
  step.name = step.kind;
  for (const StepKind& k : hosted_kinds) {
    if (k.key == kind) {
      step.name = k.name;
      break;
    }
  }
  // At time 1700 with two steps in the draft the id is "step-1700-2". Two steps added within the
  // same millisecond still differ by the count. A negative time counts as 0.
  step.id = "step-" + std::to_string(now_ms < 0 ? 0 : now_ms) + "-" + std::to_string(existing_steps);
  if (kind == "validate") {
    step.config = {{"checks", {"contract.deployment"}}};
  } else if (kind == "skill") {
    step.config = {{"skill", "security-review"}};
  } else if (kind == "review") {
    step.config = {{"checklist", {"The change matches the contract", "No open regressions"}}};
  } else if (kind == "browser") {
    step.config = {{"url", "{{deployment}}"}, {"expectStatus", 200}};
  } else if (kind == "approval") {
    step.config = {{"target", "production"}, {"action", "Deploy {{name}} to production"}, {"risk", "high"}};
  } else if (kind == "deliver") {
    step.config = {{"target", "production"}};
  } else {
    // "context" and kinds unknown to the window start with an empty object.
    step.config = json::Value::object();
  }
  return step;
}

Pipeline release_template(const WallClock& clock) {
  Pipeline p;
  p.name = "Release";
  p.trigger = "manual";
  p.updated_at = clock();
  const std::int64_t t = clock();
  // The offset separates four ids made from one clock reading: t = 1000 gives "step-1000" to
  // "step-1003". Ids from `new_step` carry a second number after another dash, so a step added
  // later cannot collide with these.
  auto id = [t](int k) { return "step-" + std::to_string(t + k); };
  p.steps = {
      {id(0), "context", "Load the Project Contract", json::Value::object()},
      {id(1), "validate", "Validate the contract",
       {{"checks", {"contract.frontend", "contract.database", "contract.accounts", "contract.deployment"}}}},
      {id(2), "approval", "Approve production",
       {{"target", "production"}, {"action", "Deploy {{name}} to production"}, {"risk", "high"}}},
      {id(3), "deliver", "Deliver to production", {{"target", "production"}}},
  };
  return p;
}

void load_step_form(StepForm& form, const Step& step) {
  // Clears every text first, so nothing from the step shown before leaks into this one. The two
  // defaults set next survive when the config has no usable value.
  form = StepForm{};
  form.step_expect_status = "200";
  form.step_risk = "high";
  const json::Value& c = step.config;
  if (!c.is_object()) return;
  // The separators match those `apply_step_form` splits at. The checks "a" and "b" show as "a, b",
  // and the trimming there removes the added space again.
  form.step_checks = join(strings_of(c, "checks"), ", ");
  form.step_checklist = join(strings_of(c, "checklist"), "\n");
  form.step_url = string_of(c, "url");
  form.step_contains = string_of(c, "contains");
  form.step_skill = string_of(c, "skill");
  form.step_target = string_of(c, "target");
  form.step_action = string_of(c, "action");
  form.step_webhook = string_of(c, "webhook");
  if (auto it = c.find("expectStatus"); it != c.end()) {
    // Unsigned values are handled first because they also count as integers, and one above
    // INT64_MAX would not fit the signed read below. Such a value, like a fraction or a string,
    // leaves "200" in the form.
    if (it->is_number_integer() && it->is_number_unsigned()) {
      const auto u = it->get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) form.step_expect_status = std::to_string(u);
    } else if (it->is_number_integer()) {
      form.step_expect_status = std::to_string(it->get<std::int64_t>());
    }
  }
  if (auto it = c.find("risk"); it != c.end() && it->is_string()) form.step_risk = it->get<std::string>();
}

// " +404 " gives 404, while "", "-1", "20x" and "70000" all give 200. `from_chars` reports digits
// too long for `unsigned` through `ec`, and the last check keeps the cast to 16 bits from
// wrapping.
std::uint16_t read_expect_status(std::string_view text) {
  std::string_view t = unicode::trim(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return 200;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || value > 65535) return 200;
  return static_cast<std::uint16_t>(value);
}

void apply_step_form(const StepForm& f, Step& step) {
  const std::string& kind = step.kind;
  if (!is_builtin_step_kind(kind)) return;
  // Works on a copy of the whole config, which is what preserves the keys the form does not know.
  json::Value config = step.config.is_object() ? step.config : json::Value::object();
  if (kind == "review") {
    config["checklist"] = text_array(pieces(f.step_checklist, '\n'));
  } else if (kind == "browser") {
    config["url"] = trimmed(f.step_url);
    config["expectStatus"] = read_expect_status(f.step_expect_status);
    // Only "contains" and "webhook" are erased when blank. The other texts are stored even if
    // empty, and blank lists become empty arrays.
    set_or_erase(config, "contains", trimmed(f.step_contains));
  } else if (kind == "deliver") {
    config["target"] = trimmed(f.step_target);
    set_or_erase(config, "webhook", trimmed(f.step_webhook));
  } else if (kind == "validate") {
    config["checks"] = text_array(pieces(f.step_checks, ','));
  } else if (kind == "approval") {
    config["target"] = trimmed(f.step_target);
    config["action"] = trimmed(f.step_action);
    config["risk"] = trimmed(f.step_risk);
  } else if (kind == "skill") {
    config["skill"] = trimmed(f.step_skill);
  }
  // A "context" step matches no branch above, so its only possible change is a non-object config
  // becoming {}.
  step.config = std::move(config);
}

}  // namespace orv
