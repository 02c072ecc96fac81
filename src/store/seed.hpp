#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/records.hpp"

namespace orv {

// The catalogue cell on a systems language's ownership model that the sample workspace installs.
inline constexpr const char* kSeedOwnershipCellId = "rust";
inline constexpr const char* kSeedOwnershipCellName = "Rust";

// The sample workspace of a fresh data folder, dated relative to `now` (Unix ms). Pure.
Workspace seed_workspace(std::int64_t now);
// The sample workspace that replaces `current` on a reset. The user's own themes are not among
// what a reset throws away: they come along, so an active one still resolves after a restart.
Workspace reset_to_sample(const Workspace& current, std::int64_t now);

Run seed_run(std::string id, std::string skill_id, std::string skill_name, std::string prompt,
             std::string status, std::uint64_t duration_ms, std::uint32_t completion, std::int64_t created_at);
Note seed_note(std::string id, std::string title, std::string body, std::vector<std::string> tags, bool stub,
               std::int64_t at);

}  // namespace orv
