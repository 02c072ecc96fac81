/*
 * Fills the two placeholders of a fixed guide text with bullet lines built from the preset cells
 * and the doctrine.
 */
#include "mcp/instructions.hpp"

#include <string_view>

#include "catalog/manifest.hpp"

namespace orv {

extern const std::string_view kServerInstructions;

namespace {

// Replaces the first occurrence only; a text without the placeholder stays as it is.
void replace(std::string& text, std::string_view placeholder, const std::string& with) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), with);
}

}  // namespace

std::string server_instructions(const CellCatalogue& catalogue) {
  std::string presets, doctrine;
  for (const auto& id : catalogue.presets) {
    const Cell* cell = find_cell(catalogue, id);
    // A preset id without a cell gets no line.
    if (!cell) continue;
    // The newline goes before each line but the first, so the list ends without one.
    if (!presets.empty()) presets += '\n';
    presets += "- " + cell->name + " \xE2\x80\x94 " + cell->tagline;
  }
  for (const auto& line : kDoctrineLines) {
    if (!doctrine.empty()) doctrine += '\n';
    doctrine += "- " + std::string(line);
  }
  std::string text(kServerInstructions);
  replace(text, "{{PRESETS}}", presets);
  replace(text, "{{DOCTRINE}}", doctrine);
  return text;
}

}  // namespace orv
