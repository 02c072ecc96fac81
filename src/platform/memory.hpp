#pragma once
#include <string_view>

namespace orv::platform {

// Tells the system that the pages under `region` (read-only data of the program) are read in no
// order, so touching one brings in that page alone.
void advise_random_access(std::string_view region);

// Gives the memory of freed blocks back to the system, where the allocator keeps it for reuse
// (after a burst of large, short-lived allocations, such as a picture's draw commands).
void return_freed_memory();

}  // namespace orv::platform
