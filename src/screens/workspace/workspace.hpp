#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

struct AppState;
class Ui;

// The Workspace screen.
void workspace_screen(AppState& state, Ui& ui);

// What the sync card says a sync does. A sync only pulls: local edits not yet sent are replaced.
inline constexpr std::string_view kSyncExplanation =
    "Syncing replaces the cached contract, integrations, pipelines, schedules, runs and approvals with the hosted "
    "copy. Edits not yet sent to the hosted workspace are replaced by the hosted copy.";

// "never" for a workspace never synced, else the shown time.
std::string last_sync_text(std::int64_t last_sync);
// The account card and the project list stand side by side only above this width.
bool workspace_side_by_side(float available_width);

}  // namespace orv
