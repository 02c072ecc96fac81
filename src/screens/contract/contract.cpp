/*
 * Draws the contract editor over a working copy and decides what becomes of that copy. A pass
 * first refreshes the draft from the cached contract, then lets the cards edit it in place while
 * one Edits value gathers whether anything changed. The draft keeps the contract and revision it
 * was taken from, which is how the user's edits are told apart from a change made elsewhere.
 * Clicks on the bar are acted on last, once drawing is done. A save goes to the linked workspace
 * or into the local cache, and one that succeeds takes the draft afresh.
 */
#include "screens/contract/contract.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "control/unsent.hpp"
#include "control/actions.hpp"
#include "control/contract.hpp"
#include "control/control_file.hpp"
#include "control/sync.hpp"
#include "core/time_format.hpp"
#include "core/unicode.hpp"
#include "screens/pieces/control_pieces.hpp"
#include "screens/pieces/pieces.hpp"
#include "shell/app_state.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

constexpr float kItemGap = 8;  // the style's horizontal item spacing
constexpr std::string_view kChangedUnderEdits =
    "The stored contract changed since you began editing; saving puts this copy in its place.";

// Works out a button's width before the button exists: the label measured at size 13 plus 22 for
// its padding. The rows need it early because the text field is submitted first and must leave
// room for the button after it.
float button_width(Ui& ui, std::string_view label) {
  return ui.painter().layout_text(label, FontId::prop(13)).size.x + 22;
}

// A row's leading marker, centred on the row's buttons (the row's tallest items).
void marker(Ui& row, std::string_view text, FontId font, Rgba color) {
  constexpr float kButtonHeight = 30;
  row.sized_label({row.painter().layout_text(text, font).size.x, kButtonHeight}, text, font, color);
}

// Copy, source and revision are taken together and the edited flag is cleared. refresh_draft and
// footer compare the cache with these fields, so updating one without the others would make an
// untouched draft look stale or hide a real change.
void take_afresh(AppState& state) {
  state.contract.contract_draft = state.control.contract;
  state.contract.contract_draft_source = state.control.contract;
  state.contract.contract_draft_revision = state.control.account.revision;
  state.contract.contract_draft_edited = false;
}

// The copy follows the cache while the user has not touched it.
void refresh_draft(AppState& state) {
  // The first pass has no copy yet. Later code dereferences the optional without checking, and
  // relies on this line having filled it.
  if (!state.contract.contract_draft) return take_afresh(state);
  if (state.contract.contract_draft_edited) {
    // A sync that brought a newer revision but the same contract leaves the edits based on what
    // is stored: they go out against that revision, with nothing of anyone's to overwrite.
    if (state.contract.contract_draft_source == state.control.contract) {
      state.contract.contract_draft_revision = state.control.account.revision;
    }
    // When the stored contract did change, neither the edits nor the old revision is touched:
    // footer then shows the warning, and the draft still records what it was based on.
    return;
  }
  // An untouched copy is replaced when either part differs. With the same contract text at
  // revision 8 instead of 7 it is still retaken, so a later save starts from 8.
  if (state.contract.contract_draft_source != state.control.contract ||
      state.contract.contract_draft_revision != state.control.account.revision) {
    take_afresh(state);
  }
}

// Collects the changes of one pass. Cards set it through note or directly after adding or removing
// an entry, and contract_screen turns it into the lasting edited flag at the end.
struct Edits {
  bool changed = false;
  // Once true it stays true for the pass, so an unchanged field drawn after a changed one does not
  // cancel it.
  void note(const Response& r) { changed = changed || r.changed; }
};

void figures(Ui& ui, const Contract& c, const ThemeState& theme) {
  const int decided = contract_decided_count(c);
  ui.columns(3, [&](std::span<Ui> cols) {
    screens::figure_tile(cols[0], "decisions", fmt::format("{}/5", decided), "implementation surface");
    screens::figure_tile(cols[1], "rules", fmt::format("{}", c.rules.size()), "checked by every release");
    screens::figure_tile(cols[2], "answers", fmt::format("{}", c.decisions.size()),
                         "questions that changed the build");
  });
  ui.space(8);
  // The cast keeps this from being an integer division: 3 decided fields give 0.6, where 3 / 5
  // would give 0.
  screens::progress_bar(ui, theme.palette.accent(), static_cast<float>(decided) / 5.0f, 4);
  ui.space(4);
  const DecidedLine line = decided_line(decided);
  ui.label(line.text, FontId::mono(9), line.complete ? theme.palette.accent() : palette_color(Slot::Faint));
}

