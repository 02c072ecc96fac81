#pragma once
// Pulling the hosted state into the cached control plane, and the operations that put hosted
// answers into the cache.
#include <string>
#include <string_view>

#include "control/records.hpp"

namespace orv {

struct ControlWindowState;

// Account, catalogue, then the chosen project, then control.json. True when all of it worked;
// otherwise `link_error` holds the first failure and nothing is saved.
bool sync_control(ControlWindowState& state);

// Name, e-mail, plan and project list from the account answer; picks the first project when none
// is chosen.
void apply_me_to_account(Control& control, const Me& me);
// Replaces the project part of the cache and stamps it, keeping the decisions and approval
// requests recorded here that the hosted workspace has not taken yet; does not save.
void apply_snapshot(Control& control, const Snapshot& snapshot);
// The beginning of the token (whole characters, at most 12 bytes and at most a quarter of it)
// and "…"; "…" alone for 12 bytes or fewer.
std::string token_preview(std::string_view token);

}  // namespace orv
