#pragma once
// What another writer (an agent's MCP server) saved reaches the window without the window saving
// first: about once a second a pass looks at the identity of workspace.json and control.json
// (one stat each) and reads only a file whose identity is not the one the window last read or
// wrote.
#include <cstdint>

namespace orv {

struct AppState;

inline constexpr std::int64_t kDiskCheckIntervalNs = 1'000'000'000;

// Runs the check when a second has passed since the last one (`now_ns` on the monotonic clock).
void check_disk_changes(AppState& state, std::int64_t now_ns);

// The check itself, whatever the time: merges a changed workspace.json into the window's state
// and takes in a changed control.json. Writes nothing.
void take_disk_changes(AppState& state);

}  // namespace orv
