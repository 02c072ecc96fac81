/*
 * Builds the settings from environment variables and ends the sidecar process they hold.
 * stop_sidecar ends it on the calling thread, begin_stop_sidecar hands it to a SidecarStop with a
 * thread of its own, and reap_exited_sidecar drops one that has already ended. Stops under way
 * stay in the stopping list until sidecar_stopping finds them done or stop_sidecar waits for them.
 */
#include "sidecar/settings.hpp"

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/text.hpp"
#include "platform/env.hpp"
#include "platform/process.hpp"
#include "store/data_dir.hpp"

namespace orv {

namespace {

constexpr std::string_view kDefaultBaseUrl = "http://127.0.0.1:8000";

bool is_ascii_false(std::string_view s) { return eq_ignore_ascii_case(s, "false"); }

}  // namespace

OvixSettings& OvixSettings::operator=(OvixSettings&& other) noexcept {
  if (this != &other) {
    // Must come before the moves: after them it would end the process just taken over instead of
    // the old one.
    stop_sidecar(*this);
    process = std::move(other.process);
    stopping = std::move(other.stopping);
    baseUrl = std::move(other.baseUrl);
    logPath = std::move(other.logPath);
    autostart = other.autostart;
    answer_timeout = other.answer_timeout;
  }
  return *this;
}

OvixSettings::~OvixSettings() { stop_sidecar(*this); }

OvixSettings read_ovix_settings() { return read_ovix_settings(resolve_data_dir()); }

OvixSettings read_ovix_settings(const std::filesystem::path& data_folder) {
  OvixSettings s;
  s.baseUrl = env_var("ORVELANT_OVIX_URL", "WENDIMOOR_OVIX_URL").value_or(std::string(kDefaultBaseUrl));
  while (!s.baseUrl.empty() && s.baseUrl.back() == '/') s.baseUrl.pop_back();
  s.autostart = autostart_now();
  s.logPath = data_folder / "ovix.log";
  return s;
}

bool autostart_from(const std::optional<std::string>& value) {
  return !(value && (is_ascii_false(*value) || *value == "0"));
}

bool autostart_now() { return autostart_from(env_var("ORVELANT_OVIX_AUTOSTART", "WENDIMOOR_OVIX_AUTOSTART")); }

void stop_sidecar(OvixSettings& settings) {
  std::unique_ptr<SidecarProcess> p = std::move(settings.process);
  if (p) p->terminate_and_wait();
  // Destroying a SidecarStop joins its thread, so this blocks until earlier stops are over, even
  // when the slot was empty.
  settings.stopping.clear();
}

SidecarStop::SidecarStop(std::unique_ptr<SidecarProcess> process) : done_(std::make_shared<std::atomic<bool>>(false)) {
  try {
    // The process must not be null, which begin_stop_sidecar checks. The flag is set last, after
    // the process object is destroyed, so once done() is true the thread has only to return.
    thread_ = std::thread([p = std::move(process), done = done_]() mutable {
      p->terminate_and_wait();
      p.reset();
      done->store(true);
    });
  } catch (...) {
    // No thread to be had: the process went with the task that could not start, whose
    // destruction ended and reaped it here.
    done_->store(true);
  }
}

SidecarStop::~SidecarStop() {
  if (thread_.joinable()) thread_.join();
}

void begin_stop_sidecar(OvixSettings& settings) {
  std::unique_ptr<SidecarProcess> p = std::move(settings.process);
  if (p) settings.stopping.push_back(std::make_unique<SidecarStop>(std::move(p)));
}

bool sidecar_stopping(OvixSettings& settings) {
  // Erasing joins the stop's thread, which is brief because the flag is already set.
  std::erase_if(settings.stopping, [](const std::unique_ptr<SidecarStop>& s) { return s->done(); });
  return !settings.stopping.empty();
}

}  // namespace orv

namespace orv {

std::optional<platform::ExitStatus> reap_exited_sidecar(OvixSettings& settings) {
  if (!settings.process) return std::nullopt;
  auto status = settings.process->exit_status();
  if (status) settings.process.reset();
  return status;
}

std::string sidecar_exit_notice(const platform::ExitStatus& status) {
  if (status.signaled()) {
    // Signal 15 with the name TERM reads "ended by signal 15 (SIGTERM)".
    const auto name = platform::signal_name(status.value);
    return fmt::format("the sidecar exited: ended by signal {}{}", status.value,
                       name ? fmt::format(" (SIG{})", *name) : std::string());
  }
  return fmt::format("the sidecar exited with code {}", status.value);
}

}  // namespace orv
