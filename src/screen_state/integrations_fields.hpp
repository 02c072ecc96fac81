#pragma once
// The window state the Integrations screen owns. Never stored.
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct IntegrationsFields {
  std::optional<std::string> reviewing_integration;
  std::vector<std::string> review_scopes;
  std::string review_note;
  std::optional<std::string> integration_error;
  bool review_scroll_pending = false;  // a "Review" click: the page scrolls to the card once
};

}  // namespace orv
