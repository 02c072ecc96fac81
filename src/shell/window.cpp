#include "shell/window.hpp"

namespace orv {

Status run_window(Screen) { return fail("the window is not built yet"); }

Status run_probe_ui() { return fail("the window is not built yet"); }

}  // namespace orv
