/*
 * Posts a task as JSON to the classifier service, turns the reply into a classification, and can
 * blend that with one made by rules. The reply's body goes to read_answer, which looks for the
 * answer object and picks the strict or the lenient reader by its keys. Transport, JSON and shape
 * problems all come back as failed results. Merging is a separate step over two finished
 * classifications, and nothing is kept between calls.
 */
#include "sidecar/classify.hpp"

#include <chrono>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/text.hpp"
#include "core/json_cursor.hpp"
#include "core/json_write.hpp"
#include "core/unicode.hpp"
#include "platform/http.hpp"

namespace orv {

namespace {

constexpr std::string_view kNoAnswers = "Ovix returned no answers object";

// The strict form: known members must have their type; absent ones stay empty or false.
std::optional<TaskClassification> read_strict(const json::Value& obj) {
  TaskClassification c;
  auto text = [&](const char* key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  auto flag = [&](const char* key, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  // One member of the wrong type, null included, rejects the whole answer; there is no second try
  // with the lenient reader.
  if (text("taskFamily", c.taskFamily) && text("complexity", c.complexity) && text("modelTier", c.modelTier) &&
      flag("needsTools", c.needsTools) && flag("securitySensitive", c.securitySensitive)) {
    return c;
  }
  return std::nullopt;
}

// Folds spellings together before matching: "Needs Tools" and "needs-tools" both become
// "needs_tools".
std::string lenient_key(std::string_view key) {
  std::string k = unicode::to_lower(key);
  for (char& ch : k) {
    if (ch == '-' || ch == ' ') ch = '_';
  }
  return k;
}

// Takes a string as it is, or the "label" string of an object. Other shapes give empty text
// instead of an error, so one odd value does not reject the answer.
std::string lenient_text(const json::Value& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object()) {
    auto label = v.find("label");
    if (label != v.end() && label->is_string()) return label->get<std::string>();
  }
  return {};
}

// The lenient form: keys in byte order, the last one that names a field wins.
std::optional<TaskClassification> read_lenient(const json::Value& obj) {
  TaskClassification c;
  bool any = false;
  // With both "model_tier" and "tier" present, "tier" comes later and wins, even when its text is
  // empty.
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string key = lenient_key(it.key());
    const std::string value = lenient_text(it.value());
    const bool yes = eq_ignore_ascii_case(value, "yes") || eq_ignore_ascii_case(value, "true");
    if (key == "taskfamily" || key == "task_family") {
      c.taskFamily = value;
    } else if (key == "complexity") {
      c.complexity = value;
    } else if (key == "tier" || key == "model_tier") {
      c.modelTier = value;
    } else if (key == "needs_tools") {
      c.needsTools = yes;
    } else if (key == "security" || key == "security_sensitive") {
      c.securitySensitive = yes;
    } else {
      continue;
    }
    // Reached only for a recognised key, whatever its value; an object without one counts as no
    // answer.
    any = true;
  }
  if (!any) return std::nullopt;
  return c;
}

Result<TaskClassification> read_answer(std::string_view body) {
  auto parsed = json::parse_value(body);
  if (!parsed) return fail(fmt::format("Ovix returned invalid JSON: {}", parsed.error()));
  const json::Value doc = std::move(*parsed);

  if (!doc.is_object() || doc.empty()) return fail(std::string(kNoAnswers));
  const json::Value* answer = nullptr;
  // The first key present settles the choice, even if its value is unusable: "answers": null
  // beside a filled "result" still fails below.
  for (const char* key : {"answers", "answer", "result"}) {
    if (auto it = doc.find(key); it != doc.end()) {
      answer = &*it;
      break;
    }
  }
  if (!answer || !answer->is_object() || answer->empty()) return fail(std::string(kNoAnswers));
  // The exact key "taskFamily" marks the strict form; its value is not looked at here.
  auto c = answer->contains("taskFamily") ? read_strict(*answer) : read_lenient(*answer);
  if (!c) return fail(std::string(kNoAnswers));
  return std::move(*c);
}

}  // namespace

Result<TaskClassification> classify_with_ovix(const OvixSettings& settings, std::string_view task) {
  const std::string address = settings.baseUrl + "/v1/systemone";

  json::Value body = json::Value::object();
  body["prompt"] = std::string(task);
  body["task"] = std::string(task);

  http::Request request;
  request.method = "POST";
  request.url = address;
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = json::compact(body);

  http::Options options;
  options.connect_timeout = std::chrono::seconds(30);
  options.total_timeout = settings.answer_timeout;
  options.max_redirects = 5;
  options.fail_on_error_status = true;

  auto answer = http::send(request, options);
  if (!answer) return fail(fmt::format("Ovix request failed: {}: {}", address, answer.error()));
  return read_answer(answer->body);
}

TaskClassification merge_classification(const TaskClassification& sidecar, const TaskClassification& rules) {
  TaskClassification out;
  // Empty text is how the readers leave an absent field, so a reply without a complexity takes the
  // one from the rules.
  out.taskFamily = sidecar.taskFamily.empty() ? rules.taskFamily : sidecar.taskFamily;
  out.complexity = sidecar.complexity.empty() ? rules.complexity : sidecar.complexity;
  out.modelTier = rules.modelTier == "frontier" ? rules.modelTier : sidecar.modelTier;
  // Either side can raise a flag and neither can clear it: a false from the service leaves a true
  // from the rules standing.
  out.needsTools = sidecar.needsTools || rules.needsTools;
  out.securitySensitive = sidecar.securitySensitive || rules.securitySensitive;
  return out;
}

}  // namespace orv
