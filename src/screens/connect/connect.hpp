#pragma once
#include <span>
#include <string>
#include <string_view>

namespace orv {

struct AppState;
class Ui;
struct ThemeState;

// The Connect screen: the header, the server and agent columns, the client snippets and the
// tools.
void connect_page(AppState& state, Ui& ui);

// The two columns: the "server" card with the self-test, and the "what an agent gets" card.
void connect_screen(std::span<Ui> columns, AppState& state, std::string_view executable);
// One client row: label, where the snippet goes, and "Copy", which puts `snippet` (the one shown
// under the row) on the clipboard.
void client_config_row(Ui& row, std::string_view label, std::string_view where, const ThemeState& theme,
                       std::string_view snippet);
// One line of the tools card.
void tool_row(Ui& row, std::string_view name, const ThemeState& theme, std::string_view description);
// "Test connection" and "Open Ovix", and the self-test they start.
void test_connection(AppState& state, Ui& row);

}  // namespace orv
