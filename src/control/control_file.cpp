#include "control/control_file.hpp"

#include <system_error>

#include <fmt/format.h>

#include "control/settings.hpp"
#include "control/window_state.hpp"
#include "platform/files.hpp"

namespace orv {

Control default_control() {
  Control c;
  c.schemaVersion = 1;
  c.account.plan = "free";
  c.account.base = std::string(kBuiltinWorkspaceBase);
  return c;
}

LoadedControl load_control(const std::filesystem::path& data_folder) {
  auto text = platform::read_file(data_folder / "control.json");
  if (!text) return {default_control(), std::nullopt};
  auto record = read_control_text(*text);
  if (!record) {
    return {default_control(),
            fmt::format("control.json did not parse ({}); the hosted workspace will reload on the next sync",
                        record.error())};
  }
  record->schemaVersion = 1;
  return {std::move(*record), std::nullopt};
}

Status write_control_file(const std::filesystem::path& data_folder, const Control& control) {
  std::error_code ec;
  std::filesystem::create_directories(data_folder, ec);  // a failure shows in the write below
  return platform::atomic_replace(data_folder / "control.json", data_folder / "control.json.tmp",
                                  write_control_text(control));
}

void save_control(ControlWindowState& state) {
  if (state.control_on_disk && *state.control_on_disk == state.control) return;
  if (auto st = write_control_file(state.store.folder, state.control); !st) {
    state.notices.push_back(fmt::format("could not save the control plane: {}", st.error()));
    return;
  }
  state.control_on_disk = state.control;
}

}  // namespace orv
