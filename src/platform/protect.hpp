#pragma once
// Secrets at rest: a value protected here can be read back only by the same user on the same
// machine. The key is random, kept per user outside the data folder
// ($XDG_CONFIG_HOME/orvelant/, else ~/.config/orvelant/; folder 0700, key file 0600), and mixed
// with the machine's identity before use. A protected value is text with a fixed prefix, so it is
// told apart from a plain value written before protection existed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/env.hpp"

namespace orv::platform {

inline constexpr std::string_view kProtectedPrefix = "orv-sealed-v1:";

// Where the key lives when no folder is given.
std::filesystem::path default_key_folder();
// The variable that moved that folder from its place under the home folder, with its value; none
// when it was not moved, or where the system keeps the key itself.
std::optional<EnvSetting> key_folder_setting();

bool is_protected(std::string_view stored);

// Creates the key on first use. Fails rather than ever giving back the clear text.
Result<std::string> protect(std::string_view secret, const std::filesystem::path& key_folder);
inline Result<std::string> protect(std::string_view secret) { return protect(secret, default_key_folder()); }

// Fails for a value that is not protected, was protected elsewhere, or was damaged. Never creates
// a key.
Result<std::string> unprotect(std::string_view stored, const std::filesystem::path& key_folder);
inline Result<std::string> unprotect(std::string_view stored) { return unprotect(stored, default_key_folder()); }

}  // namespace orv::platform
