#pragma once
// Where the classifier service is, and the slot for one that the window started itself.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.hpp"

namespace orv {

// A classifier process that the window started. The code that starts it supplies the
// implementation; the settings only hold it and end it.
class SidecarProcess {
 public:
  virtual ~SidecarProcess() = default;
  // Asks the system to end the process and waits for it; failures of either are ignored.
  virtual void terminate_and_wait() noexcept = 0;
  // How the process ended, once it has ended by itself (reaping it); never blocks.
  virtual std::optional<platform::ExitStatus> exit_status() noexcept = 0;
  // The executable that was started, as given to the system.
  virtual std::filesystem::path executable() const = 0;
};

// A sidecar being stopped on a thread of its own, so that the grace period and the wait after
// SIGKILL never hold up the window's pass. Destroying it waits for the stop to end.
class SidecarStop {
 public:
  explicit SidecarStop(std::unique_ptr<SidecarProcess> process);
  ~SidecarStop();
  SidecarStop(const SidecarStop&) = delete;
  SidecarStop& operator=(const SidecarStop&) = delete;
  // The process has ended and been reaped.
  bool done() const { return done_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> done_;
  std::thread thread_;
};

struct OvixSettings {
  std::unique_ptr<SidecarProcess> process;
  std::vector<std::unique_ptr<SidecarStop>> stopping;  // processes Stop took out of the slot
  std::string baseUrl;  // without a trailing "/"
  std::filesystem::path logPath;
  bool autostart = true;
  // How long one classification may take, connecting included, before the client hangs up.
  std::chrono::milliseconds answer_timeout{2500};

  OvixSettings() = default;
  OvixSettings(const OvixSettings&) = delete;
  OvixSettings& operator=(const OvixSettings&) = delete;
  OvixSettings(OvixSettings&&) noexcept = default;
  // Ends the process this record held before taking the other's.
  OvixSettings& operator=(OvixSettings&& other) noexcept;
  // A managed process never outlives its settings.
  ~OvixSettings();
};

// Read once from the environment, with the log in `data_folder`; never fails.
OvixSettings read_ovix_settings(const std::filesystem::path& data_folder);
// The same with the resolved data folder.
OvixSettings read_ovix_settings();

// The autostart switch as `read_ovix_settings` reads it from the variables' value: off for
// "false" in any ASCII letter case or exactly "0", on otherwise and when unset.
bool autostart_from(const std::optional<std::string>& value);
// The switch as the environment holds it now.
bool autostart_now();

// Takes the process out of the slot, ends it and waits for it, and for every stop under way.
// An empty slot: nothing happens.
void stop_sidecar(OvixSettings& settings);
// The "Stop" action: takes the process out of the slot and ends it without waiting for it.
void begin_stop_sidecar(OvixSettings& settings);
// Whether a process that Stop took out has not ended yet; forgets the stops that are over.
bool sidecar_stopping(OvixSettings& settings);

// A held process that has ended by itself is taken out of the slot (so nothing reports it as
// running and a new one can be started); returns how it ended. Never blocks.
std::optional<platform::ExitStatus> reap_exited_sidecar(OvixSettings& settings);
// The notice for a sidecar that ended by itself.
std::string sidecar_exit_notice(const platform::ExitStatus& status);

}  // namespace orv
