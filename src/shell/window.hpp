#pragma once
#include "core/result.hpp"
#include "shell/app_state.hpp"
#include "shell/fonts.hpp"
#include "shell/screen.hpp"
#include "shell/shell.hpp"

namespace orv {

// The window's state record over the data folder, on the start screen when one was asked for,
// and the first atlas: Latin-1 and the program's own marks, what the first frame draws. Made on
// a worker beside the window's own start: it reads only the registry's font plan and touches
// nothing of the shell, so the thread that owns the shell may use it meanwhile.
// `install_app_state` puts both in place. The code points of the catalogue's texts and of the
// record's own (`first_code_points`) are in `later`, baked after the first frame.
struct AppStart {
  AppState state;
  FirstFonts fonts;
  std::vector<char32_t> later;
};
// `prepare`, when given, readies the start screen meanwhile.
AppStart create_app(const FontRegistry& fonts, Screen start, const ScreenPreparer& prepare = {});

// Opens the window on `start` (or its default screen for Screen::None) and returns when it
// closes, or with the reason it could not run. A window stopped with nobody to ask (a signal, a
// log-off, a shut-down) saves what it holds as its close would; what did not reach the disk is
// then said on standard error and in crash.log, and `saved` is false.
struct WindowEnd {
  bool saved = true;
};
Result<WindowEnd> run_window(Screen start, const ScreenDrawer& draw_screen, const ScreenPreparer& prepare = {});

// One headless pass of the window's interface at 1440 x 900 on a throw-away data folder under
// the temporary folder; prints the painted shapes to standard output.
Status run_probe_ui(const ScreenDrawer& draw_screen);

}  // namespace orv
