#pragma once
// The Ovix screen's row of sidecar buttons.
#include <string>
#include <vector>

namespace orv {

struct OvixSettings;
struct ThemeState;
class Ui;

// The row "Start sidecar", "Stop", "Probe"; a button clicked in this pass acts before the row
// is left.
// True when Start was pressed.
bool sidecar_controls(OvixSettings& settings, const ThemeState& theme, std::vector<std::string>& notices, Ui& ui);

}  // namespace orv
