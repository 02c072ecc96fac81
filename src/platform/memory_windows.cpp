#include "platform/memory.hpp"

namespace orv::platform {

// The loader maps the program's read-only sections on demand and reads ahead little: nothing
// to ask for.
void advise_random_access(std::string_view) {}

// The heap gives blocks as large as those that matter here back to the system when they are freed.
void return_freed_memory() {}

}  // namespace orv::platform
