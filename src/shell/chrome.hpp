#pragma once
// The window's own frame and layers, drawn by the frame pass around the current screen: the
// window card with its title bar and controls, the hover-opened command bar with its jump menu,
// the status line, the command palette and the shortcuts overlay.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/layout.hpp"
#include "shell/screen.hpp"

namespace orv {

struct AppState;
struct ThemeState;

// Step 4 of the pass: the card, the title row, the drag strip and the three window controls.
void title_bar(AppState& state, Ui& root);

// Step 6: the command bar (first) and the status line.
void command_bar(AppState& state, Ui& root);
void status_line(AppState& state, Ui& root);

// Steps 7 and 8, each only while its layer is open.
void command_palette(AppState& state, Ui& root);
void shortcuts_overlay(AppState& state, Ui& root);
// Over everything while a close waits: for an answer about the note editor's unsaved text, or
// because the last save did not reach the disk (try again, close anyway, keep working).
void close_prompt(AppState& state, Ui& root);
// The close control and the window system's close: saves what is pending, and gives true when
// the window must stay open for now (the close prompt opens): the editor holds unsaved text, or
// a save failed.
bool close_must_wait(AppState& state);
// Why a close now would lose what the window holds: the last save's failure, if any.
std::optional<std::string> unsaved_reason(const AppState& state);
// The close of a stop that nobody can be asked about (a signal, a log-off, a shut-down): does
// what the prompt's "Save and close" would, without a question. The editor's unsaved text is
// written as its note when it has a title and no other writer's change of that note would be
// written over; otherwise, or when that write does not reach the disk, it is kept in the note
// draft that the next start offers back. Then everything pending is saved, waiting out a short
// hold of the file by another program. Gives what did not reach the disk, none when all did.
std::optional<std::string> close_unattended(AppState& state, std::int64_t now_ms);
void shortcut_rows(Ui& row, std::string_view keys, std::string_view description, const ThemeState& theme);

// The screens the palette lists for a query, in screen order.
std::vector<Screen> palette_matches(std::string_view query);

// Whole milliseconds from `since` to `now` on the monotonic clock; a later `since` gives 0.
std::int64_t elapsed_ms(std::int64_t since_ns, std::int64_t now_ns);

}  // namespace orv
