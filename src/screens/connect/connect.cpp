/*
 * Draws the Connect screen from the application state and handles its buttons. The page first
 * makes sure the executable text and client snippets are cached in the state, then draws the two
 * columns, the client configurations and the tools from them. The tool list is shared by the agent
 * card and the tools card, so their names and counts agree. Clicks act at once: they fill the
 * clipboard, start a self-test or navigate to another screen.
 */
#include "screens/connect/connect.hpp"

#include <fmt/format.h>

#include "mcp/resources.hpp"
#include "mcp/self_test.hpp"
#include "platform/process.hpp"
#include "screens/connect/snippets.hpp"
#include "screens/connect/tool_entries.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

using screens::embedded_tool_entries;

constexpr std::string_view kLede =
    "There is exactly one server to register: Orvelant. Ovix is never a second entry — route_task asks the "
    "local sidecar and returns its signals inside the same plan.";

// Why the snippets carry the absolute path: a build run from its output folder is on no search
// path the client knows.
constexpr std::string_view kPathNote =
    "The Connect screen prints the absolute path, because a client cannot resolve a bare command name for a "
    "build run straight from build/src.";

void server_card(Ui& col, AppState& state, std::string_view executable) {
  card(col, state.theme_state, "server", [&](Ui& c) {
    kv_row(c, "transport", "stdio · JSON-RPC 2.0");
    kv_row(c, "protocol", "2024-11-05");
    kv_row(c, "name", "orvelant");
    kv_row(c, "version", "0.1.0");
    // Only this row is shortened; the snippets are built from the full text, since a client could
    // not run an elided path.
    kv_row(c, "executable", screens::elide_executable_text(executable));
    c.space(10);
    c.horizontal([&](Ui& row) { test_connection(state, row); });
    // Empty until an outcome has been stored; the text then stays in the state and is drawn again
    // on later frames.
    if (state.connect.last_test_result) {
      c.space(8);
      c.label(*state.connect.last_test_result, FontId::prop(10), palette_color(Slot::Dim));
    }
  });
}

void agent_card(Ui& col, AppState& state) {
  const auto& tools = embedded_tool_entries();
  card(col, state.theme_state, "what an agent gets", [&](Ui& c) {
    // Counts parsed entries, so tool definitions that do not parse as a JSON array would show 0
    // here and no chips below.
    kv_row(c, "tools", fmt::format("{}", tools.size()));
    // The server's own list: the card tells what `--mcp` serves.
    const std::vector<std::string_view> resources = resource_uris();
    kv_row(c, "resources", fmt::format("{}", resources.size()));
    kv_row(c, "catalogue", fmt::format("{} cells", state.catalogue.cells.size()));
    c.space(8);
    c.horizontal_wrapped([&](Ui& row) {
      for (std::size_t i = 0; i < tools.size(); ++i) {
        IdScope id(static_cast<int>(i));
        chip(row, tools[i].name);
      }
    });
    c.space(8);
    c.horizontal_wrapped([&](Ui& row) {
      for (std::string_view resource : resources) chip(row, resource);
    });
  });
}

}  // namespace

void connect_page(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  screen_header(ui, theme.palette.accent(), "transport", "Connect", kLede);

  ConnectFields& shown = state.connect;
  // The path lookup and the formatting run only while no executable text is stored. Resetting that
  // field is what makes the next call rebuild both the text and the snippets; changing the
  // environment alone leaves the shown snippets as they are.
  if (!shown.shown_executable) {
    shown.shown_executable = screens::executable_text(platform::executable_path());
    // The agent's server is started with the variables that chose this window's folders.
    const screens::SnippetContext context = screens::window_snippet_context();
    // Clearing first keeps one snippet per client after a rebuild; leftovers would shift the new
    // ones away from their indices in kClientConfigs.
    shown.shown_snippets.clear();
    for (const auto& client : screens::kClientConfigs) {
      shown.shown_snippets.push_back(client.format(*shown.shown_executable, context));
    }
  }
  // Refers into the state, so the stored text must not be reset while the columns are being drawn.
  const std::string& executable = *shown.shown_executable;
  ui.columns(2, [&](std::span<Ui> cols) { connect_screen(cols, state, executable); });
  ui.space(16);

  card(ui, theme, "client configurations", [&](Ui& c) {
    for (std::size_t i = 0; i < screens::kClientConfigs.size(); ++i) {
      const auto& client = screens::kClientConfigs[i];
      // Each row has a button labelled "Copy"; the index keeps their ids apart.
      IdScope id(static_cast<int>(i));
      // Relies on the snippets having been pushed in kClientConfigs order: index 3 is the Codex
      // row and its TOML text.
      const std::string& snippet = shown.shown_snippets[i];
      c.horizontal([&](Ui& row) { client_config_row(row, client.label, client.where, theme, snippet); });
      c.label(snippet, FontId::mono(10), palette_color(Slot::Dim));
      c.space(10);
    }
    c.label_wrapped(kPathNote, FontId::mono(9), palette_color(Slot::Faint));
  });
  ui.space(16);

  card(ui, theme, "the tools", [&](Ui& c) {
    const auto& tools = embedded_tool_entries();
    for (std::size_t i = 0; i < tools.size(); ++i) {
      IdScope id(static_cast<int>(i));
      c.horizontal_wrapped([&](Ui& row) { tool_row(row, tools[i].name, theme, tools[i].description); });
      c.space(4);
    }
  });
}

// Needs at least two columns, since both are indexed without a check; connect_page asks for
// exactly two.
void connect_screen(std::span<Ui> columns, AppState& state, std::string_view executable) {
  server_card(columns[0], state, executable);
  agent_card(columns[1], state);
}

void client_config_row(Ui& row, std::string_view label, std::string_view where, const ThemeState& theme,
                       std::string_view snippet) {
  row.label_nowrap(label, FontId::prop(13), palette_color(Slot::Text));
  row.label_nowrap(where, FontId::mono(9), palette_color(Slot::Faint));
  row.right_to_left([&](Ui& right) {
    // The view is copied into a string of its own for the clipboard call, and the full snippet is
    // passed whatever the label shows.
    if (action_button(right, theme, "Copy", false).clicked) right.shell().host().set_clipboard(std::string(snippet));
  });
}

void tool_row(Ui& row, std::string_view name, const ThemeState& theme, std::string_view description) {
  row.sized_label({200, 18}, name, FontId::mono(10.5f), theme.palette.accent());
  row.label_wrapped(description, FontId::prop(11.5f), palette_color(Slot::Dim));
}

void test_connection(AppState& state, Ui& row) {
  // The frame pass polls a test under way; a click starts one only when none runs.
  SelfTest& test = state.connect.self_test;
  // The button call stands left of the && so that it is drawn on every frame; with the running
  // check first, it would vanish during a test.
  if (action_button(row, state.theme_state, "Test connection", true).clicked && !test.running()) {
    // A non-empty argument list in the state replaces the default command. The embedded tool count
    // is handed over along with whichever command is used.
    test.start(state.connect.self_test_argv.empty() ? self_test_command() : state.connect.self_test_argv,
               embedded_tool_count());
    // A test that could not even start has its outcome now.
    if (auto outcome = test.poll()) state.connect.last_test_result = std::move(*outcome);
  }
  if (action_button(row, state.theme_state, "Open Ovix", false).clicked) navigate(state, Screen::Ovix);
}

}  // namespace orv
