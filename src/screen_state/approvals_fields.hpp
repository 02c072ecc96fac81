#pragma once
// The window state the Approvals screen owns. Never stored.
#include <optional>
#include <string>

namespace orv {

struct ApprovalsFields {
  std::string approval_note;
  std::optional<std::string> approval_error;
  std::string approval_error_id;  // the pending approval whose card shows approval_error
  std::optional<std::string> sync_error;  // the header's "Sync" failed: shown under it
};

}  // namespace orv
