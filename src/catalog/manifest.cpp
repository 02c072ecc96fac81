/*
 * Builds the two texts by appending to one string from top to bottom. Both go through the
 * catalogue's preset ids in their stored order, look each one up, and pass over an id that finds
 * no cell. The workspace text then does the same with the installed ids. Both take their doctrine
 * bullets from one helper, so the shared wording cannot drift apart.
 */
#include "catalog/manifest.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "store/selection.hpp"

namespace orv {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

void append_doctrine(std::string& out) {
  for (std::string_view line : kDoctrineLines) fmt::format_to(std::back_inserter(out), "- {}\n", line);
}

}  // namespace

std::string build_workspace_manifest(const CellCatalogue& catalogue, const Workspace& workspace) {
  std::string out = "# Orvelant — workspace manifest\n\n";
  fmt::format_to(std::back_inserter(out), "Workspace: {}\n", workspace.name);
  fmt::format_to(std::back_inserter(out), "Catalogue: {} cells across {} families\n\n", catalogue.cells.size(),
                 catalogue.families.size());
  out +=
      "Active = the unmuted presets below plus the cells installed in this workspace. A catalogue cell that is "
      "not installed is an option, not an active instruction.\n\n";
  out += "## Preset cells (active)\n\n";
  // Names are gathered here during the walk because the muted line comes after the list of active
  // presets.
  std::vector<std::string> muted;
  for (const std::string& id : catalogue.presets) {
    const Cell* cell = find_cell(catalogue, id);
    if (!cell) continue;
    if (is_muted(workspace, id)) {
      muted.push_back(cell->name);
      continue;
    }
    fmt::format_to(std::back_inserter(out), "- **{}** — {}\n", cell->name, cell->tagline);
  }
  if (!muted.empty()) fmt::format_to(std::back_inserter(out), "\nMuted in this workspace: {}.\n", join(muted, ", "));
  out += "\n## Installed cells (active)\n\n";
  bool any = false;
  for (const Install& install : workspace.installed) {
    // A preset that is also installed has been dealt with in the section above, as active or
    // muted, so it is not repeated here.
    if (is_preset(catalogue.presets, install.skillId)) continue;
    const Cell* cell = find_cell(catalogue, install.skillId);
    if (!cell) continue;
    // Set only after both skips: a workspace whose installs are all presets or unknown ids still
    // gets the "None" text.
    any = true;
    fmt::format_to(std::back_inserter(out), "### {}\n{}\n\n{}\n\n", cell->name, cell->tagline, cell->description);
    if (!cell->capabilities.empty()) {
      fmt::format_to(std::back_inserter(out), "Capabilities: {}\n\n", join(cell->capabilities, ", "));
    }
    if (!cell->example.empty()) fmt::format_to(std::back_inserter(out), "Example: {}\n\n", cell->example);
  }
  if (!any) out += "None. Install a cell to select it.\n";
  out += "## Operating doctrine\n\n";
  // This bullet belongs to the workspace text alone and precedes the seven shared ones.
  out +=
      "- Active is not the same as relevant: choose the smallest set of presets and installed cells that helps "
      "this task, and leave the rest unused.\n";
  append_doctrine(out);
  return out;
}

// Here muting changes only the label, and a muted preset keeps its place in the list. An id in
// `muted` that is no preset has no effect.
std::string build_preset_doctrine(const CellCatalogue& catalogue, const std::vector<std::string>& muted) {
  std::string out = "# Orvelant — preset doctrine\n\n";
  out +=
      "Presets are the operating discipline. Every workspace has all of them; muting one is a workspace switch, "
      "not an uninstall.\n\n";
  append_doctrine(out);
  out += "\n## Preset cells\n\n";
  for (const std::string& id : catalogue.presets) {
    const Cell* cell = find_cell(catalogue, id);
    if (!cell) continue;
    fmt::format_to(std::back_inserter(out), "### {} ({})\n{}\n\n", cell->name, contains(muted, id) ? "muted" : "active",
                   cell->tagline);
  }
  return out;
}

}  // namespace orv
