/*
 * Draws the integration catalogue as cards grouped by category, with a review card below them for
 * the chosen service. A Review click is noted while the list is drawn and handled after it: the
 * ticks are set up from the project's record, edited row by row in the shared integrations state,
 * and checked against the catalogue entry when Connect is pressed. Connect and Disconnect go out
 * over the workspace link, and each successful reply is adopted as the new state. A refusal or
 * failed request leaves its message in that same state, where the review card shows it on a later
 * pass.
 */
#include "screens/integrations/integrations.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "control/actions.hpp"
#include "control/sync.hpp"
#include "screens/pieces/control_pieces.hpp"
#include "screens/pieces/pieces.hpp"
#include "screens/pieces/text_rules.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

// Returns a pointer into control.integrations, or null when the project has no record for the key.
// Use it before that vector can change; adopting a snapshot is a reason to look the record up
// again.
const Integration* record_of(const Control& control, std::string_view key) {
  for (const Integration& i : control.integrations) {
    if (i.key == key) return &i;
  }
  return nullptr;
}

// Takes record_of's null as not connected, so callers can pass its result straight in.
bool is_connected(const Integration* record) { return record && record->status == "connected"; }

bool contains(const std::vector<std::string>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// A click is handed back through review_click instead of opening the review here, so the review
// state does not change while the remaining cards are being drawn.
void integration_card(AppState& state, Ui& ui, const CatalogIntegration& entry,
                      std::optional<std::string>& review_click) {
  const Integration* record = record_of(state.control, entry.key);
  card(ui, state.theme_state, std::nullopt, [&](Ui& c) {
    c.horizontal([&](Ui& row) {
      // The 20 held back from the name's width leaves room for the status dot at the right end of
      // the row.
      row.label_fit(entry.name, FontId::prop(13.5f), palette_color(Slot::Text), row.available_width() - 20);
      row.right_to_left([&](Ui& right) {
        const Rect cell = right.allocate_rect({4, 4});
        right.painter().circle_filled(cell.center(), 1.6f,
                                      is_connected(record) ? palette_color(Slot::Accent) : palette_color(Slot::Surface4));
      });
    });
    c.label(entry.category, FontId::mono(8.5f), palette_color(Slot::Faint));
    c.space(4);
    c.label(entry.blurb, FontId::prop(11.5f), palette_color(Slot::Dim));
    c.space(7);
    c.horizontal([&](Ui& row) {
      const StatusLabel status = integration_status_label(record, state.theme_state.palette);
      row.label_nowrap(status.text, FontId::mono(8.5f), status.color);
      row.label_nowrap(fmt::format("{} \u00b7 {} risk", screens::count_text(entry.scopes.size(), "scope", "scopes"),
                                   entry.risk),
                       FontId::mono(8.5f), palette_color(Slot::Faint));
      row.right_to_left([&](Ui& right) {
        if (action_button(right, state.theme_state, "Review", false).clicked) review_click = entry.key;
      });
    });
  });
}

// The list of ticked ids is the single source of truth for the box: ticked is a local copy made on
// each pass, and a change has to be written back to review_scopes to last.
void scope_row(AppState& state, Ui& ui, const Scope& scope) {
  ui.horizontal([&](Ui& row) {
    const bool drawn_ticked = contains(state.integrations.review_scopes, scope.id);
    bool ticked = drawn_ticked;
    const Response r = row.checkbox(ticked, "");
    // The box's own fill is the card's: an outline shows it unticked.
    row.painter().rect_stroke(r.rect, Rounding::same(3), 1,
                              r.hovered ? palette_color(Slot::Accent) : palette_color(Slot::LineStrong));
    // A cell of fixed width, whatever the id's length, makes the scope labels of all rows start at
    // the same x.
    const Rect id_cell = row.allocate_rect({150, 18});
    row.painter().text({id_cell.x0, id_cell.center().y}, Align2::left_center(), scope.id, FontId::mono(9.5f),
                       palette_color(Slot::Accent));
    row.label_nowrap(scope.label, FontId::prop(11.5f), palette_color(Slot::Text));
    row.right_to_left([&](Ui& right) {
      // A risk other than medium or high, including an unknown word, is drawn dim.
      const Rgba risk = scope.risk == "medium" ? kWarning
                        : scope.risk == "high" ? kDangerText
                                               : palette_color(Slot::Dim);
      right.label_nowrap(scope.risk, FontId::mono(8.5f), risk);
    });
    if (r.changed && ticked != drawn_ticked) {
      if (ticked) {
        // Appending keeps the order of ticking: tick a, tick b, untick a, tick a again gives b, a.
        // connect_scopes sends the ids in that order.
        state.integrations.review_scopes.push_back(scope.id);
      } else {
        std::erase(state.integrations.review_scopes, scope.id);
      }
    }
  });
}

// Collects the buttons of this pass in req and acts on them after the card is closed, so adopting
// a reply cannot change the state halfway through drawing. A message set by perform_review
// therefore appears on the next pass, since the error line has been passed by then.
void integration_review(AppState& state, Ui& ui, const CatalogIntegration& entry) {
  const bool connected = is_connected(record_of(state.control, entry.key));
  const bool linked = state.link.linked();
  ReviewRequests req;
  bool& connect = req.connect;
  bool& disconnect = req.disconnect;
  bool& close = req.close;

  card(ui, state.theme_state, fmt::format("{} \u00b7 scopes", entry.name), [&](Ui& c) {
    c.label(entry.blurb, FontId::prop(12), palette_color(Slot::Dim));
    c.space(6);
    c.label(fmt::format("{} requested \u00b7 {} risk. Nothing is granted until every one is confirmed.",
                        screens::count_text(entry.scopes.size(), "scope", "scopes"), entry.risk),
            FontId::prop(11.5f), palette_color(Slot::Faint));
    c.space(8);
    int i = 0;
    for (const Scope& s : entry.scopes) {
      // The checkboxes all have an empty label, so the row's index is what tells their ids apart.
      IdScope guard(i++);
      scope_row(state, c, s);
      c.space(3);
    }
    c.space(7);
    kicker_label(c, "review note (optional)", palette_color(Slot::Faint));
    c.text_edit(state.integrations.review_note, text_field("review-note", "Why this integration is needed"));
    c.space(9);
    c.horizontal([&](Ui& row) {
      // One of the two buttons is drawn, so connect and disconnect cannot both be set in a pass.
      if (connected) {
        disconnect = danger_button(row, "Disconnect").clicked;
      } else {
        connect = action_button(row, state.theme_state, "Connect with these scopes", true).clicked;
      }
      close = action_button(row, state.theme_state, "Close", false).clicked;
      if (!linked) row.label_nowrap("link the workspace to change this", FontId::mono(9), palette_color(Slot::Faint));
    });
    if (state.integrations.integration_error) {
      c.space(6);
      c.label_lines(*state.integrations.integration_error, FontId::prop(11.5f), kDangerText, screens::kMessageLines);
    }
  });

  perform_review(state, entry, req);
}

}  // namespace

