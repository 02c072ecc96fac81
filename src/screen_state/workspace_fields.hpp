#pragma once
// The window state the Workspace screen owns. Never stored.
#include <cstdint>
#include <string>

namespace orv {

struct WorkspaceFields {
  std::string token_entry;
  std::string url_entry;  // the cached account's base at start-up
  std::string new_project_name;
  bool project_create_refused = false;  // "Create project" was clicked without a name
  // The linked state's card whose action failed last: link_error shows there (the link form's
  // card while unlinked).
  enum class ErrorAt : std::uint8_t { Account, Projects, Sync };
  ErrorAt workspace_error_at = ErrorAt::Sync;
};

}  // namespace orv
