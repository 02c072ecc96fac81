#pragma once
// The window state the Collections screen owns. Never stored.
#include <string>
#include <vector>

namespace orv {

struct CollectionsFields {
  std::string pack_name;
  std::vector<std::string> pack_selection;
  bool pack_create_refused = false;  // "Create pack" was clicked without a name or a cell
};

}  // namespace orv
