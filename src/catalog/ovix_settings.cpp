#include "catalog/ovix_settings.hpp"

#include <string_view>
#include <utility>

#include "core/text.hpp"
#include "platform/env.hpp"
#include "store/data_dir.hpp"

namespace orv {

namespace {

constexpr std::string_view kDefaultBaseUrl = "http://127.0.0.1:8000";

bool is_ascii_false(std::string_view s) { return eq_ignore_ascii_case(s, "false"); }

}  // namespace

OvixSettings& OvixSettings::operator=(OvixSettings&& other) noexcept {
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

OvixSettings read_ovix_settings() {
  OvixSettings s;
  s.baseUrl = env_var("ORVELANT_OVIX_URL", "WENDIMOOR_OVIX_URL").value_or(std::string(kDefaultBaseUrl));
  while (!s.baseUrl.empty() && s.baseUrl.back() == '/') s.baseUrl.pop_back();
  if (auto v = env_var("ORVELANT_OVIX_AUTOSTART", "WENDIMOOR_OVIX_AUTOSTART")) {
    s.autostart = !(is_ascii_false(*v) || *v == "0");
  }
  s.logPath = resolve_data_dir() / "ovix.log";
  return s;
}

void stop_sidecar(OvixSettings& settings) {
  std::unique_ptr<SidecarProcess> p = std::move(settings.process);
  if (p) p->terminate_and_wait();
}

}  // namespace orv
