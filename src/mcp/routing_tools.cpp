/*
 * Ranks catalogue cells for a task the caller describes, and answers in pretty-printed JSON. One
 * tool scores the cells and reports how each pick stands in the workspace, changing nothing. The
 * other classifies the task, builds a route plan and, unless told otherwise, installs the plan's
 * picks that are not presets. Both refuse a call without a task before doing any work, and both
 * are reached through the table of rows at the end.
 */
#include <cmath>

#include "catalog/ranking.hpp"
#include "catalog/route_plan.hpp"
#include "catalog/rule_classification.hpp"
#include "catalog/scoring.hpp"
#include "mcp/selection_tools.hpp"
#include "mcp/server.hpp"
#include "mcp/tool_frame.hpp"
#include "sidecar/classify.hpp"
#include "store/selection.hpp"

namespace orv {

namespace {

constexpr const char* kRecommendGuidance =
    "Install each inactive pick whose reasons match the task, then load it with run_skill. Preset cells are "
    "already active and never need installing.";
// The bytes E2 80 94 are an em dash in UTF-8. A hex escape takes in every hex digit that follows
// it, so the space after it must stay: a letter from a to f put there would become part of the
// escape.
constexpr const char* kRouteGuidance =
    "Install every primary pick that is not active, then load it with run_skill for this task; installing is how "
    "a cell becomes usable here. The preset cells are already active \xE2\x80\x94 they apply as standing doctrine "
    "and are never part of the install step. The adjacent pool carries real but weaker evidence: use it only when "
    "the primary reasons do not fit the task, and say which evidence made you pick it.";
constexpr const char* kOvixReady = "Ovix classified the task; the catalogue was scored against that classification.";

// The member pointer lets one helper serve several text fields. A null cell, from an id the
// catalogue does not hold, gives JSON null instead of a dereference.
json::Value text_or_null(const Cell* cell, const Text Cell::*member) {
  return cell ? json::Value(std::string_view(cell->*member)) : json::Value(nullptr);
}

// JSON has no way to write infinity or NaN, so such a score is sent as null.
json::Value score_json(float score) {
  return std::isfinite(score) ? json::Value(score_number(score)) : json::Value(nullptr);
}

ToolOutcome recommend_skills(const CellCatalogue& cat, const json::Value& args, const Workspace& w) {
  const auto task = string_arg(args, "task");
  if (!task) return tool_error("task is required");
  const Recommendation rec = recommend_cells(cat, *task, count_arg(args, "limit", 8, 64));
  json::Value picks = json::Value::array();
  for (const auto& p : rec.picks) {
    // A pick brings its own id, name, reasons and score; family, status and tagline need this
    // lookup and turn null when it finds nothing. "installed" looks at the workspace's installed
    // list alone, while "active" also takes the presets into account.
    const Cell* cell = find_cell(cat, p.id);
    picks.push_back({{"active", is_selected_cell(cat.presets, w, p.id)},
                     {"family", text_or_null(cell, &Cell::category)},
                     {"id", p.id},
                     {"installed", is_installed(w.installed, p.id)},
                     {"muted", std::find(w.mutedPresets.begin(), w.mutedPresets.end(), p.id) != w.mutedPresets.end()},
                     {"name", p.name},
                     {"preset", is_preset(cat, p.id)},
                     {"reasons", p.reasons},
                     {"score", score_json(p.score)},
                     {"status", text_or_null(cell, &Cell::status)},
                     {"tagline", text_or_null(cell, &Cell::tagline)}});
  }
  return tool_ok(to_pretty_json({{"considered", rec.considered},
                                 {"guidance", kRecommendGuidance},
                                 {"identity", rec.identity},
                                 {"matched", rec.matched},
                                 {"recommendations", std::move(picks)}}));
}

json::Value classification_json(const TaskClassification& c) {
  return {{"complexity", c.complexity},
          {"modelTier", c.modelTier},
          {"needsTools", c.needsTools},
          {"securitySensitive", c.securitySensitive},
          {"taskFamily", c.taskFamily}};
}

// A classifier that cannot be reached does not fail the call: the rules' classification then
// stands in and the answer says so. The workspace is changed in place through install_cell, with
// `now` passed along for each install.
ToolOutcome route_task(McpServer& server, const json::Value& args, Workspace& w, std::int64_t now) {
  const CellCatalogue& cat = server.catalogue;
  const auto task = string_arg(args, "task");
  if (!task) return tool_error("task is required");
  const std::uint64_t limit = count_arg(args, "limit", 8, 64);
  const std::uint64_t adjacent = count_arg(args, "adjacentLimit", 32, 200);
  const bool install = flag_arg(args, "install", true);

  // Worked out even when the sidecar answers, because the merge takes both classifications.
  const TaskClassification rules = classify_by_rules(*task);
  auto sidecar = classify_with_ovix(server.sidecar, *task);
  const bool fallback = !sidecar;
  const TaskClassification used = fallback ? rules : merge_classification(*sidecar, rules);
  const std::string reason =
      fallback ? "Ovix was unavailable, so the plan uses deterministic rules. " + sidecar.error() : kOvixReady;

  // Built before the install loop, so the plan is drawn from the workspace as it was when the call
  // came in.
  json::Value plan = build_route_plan(cat, *task, w, limit, adjacent);
  json::Value installed = json::Value::array();
  if (install) {
    for (const auto& pick : plan["skills"]) {
      // An entry without a string id is passed over, so the get below cannot meet another type.
      if (!pick.is_object() || !pick.contains("id") || !pick["id"].is_string()) continue;
      const std::string id = pick["id"].get<std::string>();
      if (is_preset(cat, id)) continue;
      // Lists just the ids for which install_cell reports true, not every pick of the plan.
      if (install_cell(w, id, now)) installed.push_back(id);
    }
  }
  plan["fallback"] = fallback;
  plan["guidance"] = kRouteGuidance;
  plan["installed"] = std::move(installed);
  plan["modelTier"] = used.modelTier;
  plan["needsTools"] = used.needsTools;
  // On fallback, "signals" is null although the top-level modelTier, needsTools and
  // securitySensitive are still filled, from the rules. When the sidecar answered, the reason here
  // is empty and the ready sentence stands only in the top-level "reason".
  plan["ovix"] = {{"available", !fallback},
                  {"endpoint", server.sidecar.baseUrl},
                  {"reason", fallback ? reason : ""},
                  {"signals", fallback ? json::Value(nullptr) : classification_json(used)},
                  {"status", fallback ? "unavailable" : "ready"}};
  plan["presets"] = cat.presets;
  plan["reason"] = reason;
  plan["securitySensitive"] = used.securitySensitive;
  return tool_ok(to_pretty_json(plan));
}

}  // namespace

namespace {

// The lambdas unpack the call for each function: recommending needs just the catalogue and
// workspace, routing also the server's sidecar settings and the time.
constexpr ToolRow kRoutingTools[] = {
    {"recommend_skills",
     [](const ToolCall& c) -> ToolOutcome { return recommend_skills(c.server.catalogue, c.args, c.workspace); }},
    {"route_task", [](const ToolCall& c) -> ToolOutcome { return route_task(c.server, c.args, c.workspace, c.now); }},
};

}  // namespace

// The span points at an array with static storage, so callers may keep it.
std::span<const ToolRow> routing_tools() { return kRoutingTools; }

}  // namespace orv
