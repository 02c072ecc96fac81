/*
 * Answers the tools that browse the cell catalogue: search, categories, packs, one cell's detail,
 * presets and the manifest. The rows of kCatalogueTools pass the server's catalogue and the call's
 * workspace to helpers that build JSON, which then goes out as pretty text; the manifest comes as
 * text already. The catalogue supplies the fixed facts, the workspace the state shown beside them:
 * active, installed and muted. The helpers here take both as const.
 */
#include <algorithm>

#include "catalog/manifest.hpp"
#include "catalog/ranking.hpp"
#include "core/time_format.hpp"
#include "mcp/selection_tools.hpp"
#include "mcp/server.hpp"
#include "mcp/tool_frame.hpp"
#include "store/selection.hpp"

namespace orv {

namespace {

json::Value doctrine_lines_json() {
  json::Value out = json::Value::array();
  for (const auto& line : kDoctrineLines) out.push_back(std::string(line));
  return out;
}

json::Value cell_detail_json(const CellCatalogue& cat, const Cell& cell, const Workspace& w) {
  // Only a preset carries the doctrine lines; another cell gets an empty array, so the key is
  // there either way.
  const bool preset = is_preset(cat, cell.id);
  // The time goes out twice: updated is the text for people, with an em dash for zero or less, and
  // updatedAt the raw milliseconds.
  return {{"active", is_selected_cell(cat.presets, w, cell.id)},
          {"capabilities", cell.capabilities},
          {"description", cell.description},
          {"doctrine", preset ? doctrine_lines_json() : json::Value::array()},
          {"example", cell.example},
          {"family", cell.category},
          {"id", cell.id},
          {"installed", is_installed(w.installed, cell.id)},
          {"model", cell.model},
          {"muted", is_muted(w, cell.id)},
          {"name", cell.name},
          {"preset", preset},
          {"status", cell.status},
          {"tagline", cell.tagline},
          {"tags", cell.tags},
          {"updated", format_timestamp(cell.updatedAt)},
          {"updatedAt", cell.updatedAt}};
}

json::Value preset_entries_json(const CellCatalogue& cat, const Workspace& w) {
  json::Value out = json::Value::array();
  for (const auto& id : cat.presets) {
    const Cell* cell = find_cell(cat, id);
    // A preset id with no cell in the catalogue is left out, so the list can be shorter than
    // cat.presets.
    if (!cell) continue;
    out.push_back({{"active", is_selected_cell(cat.presets, w, id)},
                   {"doctrine", doctrine_lines_json()},
                   {"id", cell->id},
                   {"muted", is_muted(w, id)},
                   {"name", cell->name},
                   {"tagline", cell->tagline}});
  }
  return out;
}

json::Value family_summaries_json(const CellCatalogue& cat) {
  json::Value out = json::Value::array();
  // A family without cells is still listed, with count 0; a cell whose category matches no family
  // key is counted nowhere.
  for (const auto& f : cat.families) {
    const auto count = std::count_if(cat.cells.begin(), cat.cells.end(),
                                     [&](const Cell& c) { return c.category == f.key; });
    out.push_back({{"blurb", f.blurb}, {"count", count}, {"key", f.key}, {"label", f.label}});
  }
  return out;
}

json::Value pack_summaries_json(const std::vector<Pack>& packs, const CellCatalogue& cat, const Workspace& w) {
  json::Value out = json::Value::array();
  for (const auto& p : packs) {
    std::uint64_t active = 0, installed = 0;
    for (const auto& id : p.skillIds) {
      const bool inst = is_installed(w.installed, id);
      installed += inst;
      // An installed cell is active even when muted; one not installed is active only as a preset
      // that is not muted. A pack of one installed cell, one unmuted preset, one muted preset and
      // one plain cell, the last three not installed, gives installed 1 and active 2.
      active += inst || (is_preset(cat, id) && !is_muted(w, id));
    }
    // cells counts the ids the pack names, without checking that the catalogue has them.
    out.push_back({{"active", active},
                   {"cells", p.skillIds.size()},
                   {"description", p.description},
                   {"id", p.id},
                   {"installed", installed},
                   {"name", p.name}});
  }
  return out;
}

// Shared by search_skills and list_skills_by_category, so paging and activeOnly are read the same
// way in both.
json::Value search_page(const CellCatalogue& cat, const json::Value& args, const Workspace& w,
                        const std::string& query, const std::optional<std::string>& category) {
  return search_cells(cat, query, category, flag_arg(args, "activeOnly", false) , w,
                      count_arg(args, "limit", 20, 100), count_arg(args, "offset", 0, 100000));
}

}  // namespace

std::vector<Pack> all_packs(const std::vector<Pack>& catalogue_packs, const std::vector<Pack>& custom) {
  // Catalogue packs come first, then the workspace's own; packs with equal ids are both kept.
  std::vector<Pack> out = catalogue_packs;
  out.insert(out.end(), custom.begin(), custom.end());
  return out;
}

namespace {

constexpr ToolRow kCatalogueTools[] = {
    {"search_skills",
     [](const ToolCall& c) -> ToolOutcome {
       // Neither argument is required: a missing query goes on as empty text, a missing category
       // as no value.
       return tool_ok(to_pretty_json(search_page(c.server.catalogue, c.args, c.workspace,
                                                 string_arg(c.args, "query").value_or(""),
                                                 string_arg(c.args, "category"))));
     }},
    {"list_skills_by_category",
     [](const ToolCall& c) -> ToolOutcome {
       const auto category = string_arg(c.args, "category");
       // Here the category is required, and no query argument is read.
       if (!category) return tool_error("category is required");
       return tool_ok(to_pretty_json(search_page(c.server.catalogue, c.args, c.workspace, "", category)));
     }},
    {"list_categories",
     [](const ToolCall& c) -> ToolOutcome { return tool_ok(to_pretty_json(family_summaries_json(c.server.catalogue))); }},
    {"list_collections",
     [](const ToolCall& c) -> ToolOutcome {
       const CellCatalogue& cat = c.server.catalogue;
       // The joined list is built for each call, so a pack added to the workspace shows in the
       // next answer. The temporary lives until the whole expression is done.
       return tool_ok(to_pretty_json(pack_summaries_json(all_packs(cat.packs, c.workspace.customPacks), cat, c.workspace)));
     }},
    {"get_skill",
     [](const ToolCall& c) -> ToolOutcome {
       const auto id = string_arg(c.args, "skillId");
       if (!id) return tool_error("skillId is required");
       // A null result means an unknown id and must be caught before the cell is dereferenced
       // below.
       const Cell* cell = find_cell(c.server.catalogue, *id);
       if (!cell) return tool_error("No cell with id " + *id);
       return tool_ok(to_pretty_json(cell_detail_json(c.server.catalogue, *cell, c.workspace)));
     }},
    {"presets",
     [](const ToolCall& c) -> ToolOutcome {
       return tool_ok(to_pretty_json(
           {{"doctrine", doctrine_lines_json()}, {"presets", preset_entries_json(c.server.catalogue, c.workspace)}}));
     }},
    {"workspace_manifest",
     [](const ToolCall& c) -> ToolOutcome { return tool_ok(build_workspace_manifest(c.server.catalogue, c.workspace)); }},
};

}  // namespace

// The span points at a table that lives as long as the program, so callers may keep it.
std::span<const ToolRow> catalogue_tools() { return kCatalogueTools; }

}  // namespace orv