// Edits the string in place and reports to edits. The key serves both as the visible caption and
// as the field's id, so two fields drawn in the same id scope need different keys.
void field_editor(Ui& ui, std::string_view key, std::string& text, bool multiline, Edits& edits) {
  kicker_label(ui, key, palette_color(Slot::Faint));
  ui.space(2);
  TextEditOptions o;
  o.id = key;
  if (multiline) {
    constexpr std::string_view kHint = "What the agent should know before it writes code";
    o.hint = kHint;
    // Three lines at size 13 plus 12 for the margins: 51.
    o.height = 13 * 3 + 12;
    const Response r = ui.text_edit_multiline(text, o);
    edits.note(r);
    // The toolkit's multi-line field shows no hint of its own.
    if (text.empty() && !r.has_focus) {
      // The hint is painted over the field's own rectangle after the field is drawn, and
      // disappears once the field has focus or text, so that it does not lie under what is being
      // typed.
      ui.painter().text({r.rect.x0 + 8, r.rect.y0 + 6}, Align2::left_top(), kHint, FontId::prop(13),
                        palette_color(Slot::Faint));
    }
  } else {
    o.hint = "Not decided yet";
    edits.note(ui.text_edit(text, o));
  }
  ui.space(4);
}

void implementation_card(AppState& state, Ui& ui, Contract& c, Edits& edits) {
  card(ui, state.theme_state, "the decisions", [&](Ui& k) {
    field_editor(k, "summary", c.summary, true, edits);
    k.space(8);
    // The width tested is the one inside the card, which is why this threshold is separate from
    // the one that places whole cards side by side.
    if (contract_fields_in_pairs(k.available_width())) {
      auto pair = [&](auto&& left, auto&& right) {
        k.columns(2, [&](std::span<Ui> cols) {
          left(cols[0]);
          right(cols[1]);
        });
      };
      pair([&](Ui& l) { field_editor(l, "frontend", c.frontend, false, edits); },
           [&](Ui& r) { field_editor(r, "database", c.database, false, edits); });
      k.space(6);
      pair([&](Ui& l) { field_editor(l, "accounts", c.accounts, false, edits); },
           [&](Ui& r) { field_editor(r, "billing", c.billing, false, edits); });
      k.space(6);
      pair([&](Ui& l) { field_editor(l, "deployment", c.deployment, false, edits); },
           [&](Ui& r) {
             // Five fields leave the sixth place of the paired layout free, and this note fills
             // it; the 14 units above bring it down from the caption line beside it.
             r.space(14);
             r.label("A deployment URL is also what the browser check loads.", FontId::prop(11.5f),
                     palette_color(Slot::Faint));
           });
    } else {
      field_editor(k, "frontend", c.frontend, false, edits);
      field_editor(k, "database", c.database, false, edits);
      field_editor(k, "accounts", c.accounts, false, edits);
      field_editor(k, "billing", c.billing, false, edits);
      field_editor(k, "deployment", c.deployment, false, edits);
    }
  });
}

// Holds views, not strings, so the texts must outlive the card; both users pass literals from
// static constants.
struct ListTexts {
  std::string_view title, empty, marker, entry_hint, add_hint;
  bool accent_marker;
};

// The shared body of the rules and questions cards. It edits the list in place, while new_entry
// belongs to the screen state so that a half-typed line survives from one pass to the next.
void text_list_card(AppState& state, Ui& ui, const ListTexts& t, std::vector<std::string>& list,
                    std::string& new_entry, Edits& edits) {
  IdScope card_guard(t.title);  // both cards have rows of "×" buttons and an "Add"
  card(ui, state.theme_state, t.title, [&](Ui& c) {
    if (list.empty()) c.label(t.empty, FontId::prop(12), palette_color(Slot::Dim));
    // A click is only remembered here. Erasing inside the loop would shift the later entries under
    // the index and skip one of them in this pass.
    std::optional<std::size_t> removed;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The buttons share one label, so the row index is what keeps their ids apart.
      IdScope guard(static_cast<int>(i));
      c.horizontal([&](Ui& row) {
        marker(row, t.marker, FontId::mono(10),
               t.accent_marker ? palette_color(Slot::Accent) : palette_color(Slot::Faint));
        // The field takes what the button and one gap leave, but at least 40. With 500 available
        // and a button 32 wide it gets 460; with 70 available the sum gives 30 and the field gets
        // 40.
        const TextEditOptions o = text_field(
            {}, t.entry_hint, std::max(40.0f, row.available_width() - button_width(row, "\u00d7") - kItemGap));
        edits.note(row.text_edit(list[i], o));
        if (action_button(row, state.theme_state, "\u00d7", false).clicked) removed = i;
      });
      c.space(3);
    }
    if (removed) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(*removed));
      // Removal has no field response to note, so the change is recorded by hand.
      edits.changed = true;
    }
    c.space(6);
    c.horizontal([&](Ui& row) {
      const TextEditOptions o =
          text_field({}, t.add_hint, std::max(40.0f, row.available_width() - button_width(row, "Add") - kItemGap));
      // Typing here is not noted as an edit: the text is not part of the contract until Add is
      // clicked, and a draft that counts as untouched may still follow the cache meanwhile.
      row.text_edit(new_entry, o);
      if (action_button(row, state.theme_state, "Add", false).clicked) {
        std::string trimmed(unicode::trim(new_entry));
        // Blank input adds nothing and leaves the field as it is.
        if (!trimmed.empty()) {
          list.push_back(std::move(trimmed));
          new_entry.clear();
          edits.changed = true;
        }
      }
    });
  });
}

