#include "platform/memory.hpp"

namespace orv::platform {

// The loader maps the program's read-only sections on demand and reads ahead little: nothing
// to ask for.
void advise_random_access(std::string_view) {}

}  // namespace orv::platform
