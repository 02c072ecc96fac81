#pragma once
// The frame pass: background, first-frame sizing, shortcuts and history, the central area with
// the current screen, the save at the end of the pass and the repaint request.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/layout.hpp"
#include "shell/screen.hpp"
#include "shell/shell.hpp"

namespace orv {

struct AppState;

// Every screen in Screen order (kScreens, shell/screen.hpp).
const std::array<ScreenInfo, kScreenCount>& screen_table();
const ScreenInfo& screen_info(Screen screen);

// The one way the shell and the screens change the current screen: cuts forward history,
// appends, clears the selected cell and the list selection. The same screen changes nothing.
void navigate(AppState& state, Screen screen);

// The window's start: a start screen other than none replaces the first screen and the history.
void apply_start_screen(AppState& state, Screen start);

// The window card: the root rectangle less 12 at the sides, 8 above and 12 below.
Rect window_card(Rect root);
// The central area inside the card.
Rect central_rect(Rect card);

// One pass over `state` in the root region.
void app_ui(AppState& state, Ui& root, const ScreenDrawer& draw_screen);

// Steps of the pass, for the window's later pieces and the tests.
void first_frame_sizing(AppState& state, WindowHost& host);
void handle_shortcuts(AppState& state, const InputTable& input, bool field_focus);
void central_area(AppState& state, Ui& content, const ScreenDrawer& draw_screen);

// The status line's texts: "{name}  ·  {n} cells  ·  {n} active  ·  {n} installed" and
// "{ovix}  ·  rev {n}  ·  saved|unsaved".
std::string status_left_text(const AppState& state);
std::string status_right_text(const AppState& state);
// Agent calls in the last 24 hours (times in the future count).
std::size_t agent_calls_last_day(const AppState& state, std::int64_t now_ms);
std::size_t active_cell_count(const AppState& state);

}  // namespace orv
