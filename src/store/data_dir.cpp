#include "store/data_dir.hpp"

#include <algorithm>
#include <system_error>

#include "platform/env.hpp"
#include "platform/files.hpp"
#include "platform/protect.hpp"
#include "store/workspace_file.hpp"

namespace orv {

namespace fs = std::filesystem;

namespace {

void copy_legacy_workspace(const fs::path& folder) {
  std::error_code ec;
  if (fs::exists(folder / "workspace.json", ec)) return;
  if (!folder.has_parent_path()) return;
  const fs::path legacy = folder.parent_path() / "Wendimoor" / "workspace.json";
  if (!fs::exists(legacy, ec)) return;
  fs::create_directories(folder, ec);
  if (ec) return;
  auto text = platform::read_file(legacy);
  if (!text) return;
  // Never over a workspace another process wrote meanwhile, and never half a file.
  (void)platform::create_exclusive(folder / "workspace.json", *text);
}

struct FolderChoice {
  fs::path folder;
  // The variable that chose it, unless that was HOME or nothing.
  std::optional<platform::EnvSetting> setting;
  bool named_itself = false;  // the folder is the variable's value, not a sub-folder of it
};

FolderChoice choose_data_folder() {
  if (auto home = env_var("ORVELANT_HOME", "WENDIMOOR_HOME")) {
    // The fallback's value under the first name gives the same folder and wins over either.
    return {platform::utf8_path(*home), platform::EnvSetting{"ORVELANT_HOME", *home}, true};
  }
  if (auto v = platform::get_env("APPDATA")) {
    return {platform::utf8_path(*v) / "Orvelant", platform::EnvSetting{"APPDATA", *v}};
  }
  if (auto x = platform::get_env("XDG_DATA_HOME")) {
    return {platform::utf8_path(*x) / "Orvelant", platform::EnvSetting{"XDG_DATA_HOME", *x}};
  }
  if (auto h = platform::get_env("HOME")) return {platform::utf8_path(*h) / ".local/share/Orvelant", std::nullopt};
  return {fs::path(".") / ".local/share/Orvelant", std::nullopt};
}

}  // namespace

fs::path resolve_data_dir() {
  FolderChoice choice = choose_data_folder();
  if (!choice.named_itself) copy_legacy_workspace(choice.folder);
  return std::move(choice.folder);
}

std::vector<platform::EnvSetting> folder_environment() {
  std::vector<platform::EnvSetting> out;
  if (auto data = choose_data_folder().setting) out.push_back(std::move(*data));
  if (auto key = platform::key_folder_setting()) out.push_back(std::move(*key));
  return out;
}

bool WorkspaceStore::file_still_known(Look look) {
  if (!known || !identity || *identity != known->version.version.identity) return false;
  const bool confirmed_in_call = call != 0 && known->confirmed_in_call == call;
  if ((look == Look::version_only || confirmed_in_call) && !known->version.settled) {
    ++looks.versions;
    auto now = platform::file_version(workspace_path());
    return now && *now == known->version.version;
  }
  std::string_view text = save_text_revision != 0 && save_text_revision == known->revision
                              ? std::string_view(save_text)
                              : std::string_view(known->text);
  const bool same = still_known(workspace_path(), known->version, &text, [this] { return file_system_now(); }, looks);
  if (same) known->confirmed_in_call = call;
  // Once settled, the bytes are never needed again.
  if (known->version.settled && !known->text.empty()) release_known_text();
  return same;
}

bool WorkspaceStore::file_unchanged(std::uint64_t revision, Look look) {
  return known && known->revision == revision && file_still_known(look);
}

std::int64_t WorkspaceStore::file_system_now() const {
  if (file_clock) return file_clock();
  auto now = platform::file_system_now_ns(workspace_path());
  return now ? *now : 0;
}

std::chrono::milliseconds WorkspaceStore::lock_wait_now() const {
  if (!lock_deadline) return lock_wait;
  // Rounded up: each try's wait ends at the call's deadline, not a fraction of a millisecond before.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*lock_deadline - std::chrono::steady_clock::now());
  return std::clamp(left, std::chrono::milliseconds(0), lock_wait);
}

Result<platform::FileLock> WorkspaceStore::take_lock() {
  const auto wait = lock_wait_now();
  if (wait.count() > 0) ++lock_tries_that_could_wait;
  auto lock = platform::acquire_lock(workspace_lock_path(folder), {.max_wait = wait, .stale_after = lock_stale_after});
  if (!lock && lock_deadline) lock_deadline = std::chrono::steady_clock::now();  // the call has had its wait
  return lock;
}

}  // namespace orv