void rules_card(AppState& state, Ui& ui, Contract& c, Edits& edits) {
  static constexpr ListTexts kRules{"permanent rules", "No rule yet. A release pipeline can require at least one.",
                                    "\u2014", "A boundary that never changes per task", "Add a permanent rule", true};
  text_list_card(state, ui, kRules, c.rules, state.contract.new_rule, edits);
}

void questions_card(AppState& state, Ui& ui, Contract& c, Edits& edits) {
  static constexpr ListTexts kQuestions{"open questions", "The contract is closed: no open question remains.", "?",
                                        "What still needs an answer?", "Add an open question", false};
  text_list_card(state, ui, kQuestions, c.openQuestions, state.contract.new_question, edits);
}

void decisions_card(AppState& state, Ui& ui, Contract& c, Edits& edits) {
  card(ui, state.theme_state, "recorded answers", [&](Ui& k) {
    if (c.decisions.empty()) {
      k.label("No answer recorded yet. A decision is the question plus the answer the next agent should not have to "
              "rediscover.",
              FontId::prop(12), palette_color(Slot::Dim));
    }
    std::optional<std::size_t> removed;
    for (std::size_t i = 0; i < c.decisions.size(); ++i) {
      // Ids follow the position in the list, not the decision's own id, so after a removal the
      // later rows take over the ids of those before them.
      IdScope guard(static_cast<int>(i));
      Decision& d = c.decisions[i];
      k.horizontal([&](Ui& row) {
        // Measured before the marker is placed, so the question gets 42% of the whole row: 420 of
        // 1000. The answer's width is worked out later from what then remains.
        const float row_width = row.available_width();
        // Numbered from 01 for the reader, while the index used for removal counts from 0.
        marker(row, fmt::format("{:02}", i + 1), FontId::mono(9), palette_color(Slot::Faint));
        const TextEditOptions q = text_field({}, "The question", row_width * 0.42f);
        edits.note(row.text_edit(d.question, q));
        const TextEditOptions a =
            text_field({}, "The answer every agent starts from",
                       std::max(40.0f, row.available_width() - button_width(row, "remove") - kItemGap));
        edits.note(row.text_edit(d.answer, a));
        if (action_button(row, state.theme_state, "remove", false).clicked) removed = i;
      });
      k.space(4);
    }
    if (removed) {
      c.decisions.erase(c.decisions.begin() + static_cast<std::ptrdiff_t>(*removed));
      edits.changed = true;
    }
    k.space(8);
    section_divider(k, state.theme_state);
    k.space(8);
    k.horizontal([&](Ui& row) {
      const TextEditOptions q = text_field({}, "New question", row.available_width() * 0.40f);
      row.text_edit(state.contract.new_decision_question, q);
      const TextEditOptions a =
          text_field({}, "Answer", std::max(40.0f, row.available_width() - button_width(row, "Record") - kItemGap));
      row.text_edit(state.contract.new_decision_answer, a);
      if (action_button(row, state.theme_state, "Record", false).clicked) {
        std::string question(unicode::trim(state.contract.new_decision_question));
        std::string answer(unicode::trim(state.contract.new_decision_answer));
        // Both halves are needed. If either is blank after trimming, nothing is recorded and both
        // fields keep their text.
        if (!question.empty() && !answer.empty()) {
          // A clock reading before the epoch is stored as 0, so ids and timestamps are not
          // negative.
          const std::int64_t now = std::max<std::int64_t>(0, ui.shell().clock().wall_ms());
          // The id is built from the count before the new entry goes in: with two decisions
          // recorded, the third gets the suffix 2.
          c.decisions.push_back(Decision{decision_id(now, c.decisions.size()), std::move(question),
                                         std::move(answer), now});
          state.contract.new_decision_question.clear();
          state.contract.new_decision_answer.clear();
          edits.changed = true;
        }
      }
    });
  });
}

