/*
 * Draws the Ovix screen: the sidecar's process card and log tail side by side, then the routing
 * contract, then the notices. The process card is also where control happens, since its buttons
 * act while it is being drawn and may add to state.notices. The result of the last action is kept
 * in state.ovix, because a click is seen in a single pass while its message has to stay. The path
 * of the executable is cached there too, and looked up again only under the conditions in
 * executable_text.
 */
#include "screens/ovix/ovix.hpp"

#include <cstdlib>
#include <string_view>

#include "catalog/rule_classification.hpp"
#include "screens/ovix/sidecar_controls.hpp"
#include "screens/pieces/control_pieces.hpp"
#include "shell/app_state.hpp"
#include "shell/widgets.hpp"
#include "sidecar/log_tail.hpp"
#include "sidecar/process.hpp"
#include "sidecar/settings.hpp"

namespace orv {

namespace {

constexpr std::string_view kExampleTask = "review this diff for a credential leak, then run the tests";

const char* yes_no(bool b) { return b ? "true" : "false"; }

// The variables the lookup reads, as one text to compare.
std::string lookup_inputs() {
  std::string inputs;
  for (const char* name : {"ORVELANT_OVIX_SERVE", "WENDIMOOR_OVIX_SERVE", "PATH"}) {
    const char* v = std::getenv(name);
    inputs += v ? v : "\x01";  // unset differs from empty
    // Ends each value, so that text moving from one variable to its neighbour cannot produce the
    // same joined string.
    inputs += '\0';
  }
  return inputs;
}

// What runs, or what Start would run: the user sees the choice before pressing the button. The
// lookup walks folders and PATH, so it runs when the screen opens, after Start and when one of
// its variables changed, not on every pass.
const std::string& executable_text(AppState& state) {
  OvixFields::SidecarLookup& l = state.ovix.ovix_lookup;
  if (state.sidecar.process) {
    l.stale = true;  // the process may end; the next lookup is fresh
    l.text = state.sidecar.process->executable().string();
  } else {
    std::string inputs = lookup_inputs();
    // A gap in the pass numbers means the screen was not drawn in between. Last drawn in pass 7
    // and now in pass 8, the text is kept; now in pass 20, the lookup runs again.
    if (l.stale || l.drawn_pass + 1 != state.pass_count || inputs != l.inputs) {
      auto found = find_sidecar_executable();
      // A failed lookup is cached like a found path, so a missing executable does not cause a new
      // search on every pass.
      l.text = found ? found->string() : std::string("not found");
      l.inputs = std::move(inputs);
      l.stale = false;
    }
  }
  l.drawn_pass = state.pass_count;
  return l.text;
}

void contract_card(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "the route_task contract", [&](Ui& c) {
    c.label("Ovix supplies the field of view; every cell still has to earn its place with its own text.",
            FontId::prop(12.5f), palette_color(Slot::Text));
    c.space(8);
    for (const char* line : {
             "prompt → Ovix (one loopback call) → task family · complexity · needs tools · security",
             "reference scoring over ALL 21,505 cells → literal terms, latent terms, salience, intent fit",
             "funnel → matched · identity · primary (score ≥ 6.0 and ≥ 45% of the best answer) · adjacent",
             "RoutePlan → skills, adjacent pool, funnel counts, always-on presets, the install step",
         }) {
      c.label(line, FontId::prop(10), palette_color(Slot::Dim));
      c.space(3);
    }
    c.space(10);
    kicker_label(c, "two floors survive a weak classification", palette_color(Slot::Faint));
    c.space(4);
    c.label("A task that names a file, repo, test or build is always a tool task, and a security word always "
            "forces the frontier tier. Ovix's needsTools and securitySensitive can only raise the plan, never "
            "lower it.",
            FontId::prop(12), palette_color(Slot::Dim));
    c.space(12);
    // Classified in this process by the rules, so the rows below show a real result even when no
    // sidecar runs.
    const TaskClassification example = classify_by_rules(kExampleTask);
    kv_row(c, "family", example.taskFamily);
    kv_row(c, "complexity", example.complexity);
    kv_row(c, "needs tools", yes_no(example.needsTools));
    kv_row(c, "security", yes_no(example.securitySensitive));
    kv_row(c, "tier", example.modelTier);
  });
}

}  // namespace

