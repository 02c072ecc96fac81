/*
 * Reads the service address and autostart switch from the environment and owns the slot for a
 * started process. Assignment and destruction both go through `stop_sidecar`, so a held process is
 * ended before its slot is reused or disappears.
 */
#include "catalog/ovix_settings.hpp"

#include <string_view>
#include <utility>

#include "platform/env.hpp"
#include "store/data_dir.hpp"

namespace orv {

namespace {

constexpr std::string_view kDefaultBaseUrl = "http://127.0.0.1:8000";

bool is_ascii_false(std::string_view s) {
  constexpr std::string_view word = "false";
  if (s.size() != word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = (s[i] >= 'A' && s[i] <= 'Z') ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

OvixSettings& OvixSettings::operator=(OvixSettings&& other) noexcept {
  // Without this check, assigning a record to itself would end its own process.
  if (this != &other) {
    stop_sidecar(*this);
    process = std::move(other.process);
    baseUrl = std::move(other.baseUrl);
    logPath = std::move(other.logPath);
    autostart = other.autostart;
  }
  return *this;
}

OvixSettings::~OvixSettings() { stop_sidecar(*this); }

OvixSettings read_ovix_settings() { return read_ovix_settings(resolve_data_dir()); }

OvixSettings read_ovix_settings(const std::filesystem::path& data_folder) {
  OvixSettings s;
  s.baseUrl = env_var("ORVELANT_OVIX_URL", "WENDIMOOR_OVIX_URL").value_or(std::string(kDefaultBaseUrl));
  while (!s.baseUrl.empty() && s.baseUrl.back() == '/') s.baseUrl.pop_back();
  if (auto v = env_var("ORVELANT_OVIX_AUTOSTART", "WENDIMOOR_OVIX_AUTOSTART")) {
    // Only "0" and "false" in any ASCII letter case switch autostart off; "no" leaves it on.
    s.autostart = !(is_ascii_false(*v) || *v == "0");
  }
  s.logPath = data_folder / "ovix.log";
  return s;
}

void stop_sidecar(OvixSettings& settings) {
  // Emptying the slot first makes a second call, such as the destructor's, do nothing.
  std::unique_ptr<SidecarProcess> p = std::move(settings.process);
  if (p) p->terminate_and_wait();
}

}  // namespace orv
