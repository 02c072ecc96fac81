#pragma once
#include <optional>
#include <string>

namespace orv::platform {

// The variable's value when it is set and holds valid UTF-8 (an empty value counts as set).
std::optional<std::string> get_env(const char* name);

}  // namespace orv::platform

namespace orv {

// The first of the two variables that is set, valid UTF-8 and not empty.
std::optional<std::string> env_var(const char* primary, const char* fallback);

}  // namespace orv
