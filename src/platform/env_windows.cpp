#include <cwchar>

#include "platform/env.hpp"
#include "platform/files.hpp"
#include "platform/windows_common.hpp"

namespace orv::platform {

// The environment is UTF-16 here; read through the narrow copy, a name outside the code page
// would come back as question marks.
std::optional<std::string> get_env(const char* name) {
  const auto wide = windows::to_wide(name);
  if (!wide) return std::nullopt;  // no variable has a name without a UTF-16 form
  const std::wstring& wide_name = *wide;
  const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (n == 0) return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
  std::wstring value(n, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
  if (got >= n) return std::nullopt;
  value.resize(got);
  auto text = windows::to_utf8(value);
  if (!text) return std::nullopt;
  return std::move(*text);
}

void set_env(const char* name, const std::optional<std::string>& value) {
  const auto wide_name = windows::to_wide(name);
  if (!wide_name) return;
  // No value, or one without a UTF-16 form, removes the variable.
  std::optional<std::wstring> wide_value;
  if (value) {
    if (auto converted = windows::to_wide(*value)) wide_value = std::move(*converted);
  }
  ::SetEnvironmentVariableW(wide_name->c_str(), wide_value ? wide_value->c_str() : nullptr);
}

std::filesystem::path user_cache_folder() {
  if (auto a = get_env("LOCALAPPDATA"); a && !a->empty()) return utf8_path(*a) / "Orvelant" / "Cache";
  return {};
}

}  // namespace orv::platform
