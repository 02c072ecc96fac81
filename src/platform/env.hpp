#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace orv::platform {

// A variable and its value, as a process is to be started with it.
struct EnvSetting {
  std::string name;
  std::string value;
  friend bool operator==(const EnvSetting&, const EnvSetting&) = default;
};

// The variable's value when it is set and holds valid UTF-8 (an empty value counts as set).
std::optional<std::string> get_env(const char* name);
// Sets the variable for this process and the programs it starts; no value removes it. Where the
// environment is UTF-16, a value that is not UTF-8 has no form and removes the variable too.
void set_env(const char* name, const std::optional<std::string>& value);
// The folder for this user's files that can be made again (the renderer's built programs):
// `$XDG_CACHE_HOME/orvelant` when that is an absolute path, else `~/.cache/orvelant`; on Windows
// `%LOCALAPPDATA%\Orvelant\Cache`. Empty when neither is known.
std::filesystem::path user_cache_folder();

}  // namespace orv::platform

namespace orv {

// The first of the two variables that is set, valid UTF-8 and not empty.
std::optional<std::string> env_var(const char* primary, const char* fallback);

}  // namespace orv
