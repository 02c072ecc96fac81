// The Approvals screen: the pending requests as cards with the one shared note and the decision
// buttons, then the decided requests as a history.
#include "screens/approvals/approvals.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "control/actions.hpp"
#include "control/sync.hpp"
#include "core/time_format.hpp"
#include "screens/pieces/control_pieces.hpp"
#include "screens/pieces/pieces.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

// At most one per pass; a later click replaces an earlier one.
struct ApprovalDecision {
  std::string id;
  std::string run_id;
  std::string decision;  // "approve" or "reject"
};

// Draws the count and the "Sync" button, then runs the sync after the row is laid out. `waiting`
// is counted by the caller from its own copy, so a sync started here doesn't change the number
// until the next pass.
void approvals_header(AppState& state, Ui& ui, std::size_t waiting) {
  const ThemeState& theme = state.theme_state;
  bool sync = false;
  ui.horizontal([&](Ui& row) {
    row.label_nowrap(fmt::format("{} waiting", waiting), FontId::mono(10),
                     waiting > 0 ? kWarning : theme.palette.accent());
    // The button is drawn whether or not the workspace is linked, but a click counts only while it
    // is; otherwise the label beside it says why.
    sync = action_button(row, theme, "Sync", false).clicked && state.link.linked();
    if (!state.link.linked()) {
      row.label_nowrap("cached \u00b7 link the workspace to decide", FontId::mono(9), theme.palette.faint());
    }
  });
  // Drawn before the sync below runs, so a new failure, or the clearing of an old one, shows from
  // the next pass.
  if (state.approvals.sync_error) screens::action_error_line(ui, *state.approvals.sync_error);
  // Its failure shows under the button, where a success's notice shows; Workspace has it too.
  if (sync) {
    // A failure without a link_error still stores an empty string: the optional must hold a value
    // for the error line to be drawn at all.
    if (sync_control(state)) state.approvals.sync_error.reset();
    else state.approvals.sync_error = state.link_error.value_or(std::string());
  }
}

void approval_rows(Ui& ui, const Approval& a) {
  kv_row(ui, "target", a.target);
  kv_row(ui, "risk", a.risk);
  kv_row(ui, "requested", format_timestamp(a.createdAt));
}

// Only records the click in `decision`; nothing is sent from here. The caller acts on it once all
// the cards are drawn.
void decision_buttons(AppState& state, Ui& ui, const Approval& a, std::optional<ApprovalDecision>& decision) {
  const ThemeState& theme = state.theme_state;
  ui.horizontal([&](Ui& row) {
    if (action_button(row, theme, "Approve", true).clicked) decision = ApprovalDecision{a.id, a.runId, "approve"};
    if (danger_button(row, "Reject").clicked) decision = ApprovalDecision{a.id, a.runId, "reject"};
    if (!a.runId.empty()) {
      if (action_button(row, theme, "Inspect run", false).clicked) {
        // The run is selected before the screen changes, so Pipelines has its detail to show.
        state.pipelines.selected_run = a.runId;
        navigate(state, Screen::Pipelines);
      }
    } else {
      row.label_nowrap("standalone request", FontId::mono(8.5f), theme.palette.faint());
    }
  });
}

void decided_approval_row(AppState& state, Ui& ui, const Approval& a) {
  const Palette& pal = state.theme_state.palette;
  ui.horizontal([&](Ui& row) {
    // Any status other than exactly "approved" takes the danger colour, not just a rejection.
    row.label_nowrap(a.status, FontId::mono(9), a.status == "approved" ? pal.accent() : kDangerText);
    // Wide enough for a whole decision time with its zone, so it never runs into the status or the action.
    row.sized_label({130, 18}, a.decidedAt ? format_timestamp(*a.decidedAt) : std::string("\u2014"),
                    FontId::mono(8.5f), pal.faint());
    row.label_fit(a.action, FontId::prop(11.5f), pal.text());
  });
}

