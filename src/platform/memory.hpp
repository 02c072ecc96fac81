#pragma once
#include <string_view>

namespace orv::platform {

// Tells the system that the pages under `region` (read-only data of the program) are read in no
// order, so touching one brings in that page alone.
void advise_random_access(std::string_view region);

}  // namespace orv::platform
