/*
 * Handles the tools that install, uninstall and run a cell and the one that pages through recorded
 * runs. Each handler checks its arguments first, then the catalogue or the workspace, and turns a
 * failed check into a tool error. Installing and uninstalling change the call's workspace through
 * the store's functions; the other two only read it. Running a cell executes nothing: it returns
 * markdown for the calling agent to follow.
 */
#include "mcp/selection_tools.hpp"

#include <algorithm>

#include "catalog/manifest.hpp"
#include "core/unicode.hpp"
#include "mcp/server.hpp"
#include "mcp/tool_frame.hpp"
#include "store/selection.hpp"

namespace orv {

// Sections come in a fixed order, and those for capabilities, example and task are left out when
// empty. The doctrine is added for presets only.
std::string run_skill_text(const std::vector<std::string>& presets, const Cell& cell, std::string_view prompt) {
  std::string out = "# " + cell.name + " \xE2\x80\x94 " + cell.tagline + "\n\n";
  out += cell.description + "\n\n";
  if (!cell.capabilities.empty()) {
    out += "Capabilities: ";
    // The separator goes before every item but the first, so "a" and "b" give "a, b" with nothing
    // trailing.
    for (std::size_t i = 0; i < cell.capabilities.size(); ++i) out += (i ? ", " : "") + cell.capabilities[i];
    out += "\n\n";
  }
  if (!cell.example.empty()) out += "Example: " + cell.example + "\n\n";
  // Trimmed first, so a prompt of nothing but white space gives no Task section.
  const std::string_view task = unicode::trim(prompt);
  if (!task.empty()) out += "Task: " + std::string(task) + "\n\n";
  if (is_preset(presets, cell.id)) {
    out += "## Doctrine\n\n";
    for (const auto& line : kDoctrineLines) out += "- " + std::string(line) + "\n";
    out += "\n";
  }
  out += "No model runs on the server: apply these instructions in your own reasoning. No run row was recorded.\n";
  return out;
}

namespace {

json::Value run_json(const Run& r) {
  return {{"cell", r.skillName},
          {"completion", or_null(r.completion)},
          {"createdAt", r.createdAt},
          {"durationMs", r.durationMs},
          {"id", r.id},
          {"prompt", r.prompt},
          {"skillId", r.skillId},
          {"source", r.source},
          {"status", r.status},
          {"tokens", or_null(r.tokens)}};
}

}  // namespace

namespace {

ToolOutcome install_skill(const ToolCall& c) {
  const auto id = string_arg(c.args, "skillId");
  if (!id) return tool_error("skillId is required");
  if (!find_cell(c.server.catalogue, *id)) return tool_error("No cell with id " + *id);
  // A repeated install is answered as a success and leaves the workspace alone, so an agent may
  // call again without harm.
  if (is_installed(c.workspace.installed, *id)) return tool_ok(*id + " is already selected in this workspace.");
  install_cell(c.workspace, *id, c.now);
  return tool_ok(*id + " installed. It is active in this workspace and may be run.");
}

// The catalogue is consulted for presets only, so an installed id that the catalogue does not hold
// can still be removed.
ToolOutcome uninstall_skill(const ToolCall& c) {
  const auto id = string_arg(c.args, "skillId");
  if (!id) return tool_error("skillId is required");
  if (is_preset(c.server.catalogue, *id)) {
    return tool_error(*id + " is a preset. Mute it in Settings \xE2\x86\x92 Presets instead of uninstalling it.");
  }
  if (uninstall_cell(c.workspace, *id)) return tool_ok(*id + " is no longer installed.");
  return tool_error(*id + " is not installed in this workspace.");
}

ToolOutcome run_skill(const ToolCall& c) {
  const CellCatalogue& cat = c.server.catalogue;
  const auto id = string_arg(c.args, "skillId");
  if (!id) return tool_error("skillId is required");
  // A missing prompt counts as an empty one; only the id is required.
  const std::string prompt = string_arg(c.args, "prompt").value_or("");
  const Cell* cell = find_cell(cat, *id);
  if (!cell) return tool_error("No cell with id " + *id);
  // Comes after the catalogue lookup, so an unknown id is reported as unknown rather than as
  // inactive.
  if (!is_selected_cell(cat.presets, c.workspace, *id)) {
    return tool_error(*id + " is not active in this workspace. Call install_skill first.");
  }
  return tool_ok(run_skill_text(cat.presets, *cell, prompt));
}

// With 45 runs, offset 20 and limit 20, 20 items return and hasMore is true, as 40 < 45. At offset
// 40, 5 return and 45 < 45 is false. An offset past the end gives an empty page with hasMore
// false.
ToolOutcome list_runs(const ToolCall& c) {
  const std::vector<Run>& runs = c.workspace.runs;
  const std::uint64_t limit = count_arg(c.args, "limit", 20, 200);
  const std::uint64_t offset = count_arg(c.args, "offset", 0, 100000);
  json::Value items = json::Value::array();
  for (std::uint64_t k = offset; k < runs.size() && items.size() < limit; ++k) items.push_back(run_json(runs[k]));
  // Counted before `items` is moved into the answer below, since the moved-from value can no
  // longer be relied on for its size.
  const std::uint64_t returned = items.size();
  return tool_ok(to_pretty_json({{"hasMore", offset + returned < runs.size()},
                                 {"items", std::move(items)},
                                 {"offset", offset},
                                 {"returned", returned},
                                 {"total", runs.size()}}));
}

constexpr ToolRow kSelectionTools[] = {
    {"install_skill", install_skill},
    {"uninstall_skill", uninstall_skill},
    {"run_skill", run_skill},
    {"list_runs", list_runs},
};

}  // namespace

std::span<const ToolRow> selection_tools() { return kSelectionTools; }

}  // namespace orv
