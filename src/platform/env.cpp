/*
 * Wraps the POSIX environment calls; the cache folder is built on get_env, so it passes over
 * values that are not UTF-8.
 */
#include "platform/env.hpp"

#include <cstdlib>

#include "core/unicode.hpp"

namespace orv::platform {

std::optional<std::string> get_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  // Copied at once, since a later setenv or unsetenv may invalidate the pointer.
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

std::filesystem::path user_cache_folder() {
  // The empty check must come before front().
  if (auto x = get_env("XDG_CACHE_HOME"); x && !x->empty() && x->front() == '/') {
    return std::filesystem::path(*x) / "orvelant";
  }
  if (auto h = get_env("HOME"); h && !h->empty()) return std::filesystem::path(*h) / ".cache" / "orvelant";
  return {};
}

}  // namespace orv::platform
