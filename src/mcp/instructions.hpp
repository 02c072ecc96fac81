#pragma once
#include <string>

#include "catalog/catalogue.hpp"

namespace orv {

// The text sent as the `initialize` instructions and served as orvelant://guide: the fixed
// guide with one line per preset cell and the doctrine lines filled in.
std::string server_instructions(const CellCatalogue& catalogue);

}  // namespace orv
