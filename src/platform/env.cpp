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

void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace orv::platform
