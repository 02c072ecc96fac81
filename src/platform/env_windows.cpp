#include <cwchar>

#include "core/unicode.hpp"
#include "platform/env.hpp"
#include "platform/windows_common.hpp"

namespace orv::platform {

// The environment is UTF-16 here; read through the narrow copy, a name outside the code page
// would come back as question marks.
std::optional<std::string> get_env(const char* name) {
  const std::wstring wide_name = windows::to_wide(name);
  const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (n == 0) return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
  std::wstring value(n, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
  if (got >= n) return std::nullopt;
  value.resize(got);
  return windows::to_utf8(value);
}

void set_env(const char* name, const std::optional<std::string>& value) {
  const std::wstring wide_name = windows::to_wide(name);
  if (value && unicode::is_valid_utf8(*value)) {
    ::SetEnvironmentVariableW(wide_name.c_str(), windows::to_wide(*value).c_str());
  } else {
    ::SetEnvironmentVariableW(wide_name.c_str(), nullptr);
  }
}

}  // namespace orv::platform
