#include "screens/ovix/sidecar_controls.hpp"

#include "shell/widgets.hpp"
#include "sidecar/process.hpp"
#include "sidecar/settings.hpp"

namespace orv {

bool sidecar_controls(OvixSettings& settings, const ThemeState& theme, std::vector<std::string>& notices, Ui& ui) {
  bool start = false;
  ui.horizontal([&](Ui& row) {
    start = action_button(row, theme, "Start sidecar", true).clicked;
    const bool stop = action_button(row, theme, "Stop", false).clicked;
    const bool probe = action_button(row, theme, "Probe", false).clicked;
    if (start) start_sidecar(settings, notices);
    // A sidecar that ignores SIGTERM takes the grace period and more to end: it ends off the
    // window's thread, and the state row reads "stopping" until it has.
    if (stop) begin_stop_sidecar(settings);
    if (probe) notices.push_back(probe_sidecar(settings));
  });
  return start;
}

}  // namespace orv