// Handles at most one request, in the order close, connect, disconnect. A connect passes its local
// checks before anything is sent, and any early return leaves the review open with its ticks in
// place. Success leaves it open too: here the close branch alone resets reviewing_integration.
void perform_review(AppState& state, const CatalogIntegration& entry, ReviewRequests req) {
  if (req.close) {
    state.integrations.reviewing_integration.reset();
    return;
  }
  if (req.connect) {
    if (!state.link.linked()) {
      state.integrations.integration_error = "Link the workspace first: Workspace \u2192 Link.";
      return;
    }
    // The ticks are filtered against the entry, so an id it does not request is dropped and does
    // not count towards completeness.
    const ConnectScopes scopes = connect_scopes(entry, state.integrations.review_scopes);
    if (!scopes.complete) {
      state.integrations.integration_error = "Confirm every requested scope before connecting.";
      return;
    }
    // Cleared once the local checks have passed, so a message from an earlier attempt does not
    // outlive a successful one.
    state.integrations.integration_error.reset();
    // A copy, because the first adopt_snapshot below may replace the account while the second
    // request still needs the same project id.
    const std::string project = state.control.account.projectId;
    // A service without a record is first requested and then set to connected, which takes two
    // calls. One that already has a record, for example a proposed or disconnected one, goes
    // straight to the patch.
    if (!record_of(state.control, entry.key)) {
      auto posted = post_integration_request(state.link, project, entry.key);
      if (!posted) {
        state.integrations.integration_error = posted.error();
        return;
      }
      // Adopted without a message: the user is told of the outcome after the second call.
      adopt_snapshot(state, *posted);
    }
    auto patched = patch_integration(state.link, project, entry.key, "connected", scopes.ids);
    // If this call fails after a successful request, the snapshot adopted above stays. Should it
    // hold the new record, another press of Connect skips the request and repeats just the patch.
    if (!patched) {
      state.integrations.integration_error = patched.error();
      return;
    }
    adopt_snapshot(state, *patched, fmt::format("{} connected with {}", entry.name,
                                                screens::count_text(scopes.ids.size(), "scope", "scopes")));
  } else if (req.disconnect) {
    state.integrations.integration_error.reset();
    // Disconnecting sends an empty scope list and does not look at the ticks, so it works with any
    // number of boxes ticked.
    auto patched = patch_integration(state.link, state.control.account.projectId, entry.key, "disconnected", {});
    if (!patched) {
      state.integrations.integration_error = patched.error();
      return;
    }
    adopt_snapshot(state, *patched, fmt::format("{} disconnected", entry.name));
  }
}

