#pragma once
// The two markdown texts that tell an agent what is active in a workspace and how to work. Built
// fresh on every request; nothing is stored.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "store/records.hpp"

namespace orv {

// The mission doctrine, in order; repeated word for word wherever the doctrine is shown.
inline constexpr std::array<std::string_view, 7> kDoctrineLines = {
    "Restate the mission and every clause of it before starting.",
    "Keep a live ledger: done, open and blocked, with the evidence for each done item.",
    "Treat a blocker as a routing problem, not a stopping condition.",
    "Verify each claim against a source, a command or an artefact; never against intent.",
    "Do not stop until the mission is complete — every clause met and checked.",
    "Stop early only when a named blocker cannot be routed; say what would unblock it.",
    "Report what was not done and why; never present partial work as complete.",
};

// The active presets, the muted ones, every installed cell in full, and the doctrine.
std::string build_workspace_manifest(const CellCatalogue& catalogue, const Workspace& workspace);

// The doctrine and every preset cell with its state ("active" or "muted").
std::string build_preset_doctrine(const CellCatalogue& catalogue, const std::vector<std::string>& muted);

}  // namespace orv
