#pragma once
#include "core/result.hpp"
#include "shell/screen.hpp"
#include "shell/shell.hpp"

namespace orv {

struct AppState;

// The window's state record over the data folder, on the start screen when one was asked for.
AppState create_app(Shell& shell, Screen start);

// Opens the window on `start` (or its default screen for Screen::None) and returns when it
// closes, or with the reason it could not run.
Status run_window(Screen start, const ScreenDrawer& draw_screen);

// One headless pass of the window's interface at 1440 x 900 on a throw-away data folder under
// the temporary folder; prints the painted shapes to standard output.
Status run_probe_ui(const ScreenDrawer& draw_screen);

}  // namespace orv
