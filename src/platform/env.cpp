#include "platform/env.hpp"

#include <cstdlib>

#include "core/unicode.hpp"

namespace orv::platform {

std::optional<std::string> get_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string s(v);
  if (!unicode::is_valid_utf8(s)) return std::nullopt;
  return s;
}

}  // namespace orv::platform

namespace orv {

std::optional<std::string> env_var(const char* primary, const char* fallback) {
  for (const char* name : {primary, fallback}) {
    if (auto v = platform::get_env(name); v && !v->empty()) return v;
  }
  return std::nullopt;
}

}  // namespace orv