namespace {

// Starts a review from scratch, also when the same service is already open: unsaved ticks, the
// note and the last error are dropped.
void open_review(AppState& state, const std::string& key) {
  state.integrations.reviewing_integration = key;
  state.integrations.review_scopes.clear();
  // The ticks start as the granted scopes for a connected service and empty for any other. A
  // proposed record may list scopes too, but those still have to be confirmed by hand.
  if (const Integration* record = record_of(state.control, key); is_connected(record)) {
    for (const Scope& s : record->scopes) state.integrations.review_scopes.push_back(s.id);
  }
  state.integrations.review_note.clear();
  state.integrations.integration_error.reset();
}

}  // namespace

StatusLabel integration_status_label(const Integration* record, const Palette& palette) {
  if (record) {
    if (record->status == "connected") return {"connected", palette.accent()};
    if (record->status == "proposed") return {"proposed", palette.text()};
    if (record->status == "disconnected") return {"disconnected", palette.dim()};
    if (record->status == "blocked") return {"blocked", kDangerText};
  }
  // Reached without a record and also for a status not listed above. The texts are literals, so
  // the returned view stays valid after the record is gone.
  return {"not proposed", palette.faint()};
}

std::vector<std::string> integration_categories(const std::vector<CatalogIntegration>& entries) {
  std::vector<std::string> out;
  for (const CatalogIntegration& e : entries) out.push_back(e.category);
  std::sort(out.begin(), out.end());
  // std::unique removes neighbouring duplicates, hence the sort before it: dev, chat, dev becomes
  // chat, dev, dev and then chat, dev.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

int integration_columns(float available_width) {
  // The bounds are exclusive: a width of 980 gives two columns and 620 gives one.
  if (available_width > 980) return 3;
  if (available_width > 620) return 2;
  return 1;
}

ConnectScopes connect_scopes(const CatalogIntegration& entry, const std::vector<std::string>& ticked) {
  ConnectScopes out;
  auto requested = [&](std::string_view id) {
    return std::any_of(entry.scopes.begin(), entry.scopes.end(), [&](const Scope& s) { return s.id == id; });
  };
  // For an entry requesting a and b, the ticks b, x, b, a give the ids b, a and a complete result;
  // the tick a alone gives an incomplete one.
  for (const std::string& id : ticked) {
    if (requested(id) && !contains(out.ids, id)) out.ids.push_back(id);
  }
  // An entry that requests no scopes is complete with an empty list, as all_of holds for an empty
  // range.
  out.complete = std::all_of(entry.scopes.begin(), entry.scopes.end(),
                             [&](const Scope& s) { return contains(out.ids, s.id); });
  return out;
}

void integrations_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "scoped access", "Integrations",
                "Every service lists the permissions it would request. Review all of them, then connect. Disconnecting is always available and takes effect immediately.");
  screens::control_notice_line(ui, state, Screen::Integrations);
  const std::vector<CatalogIntegration>& entries = state.control.catalog.integrations;
  // With no catalogue the screen ends here, so no review card is drawn even if one was open. The
  // button offered depends on the link: sync when linked, otherwise go to the Workspace screen.
  if (entries.empty()) {
    const bool linked = state.link.linked();
    screens::section_title(ui, "The catalogue is not here yet",
                           linked ? "Sync the workspace to load the integration catalogue and the scopes each service "
                                    "requests."
                                  : "Link the hosted workspace to review integrations. The local catalogue on this "
                                    "machine does not include service scopes.");
    ui.horizontal([&](Ui& row) {
      if (linked) {
        if (action_button(row, state.theme_state, "Sync catalogue", true).clicked) sync_control(state);
      } else if (action_button(row, state.theme_state, "Open Workspace", true).clicked) {
        navigate(state, Screen::Workspace);
      }
    });
    return;
  }

  std::optional<std::string> review_click;
  // Runs on across categories and is not reset, so each card gets an index of its own.
  int card_index = 0;
  for (const std::string& category : integration_categories(entries)) {
    IdScope group_guard(category);
    kicker_label(ui, category, palette_color(Slot::Faint));
    ui.space(5);
    std::vector<const CatalogIntegration*> members;
    for (const CatalogIntegration& e : entries) {
      if (e.category == category) members.push_back(&e);
    }
    // A category of fewer services than columns spreads them over the page's width.
    const int n = std::min(integration_columns(ui.available_width()), std::max(1, static_cast<int>(members.size())));
    // Five services at a width of 700 give n = 2 and rows of 2, 2 and 1. The second bound in the
    // inner loop leaves the last row's spare columns empty. n is at least 1, without which first
    // would not advance.
    for (std::size_t first = 0; first < members.size(); first += static_cast<std::size_t>(n)) {
      ui.columns(n, [&](std::span<Ui> cols) {
        for (int k = 0; k < n && first + static_cast<std::size_t>(k) < members.size(); ++k) {
          IdScope guard(card_index++);
          integration_card(state, cols[static_cast<std::size_t>(k)], *members[first + static_cast<std::size_t>(k)],
                           review_click);
        }
      });
      ui.space(6);
    }
    ui.space(12);
  }

  // Opened before the lookup below, so the review card appears in the same pass as the click.
  if (review_click) {
    open_review(state, *review_click);
    state.integrations.review_scroll_pending = true;
  }
  if (!state.integrations.reviewing_integration) return;
  auto it = std::find_if(entries.begin(), entries.end(), [&](const CatalogIntegration& e) {
    return e.key == *state.integrations.reviewing_integration;
  });
  // A key that has left the catalogue draws no card but stays set, so the review returns if the
  // service does.
  if (it == entries.end()) return;
  const CatalogIntegration entry = *it;  // the actions below replace the catalogue's owner record
  ui.space(14);
  // Taken before the card is drawn: with the cursor's position afterwards it gives the rectangle
  // to scroll into view.
  const float top = ui.cursor().y;
  integration_review(state, ui, entry);
  // The card opens below the list, often under the fold: the page moves to it once.
  if (state.integrations.review_scroll_pending) {
    state.integrations.review_scroll_pending = false;
    ui.scroll_to_show(Rect{ui.max_rect().x0, top, ui.max_rect().x1, ui.cursor().y});
  }
}

}  // namespace orv