// Carries the clicks out of the drawing code, so that contract_screen can act on them after the
// footer is drawn and the edits are noted.
struct BarClicks {
  bool save = false;
  bool sync = false;
};

// The status text describes the draft's last update next to the cached revision, so the two can
// come from different moments while edits are held.
BarClicks save_bar(AppState& state, Ui& ui, const Contract& draft) {
  BarClicks clicks;
  ui.horizontal([&](Ui& row) {
    clicks.save = action_button(row, state.theme_state, "Save contract", true).clicked;
    clicks.sync = action_button(row, state.theme_state, "Sync from workspace", false).clicked;
    row.label_nowrap(contract_status_text(state.link.linked(), state.control.account.revision, draft),
                     FontId::mono(9), palette_color(Slot::Faint));
  });
  return clicks;
}

// Needs a draft, which refresh_draft provides at the start of the pass. The draft is used by
// reference, and take_afresh at the end overwrites that same object, so nothing may read it
// afterwards expecting the user's text.
void save_contract(AppState& state, Ui& ui) {
  state.contract.contract_error.reset();
  const Contract& draft = *state.contract.contract_draft;
  // Without both a project id and a link, the contract is written to the local cache instead.
  if (!state.control.account.projectId.empty() && state.link.linked()) {
    // The copy goes out with the revision it was taken from, so stale edits meet the hosted
    // conflict. Once the footer has said that the stored contract changed under them, saving is
    // the user's choice to put this copy in its place: it goes out against the revision now
    // cached. The cache changes only when the hosted side takes it, so a refused push never
    // reaches control.json and the edits stay.
    const std::uint64_t revision = state.contract.contract_warning_seen ? state.control.account.revision
                                                                        : state.contract.contract_draft_revision;
    // Say the copy was taken at revision 7 and the cache now holds 9 with another contract. Before
    // the warning has been shown the push carries 7; afterwards it carries 9.
    auto pushed = push_contract(state.link, state.control.account.projectId, draft, revision);
    if (!pushed) {
      state.contract.contract_error = pushed.error();
      // Leaving here skips take_afresh, so the draft and its edited flag stay for another try.
      return;
    }
    mark_contract_sent(state.control, draft);
    adopt_snapshot(state, *pushed, std::string("contract saved to the workspace"));
  } else {
    // Decisions recorded here wait for the next push.
    mark_new_decisions(state.control, state.control.contract, draft);
    state.control.contract = draft;
    // Time and writer are stamped on the cached contract, as the draft is read-only here;
    // take_afresh then brings them into the copy.
    state.control.contract.updatedAt = std::max<std::int64_t>(0, ui.shell().clock().wall_ms());
    state.control.contract.updatedBy = "this machine";
    save_control(state);
    set_control_notice(state, "contract saved locally; link a workspace to share it");
  }
  take_afresh(state);
}

// The bar's sync: its failure shows under the bar, where the button is, not only on Workspace;
// the next sync or save that goes through takes it away.
void sync_from_bar(AppState& state) {
  // A sync that goes through replaces the draft, unsaved edits included. One that fails leaves the
  // draft alone and shows the link's error.
  if (sync_control(state)) {
    state.contract.contract_error.reset();
    take_afresh(state);
  } else {
    state.contract.contract_error = state.link_error;
  }
}

