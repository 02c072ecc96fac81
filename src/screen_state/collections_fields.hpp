#pragma once
// The window state the Collections screen owns. Never stored.
#include <memory>
#include <string>
#include <vector>

namespace orv {

struct PackCards;

struct CollectionsFields {
  std::string pack_name;
  std::vector<std::string> pack_selection;
  bool pack_create_refused = false;  // "Create pack" was clicked without a name or a cell
  // The pack cards as last laid out, shown again without laying them out where none can show.
  std::shared_ptr<PackCards> pack_cards;
};

}  // namespace orv
