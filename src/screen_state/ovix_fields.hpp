#pragma once
// The window state the Ovix screen owns. Never stored.
#include <cstdint>
#include <optional>
#include <string>

#include "sidecar/log_tail.hpp"

namespace orv {

struct OvixFields {
  // The tail of ovix.log, read again only when the file changed.
  LogTailCache ovix_log_tail;
  // The "executable" row: what the last lookup found, the variables it read, and the pass the
  // row was last drawn in (a gap means the screen was opened again).
  struct SidecarLookup {
    std::string text;
    std::string inputs;
    std::uint64_t drawn_pass = 0;
    bool stale = true;
  } ovix_lookup;
  // What the process card's last Start or Probe said, shown under its buttons until the next
  // Start that goes through (a Probe replaces it with its own answer); red for a failed Start.
  std::optional<std::string> ovix_action_notice;
  bool ovix_action_failed = false;
};

}  // namespace orv