// One line under the bar: the newest of the screen's messages, so that an old warning or a
// minutes-old failure does not stand beside what the last action said.
void footer(AppState& state, Ui& ui) {
  // Another writer (an agent's tools, a sync) changed the stored contract under these edits.
  const bool warning =
      state.contract.contract_draft_edited && state.contract.contract_draft_source != state.control.contract;
  // A sequence number is drawn only when the warning first appears. Drawing one on each pass would
  // keep the warning newest and hide any later error or notice.
  if (warning && !state.contract.contract_warning_seen) state.contract.contract_warning_seq = ++state.message_seq;
  // Also read by save_contract, which runs after this in the pass. It falls back to false once the
  // draft matches its source again, so a later change counts as a new warning.
  state.contract.contract_warning_seen = warning;
  // The error is set elsewhere without a number, so a difference from the last one seen is what
  // marks it as new. Clearing it updates the seen value but uses up no number.
  if (state.contract.contract_error != state.contract.contract_error_seen) {
    state.contract.contract_error_seen = state.contract.contract_error;
    if (state.contract.contract_error) state.contract.contract_error_seq = ++state.message_seq;
  }
  const std::string* notice = screens::own_control_notice(state, Screen::Contract);

  // The candidates are tried in turn, and a later one wins if nothing is chosen yet or its number
  // is higher. With warning 4, error 6 and notice 5, the error replaces the warning and the notice
  // then fails against 6.
  std::uint64_t newest = 0;
  std::string_view text;
  FontId font = FontId::prop(12);
  Rgba color = kWarning;
  if (warning) {
    newest = state.contract.contract_warning_seq;
    text = kChangedUnderEdits;
  }
  if (state.contract.contract_error && (text.empty() || state.contract.contract_error_seq > newest)) {
    newest = state.contract.contract_error_seq;
    text = *state.contract.contract_error;
    color = kDangerText;
  }
  if (notice && (text.empty() || state.control_notice_seq > newest)) {
    text = *notice;
    font = FontId::mono(9.5f);
    color = state.theme_state.palette.accent();
  }
  if (text.empty()) return;
  ui.space(8);
  ui.label_lines(text, font, color, screens::kMessageLines);
}

}  // namespace

DecidedLine decided_line(int decided_count) {
  // Any count from 5 up is complete, in step with the five fields the figures are measured
  // against.
  if (decided_count >= 5) return {"Every implementation field is decided.", true};
  return {"A field still saying \u201cNot decided yet\u201d blocks the Release pipeline.", false};
}

std::string decision_id(std::int64_t now_ms, std::size_t decisions_before) {
  // For example, time 1700000000000 with 3 earlier decisions gives "decision-1700000000000-3". The
  // count keeps two answers added in the same millisecond apart.
  return fmt::format("decision-{}-{}", now_ms, decisions_before);
}

std::string contract_status_text(bool linked, std::uint64_t revision, const Contract& draft) {
  if (!linked) return "not linked \u00b7 saves stay on this machine";
  // An empty writer stands for a contract that was not updated yet, so its timestamp is not shown.
  const std::string updated =
      draft.updatedBy.empty() ? std::string("never")
                              : fmt::format("{} by {}", format_timestamp(draft.updatedAt), draft.updatedBy);
  return fmt::format("revision {} \u00b7 updated {}", revision, updated);
}

// The limit itself does not count: at exactly 900 the cards are stacked.
bool contract_cards_side_by_side(float available_width) { return available_width > 900; }
bool contract_fields_in_pairs(float content_width) { return content_width > 760; }

void contract_screen(AppState& state, Ui& ui) {
  // Has to come before the dereference below, since it is what guarantees that a draft exists.
  refresh_draft(state);
  Contract& draft = *state.contract.contract_draft;
  Edits edits;

  screen_header(ui, state.theme_state.palette.accent(), "shared context", "Project Contract",
                "Frontend, database, accounts, billing, deployment and the rules that never change. Every agent loads this page instead of asking again, and every release pipeline validates it before it ships.");
  figures(ui, draft, state.theme_state);
  ui.space(14);
  implementation_card(state, ui, draft, edits);
  ui.space(14);
  if (contract_cards_side_by_side(ui.available_width())) {
    ui.columns(2, [&](std::span<Ui> cols) {
      rules_card(state, cols[0], draft, edits);
      questions_card(state, cols[1], draft, edits);
    });
  } else {
    rules_card(state, ui, draft, edits);
    ui.space(14);
    questions_card(state, ui, draft, edits);
  }
  ui.space(14);
  decisions_card(state, ui, draft, edits);
  ui.space(14);
  const BarClicks clicks = save_bar(state, ui, draft);
  // Drawn before the clicks are handled, so the outcome of a save or sync appears on the next
  // pass.
  footer(state, ui);
  // Set before the save, because a successful save clears the flag. In the opposite order, a field
  // changed in the same pass would mark the fresh copy as edited.
  if (edits.changed) state.contract.contract_draft_edited = true;

  if (clicks.save) save_contract(state, ui);
  // Without a link the click has no effect.
  if (clicks.sync && state.link.linked()) sync_from_bar(state);
}

}  // namespace orv