// Sends one decision. Both failures return early with the note kept, so the user can try again
// without typing it anew; only a decision that went through clears it, syncs and sets the notice.
void decide(AppState& state, const ApprovalDecision& d) {
  state.approvals.approval_error.reset();
  // Set ahead of the checks so that either failure below finds its card. With the reset above, one
  // approval at most carries an error.
  state.approvals.approval_error_id = d.id;
  if (!state.link.linked()) {
    state.approvals.approval_error = "Link the workspace before deciding: the decision must resume the hosted run.";
    return;
  }
  Approval target;
  target.id = d.id;
  target.runId = d.run_id;
  if (Status sent = decide_approval(state.link, target, d.decision, state.approvals.approval_note); !sent) {
    state.approvals.approval_error = sent.error();
    return;
  }
  // The note is shared by all cards: left in place, it would go out with the next decision too.
  state.approvals.approval_note.clear();
  sync_control(state);
  set_control_notice(state, d.decision == "approve" ? "approved \u00b7 the run continued" : "rejected \u00b7 the run stopped");
}

}  // namespace

void approvals_screen(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  const Palette& pal = theme.palette;
  screen_header(ui, pal.accent(), "human in the loop", "Approvals",
                "Nothing touches production until you approve the exact action. A rejection stops the run and "
                "stays in the history with the note you wrote.");
  screens::control_notice_line(ui, state, Screen::Approvals);

  // Copied first: a sync run by a button below changes what is shown only from the next pass.
  std::vector<Approval> pending;
  std::vector<Approval> decided;
  // Whatever isn't exactly "pending" lands in the history, an unknown status included.
  for (const Approval& a : state.control.approvals) (a.status == "pending" ? pending : decided).push_back(a);

  approvals_header(state, ui, pending.size());
  ui.space(10);
  if (pending.empty()) {
    screens::section_title(ui, "Nothing is waiting on you",
                  "Run the Release pipeline to exercise the gate. A run that would deliver to production creates an "
                  "approval request first.");
  }
  std::optional<ApprovalDecision> decision;
  int index = 0;
  for (const Approval& a : pending) {
    // The note field has the same id in each card, so the card's position keeps them apart.
    // Positions shift: of three cards 0, 1 and 2, the second becomes 0 once the first is decided.
    IdScope id(index++);
    card(ui, theme, "approval required", [&](Ui& c) {
      c.label_wrapped(a.action, FontId::prop(15), pal.text());
      c.space(5);
      approval_rows(c, a);
      c.space(7);
      // Every card edits the same string, so text typed in one appears in the others.
      c.text_edit(state.approvals.approval_note,
                  text_field("approval-note", "What did you verify? This note stays with the decision."));
      c.space(7);
      decision_buttons(state, c, a, decision);
      if (state.approvals.approval_error && state.approvals.approval_error_id == a.id)
        screens::action_error_line(c, *state.approvals.approval_error);
    });
    ui.space(10);
  }
  // `pending` still holds the approval just decided, so a new failure counts as on a card below
  // and shows there from the next pass.
  if (decision) decide(state, *decision);

  // An approval decided elsewhere since has no card left: its error shows under the list.
  const bool on_a_card = std::any_of(pending.begin(), pending.end(),
                                     [&](const Approval& a) { return a.id == state.approvals.approval_error_id; });
  if (state.approvals.approval_error && !on_a_card) screens::action_error_line(ui, *state.approvals.approval_error);
  if (!decided.empty()) {
    ui.space(6);
    card(ui, theme, "decisions", [&](Ui& c) {
      int row = 0;
      for (const Approval& a : decided) {
        IdScope id(row++);
        decided_approval_row(state, c, a);
        // A decision without a note takes no extra line.
        if (!a.note.empty()) c.label_wrapped("    " + a.note, FontId::prop(11), pal.dim());
        c.space(5);
      }
    });
  }
}

}  // namespace orv
