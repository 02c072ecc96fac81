#pragma once
// Where the classifier service is, and the slot for one that the window started itself.
#include <filesystem>
#include <memory>
#include <string>

namespace orv {

// A classifier process that the window started. The code that starts it supplies the
// implementation; the settings only hold it and end it.
class SidecarProcess {
 public:
  virtual ~SidecarProcess() = default;
  // Asks the system to end the process and waits for it; failures of either are ignored.
  virtual void terminate_and_wait() noexcept = 0;
};

struct OvixSettings {
  std::unique_ptr<SidecarProcess> process;
  std::string baseUrl;  // without a trailing "/"
  std::filesystem::path logPath;
  bool autostart = true;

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

// Takes the process out of the slot, ends it and waits for it. An empty slot: nothing happens.
void stop_sidecar(OvixSettings& settings);

}  // namespace orv
