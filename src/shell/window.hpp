#pragma once
#include "core/result.hpp"
#include "shell/screen.hpp"

namespace orv {

// Opens the window on `start` (or its default screen for Screen::None) and returns when it
// closes, or with the reason it could not run.
Status run_window(Screen start);
// The headless one-pass check of the window's screens; prints its report to standard output.
Status run_probe_ui();

}  // namespace orv
