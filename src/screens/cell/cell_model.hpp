#pragma once
// A cell's standing in the workspace as its detail page shows it, and the one action the page
// offers for that standing.
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/catalogue.hpp"
#include "store/records.hpp"

namespace orv::screens {

struct CellFlags {
  bool installed = false;
  bool preset = false;
  bool muted = false;
  bool active = false;
  friend bool operator==(const CellFlags&, const CellFlags&) = default;
};

CellFlags cell_flags(const CellCatalogue& catalogue, const Workspace& workspace, std::string_view id);

// A preset only ever gets the mute switch (installed or not); an ordinary cell only install or
// remove, whatever stands in mutedPresets.
enum class CellAction : std::uint8_t { Install, Remove, Mute, Unmute };

CellAction cell_action(const CellFlags& flags);
std::string_view cell_action_label(CellAction action);
bool cell_action_is_primary(CellAction action);

// Applies the action to the workspace. Unmute takes out every copy of the id. The id is taken
// by value: a caller may hold it inside the very lists this changes.
void perform_cell_action(Workspace& workspace, CellAction action, std::string id, std::int64_t now);

// The label of the first family whose key is the category, else the category itself.
std::string family_label(const CellCatalogue& catalogue, std::string_view category);

}  // namespace orv::screens