// Needs at least two columns. The state and executable rows are drawn before the buttons, so the
// effect of a click reaches those rows in the next pass.
void sidecar_panel(AppState& state, std::span<Ui> columns) {
  OvixSettings& settings = state.sidecar;
  const ThemeState& theme = state.theme_state;
  card(columns[0], theme, "process", [&](Ui& c) {
    const bool stopping = sidecar_stopping(settings);
    // A managed process takes precedence over "stopping", which is shown only while
    // settings.process is empty.
    kv_row(c, "state", settings.process ? "managed · running" : stopping ? "stopping" : "not started");
    kv_row(c, "endpoint", settings.baseUrl);
    kv_row(c, "executable", executable_text(state));
    // Read on every pass, with the same reading Start applies.
    kv_row(c, "autostart", autostart_now() ? "on" : "disabled");
    kv_row(c, "health", "0.7s starting · 6s ready · 3s down");
    c.space(10);
    // sidecar_controls reports only whether Start was pressed; what an action had to say is found
    // by comparing the number of notices before and after.
    const std::size_t notices_before = state.notices.size();
    const bool started = sidecar_controls(settings, theme, state.notices, c);
    if (state.notices.size() > notices_before) {
      state.ovix.ovix_action_notice = state.notices.back();
      // A notice that arrives with Start is treated as a failure and drawn in the danger colour.
      // One from Probe alone is an answer, and is drawn dim.
      state.ovix.ovix_action_failed = started;
    } else if (started) {
      // A start without a notice clears the message left by an earlier action; a pass without a
      // click leaves it standing.
      state.ovix.ovix_action_notice.reset();
    }
    // The executable row has already been drawn in this pass, so the flag makes the next one
    // without a managed process search again.
    if (started) state.ovix.ovix_lookup.stale = true;
    if (state.ovix.ovix_action_notice) {
      screens::action_error_line(c, *state.ovix.ovix_action_notice,
                                 state.ovix.ovix_action_failed ? kDangerText : palette_color(Slot::Dim));
    }
    c.space(8);
    c.label("Set ORVELANT_OVIX_SERVE to an explicit executable, ORVELANT_OVIX_URL to another loopback endpoint, "
            "or ORVELANT_OVIX_AUTOSTART=0 to keep process management to yourself.",
            FontId::prop(9), palette_color(Slot::Faint));
  });
  card(columns[1], theme, "log tail", [&](Ui& c) {
    const auto& lines = state.ovix.ovix_log_tail.tail(settings.logPath);
    // No result and an empty list differ: the first shows the hint, the second leaves the card's
    // body blank.
    if (!lines) {
      c.label("No log yet. The sidecar's output goes to ovix.log beside the workspace.", FontId::prop(10),
              palette_color(Slot::Faint));
      return;
    }
    // One row per line, however long: the file keeps the whole line.
    const FontId font = FontId::prop(9.5f);
    for (const std::string& line : *lines) {
      c.label_nowrap(c.painter().fit_text(line, font, c.available_width()), font, palette_color(Slot::Dim));
    }
  });
}

void ovix_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "optional router", "Ovix",
                "Ovix classifies a task; it never reads the catalogue. One MCP server is registered — Orvelant — and "
                "route_task reaches Ovix through it.");
  ui.columns(2, [&](std::span<Ui> cols) {
    sidecar_panel(state, cols);
  });
  ui.space(16);
  contract_card(state, ui);
  // Checked after the panel has run, so a notice from a button pressed in this pass already
  // appears in the list.
  if (!state.notices.empty()) {
    ui.space(16);
    card(ui, state.theme_state, "last signals", [&](Ui& c) {
      int i = 0;
      for (const std::string& notice : state.notices) {
        // Ids come from the position, not the text, so the same notice given twice still gets two
        // separate rows.
        IdScope guard(i++);
        c.label_lines(notice, FontId::prop(12), palette_color(Slot::Dim), screens::kMessageLines);
      }
    });
  }
}

}  // namespace orv
