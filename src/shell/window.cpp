#include "shell/window.hpp"

namespace orv {

Status run_window(Screen, const ScreenDrawer&) { return fail("the window is not built yet"); }

}  // namespace orv
