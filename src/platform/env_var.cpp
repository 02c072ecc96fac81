/*
 * Tries two names in order; an empty or non-UTF-8 primary yields to the fallback.
 */
#include "platform/env.hpp"

namespace orv {

std::optional<std::string> env_var(const char* primary, const char* fallback) {
  for (const char* name : {primary, fallback}) {
    if (auto v = platform::get_env(name); v && !v->empty()) return v;
  }
  return std::nullopt;
}

}  // namespace orv
