/*
 * Draws the Workspace screen in one of two forms: a link form while the app is not linked, else
 * cards for the account, the projects and the sync. The link form acts on its click at once. The
 * cards instead note a sync, unlink, switch or create in a `WorkspaceRequests` that lives for one
 * call, and `perform` carries it out after the last card, so no card is drawn from a half-changed
 * account or project list. A failure is then shown on the card that asked, through
 * `workspace_error_at`.
 */
#include "screens/workspace/workspace.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "control/actions.hpp"
#include "control/link.hpp"
#include "control/settings.hpp"
#include "control/sync.hpp"
#include "core/time_format.hpp"
#include "core/unicode.hpp"
#include "screens/pieces/control_pieces.hpp"
#include "shell/app_state.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

// What the linked state's buttons asked for in this pass; performed once the state is drawn.
struct WorkspaceRequests {
  using At = WorkspaceFields::ErrorAt;
  // The sync card never sets this and relies on the default; the account and project cards write
  // their own value when clicked.
  At at = At::Sync;  // the card of the action asked for
  bool sync = false;
  bool unlink = false;
  // The id of the project to switch to, while `create` holds the trimmed name of a new one.
  std::optional<std::string> switch_to;
  std::optional<std::string> create;
};

constexpr std::string_view kTokenHint = "orv_ws_\u2026";
constexpr std::string_view kNameTheProject = "Name the project to create it.";

// The last link failure, on the card named by `at` (the link form passes nullopt).
void link_error_line(Ui& ui, const AppState& state, std::optional<WorkspaceFields::ErrorAt> at) {
  // With nullopt any failure is shown. With a card, only a failure whose recorded card is the
  // same, so one error does not appear on all three.
  if (state.link_error && (!at || state.workspace_screen.workspace_error_at == *at))
    screens::action_error_line(ui, *state.link_error);
}

// The result points into `value` or into the placeholder without a copy, so both must outlive its
// use.
std::string_view or_placeholder(const std::string& value, std::string_view placeholder) {
  return value.empty() ? placeholder : std::string_view(value);
}

void link_form(AppState& state, std::span<Ui> cols) {
  const ThemeState& theme = state.theme_state;
  card(cols[0], theme, "link this app", [&](Ui& c) {
    c.label("Create a workspace token on the website: Workspace \u2192 Settings \u2192 Workspace tokens. Paste it here once.",
            FontId::prop(12), palette_color(Slot::Dim));
    c.space(10);
    kicker_label(c, "workspace token", palette_color(Slot::Faint));
    TextEditOptions token = text_field("workspace-token", kTokenHint);
    // The entry is a secret, so the field treats it as a password.
    token.password = true;
    c.text_edit(state.workspace_screen.token_entry, token);
    c.space(8);
    kicker_label(c, "workspace url", palette_color(Slot::Faint));
    c.text_edit(state.workspace_screen.url_entry, text_field("workspace-url", kBuiltinWorkspaceBase));
    c.space(10);
    if (action_button(c, theme, "Link workspace", true).clicked) {
      // Blanks around pasted text are dropped. The copies also stay valid whatever the call below
      // does to the entry fields in `state`.
      const std::string token_text(unicode::trim(state.workspace_screen.token_entry));
      const std::string url_text(unicode::trim(state.workspace_screen.url_entry));
      // The token leaves the field only once the link succeeds; after a failure it stays there to
      // be corrected and tried again. The address is kept either way.
      if (link_and_sync(state, token_text, url_text)) state.workspace_screen.token_entry.clear();
    }
    link_error_line(c, state, std::nullopt);
    // A link stored here that this machine cannot read (the folder came from another machine or
    // user, say) is not the same as none: the file stays until a link replaces it.
    if (state.link.unreadable) screens::action_error_line(c, *state.link.unreadable, kWarning);
    if (!state.link.base.empty()) {
      c.space(8);
      c.label(state.link.base, FontId::prop(9), palette_color(Slot::Faint));
    }
  });
  card(cols[1], theme, "the token is a password", [&](Ui& c) {
    c.label("It authorizes this machine as you. It is stored in credentials.json beside the workspace, not inside "
            "workspace.json, and it is only ever shown as a prefix.",
            FontId::prop(12), palette_color(Slot::Dim));
    c.space(10);
    kv_row(c, "file", "credentials.json");
    kv_row(c, "scope", "your workspace");
    kv_row(c, "revoke", "Workspace \u2192 Settings");
    c.space(10);
    c.label("The desktop app can still read the catalogue, brain and local runs without a token. Pipelines and "
            "approvals need the link.",
            FontId::prop(11.5f), palette_color(Slot::Faint));
  });
}

void account_card(AppState& state, Ui& ui, WorkspaceRequests& req) {
  const Account& a = state.control.account;
  card(ui, state.theme_state, "account", [&](Ui& c) {
    kv_row(c, "name", or_placeholder(a.name, "workspace owner"));
    kv_row(c, "email", or_placeholder(a.email, "not shared"));
    kv_row(c, "plan", or_placeholder(a.plan, "free"));
    kv_row(c, "token", or_placeholder(a.tokenPreview, "not linked"));
    kv_row(c, "project", or_placeholder(a.projectName, "none selected"));
    c.space(10);
    c.horizontal([&](Ui& row) {
      if (action_button(row, state.theme_state, "Sync", false).clicked) req.sync = true;
      if (action_button(row, state.theme_state, "Unlink", false).clicked) req.unlink = true;
      // This relies on the account card being drawn before the sync card: at this point a set flag
      // can only come from the two buttons above. Were the sync card drawn first, its click would
      // be credited to this card.
      if (req.sync || req.unlink) req.at = WorkspaceRequests::At::Account;
    });
    link_error_line(c, state, WorkspaceRequests::At::Account);
  });
}

void project_row(Ui& ui, const ProjectSummary& p, bool current, WorkspaceRequests& req) {
  ui.horizontal([&](Ui& row) {
    const Rgba accent = palette_color(Slot::Accent);
    const std::string counts = fmt::format("{} pipelines \u00b7 {} waiting", p.pipelines, p.waiting);
    // The name gives way to the counts and the "current" mark, however long it is.
    float taken = row.painter().layout_text(counts, FontId::prop(9)).size.x + 2 * kItemSpacingX;
    if (current) taken += row.painter().layout_text("current", FontId::prop(8.5f)).size.x + kItemSpacingX;
    // The name gets what is left, but at least 40. With counts 90 wide, a "current" mark 35 wide
    // and a spacing of 8, 90 + 16 + 35 + 8 = 149 is taken: a row of 300 leaves 151 for the name,
    // while a row of 170 would leave 21 and gets 40.
    const Response name = screens::clickable_label(row, p.name, FontId::prop(12.5f),
                                                   current ? accent : palette_color(Slot::Text), "project-name",
                                                   std::max(40.0f, row.available_width() - taken));
    // A click on the current project's name asks for nothing, so it starts no switch and no sync.
    if (current) {
      row.label_nowrap("current", FontId::prop(8.5f), accent);
    } else if (name.clicked) {
      req.switch_to = p.id;
      req.at = WorkspaceRequests::At::Projects;
    }
    // Laid out from the right edge, so the counts line up there whatever the length of the name.
    row.right_to_left([&](Ui& right) {
      right.label_nowrap(counts, FontId::prop(9), palette_color(Slot::Faint));
    });
  });
}

void project_list(AppState& state, Ui& ui, WorkspaceRequests& req) {
  card(ui, state.theme_state, "projects", [&](Ui& c) {
    if (state.control.projects.empty()) {
      c.label("No project yet. Create the first one here.", FontId::prop(12), palette_color(Slot::Dim));
    }
    int i = 0;
    for (const ProjectSummary& p : state.control.projects) {
      // The rows share the id "project-name"; the position in the list keeps them apart.
      IdScope guard(i++);
      project_row(c, p, p.id == state.control.account.projectId, req);
      c.space(3);
    }
    c.space(8);
    section_divider(c, state.theme_state);
    c.space(8);
    kicker_label(c, "new project", palette_color(Slot::Faint));
    c.text_edit(state.workspace_screen.new_project_name, text_field("new-project-name", "Project name"));
    const bool named = !unicode::trim(state.workspace_screen.new_project_name).empty();
    // Cleared before the warning below is drawn, so it disappears in the same pass in which a name
    // is typed. A name of blanks alone does not clear it.
    if (named) state.workspace_screen.project_create_refused = false;
    if (action_button(c, state.theme_state, "Create project", false).clicked) {
      if (named) {
        req.create = std::string(unicode::trim(state.workspace_screen.new_project_name));
        req.at = WorkspaceRequests::At::Projects;
      } else {
        // Kept in `state` because the warning must stay after the pass of the click.
        state.workspace_screen.project_create_refused = true;
      }
    }
    if (state.workspace_screen.project_create_refused) screens::action_error_line(c, kNameTheProject, kWarning);
    link_error_line(c, state, WorkspaceRequests::At::Projects);
  });
}

void sync_card(AppState& state, Ui& ui, WorkspaceRequests& req) {
  card(ui, state.theme_state, "sync now", [&](Ui& c) {
    c.horizontal([&](Ui& row) {
      if (action_button(row, state.theme_state, "Sync workspace", true).clicked) req.sync = true;
      // Both buttons set the same flag, so either one leads to the same single sync.
      if (action_button(row, state.theme_state, "Pull project", false).clicked) req.sync = true;
      row.label_nowrap(fmt::format("last sync {}", last_sync_text(state.control.account.lastSync)),
                       FontId::prop(9.5f), palette_color(Slot::Faint));
    });
    link_error_line(c, state, WorkspaceRequests::At::Sync);
    c.space(6);
    c.label(kSyncExplanation, FontId::prop(11.5f), palette_color(Slot::Dim));
  });
}

void perform(AppState& state, const WorkspaceRequests& req) {
  // Recorded only when something was asked for. Without the test, each idle pass would put the
  // default back and move an older error from its card to the sync card. It comes before the
  // actions so that a failure finds its card already named.
  if (req.sync || req.unlink || req.switch_to || req.create) state.workspace_screen.workspace_error_at = req.at;
  if (req.sync) sync_control(state);
  if (req.unlink) {
    unlink_workspace(state);
    // A failure of the link just removed would otherwise remain in the state.
    screens::forget_link_errors(state);
  }
  if (req.switch_to) {
    Account& a = state.control.account;
    // Copies, not references: the account is overwritten below, and a failed sync needs the old
    // pair back.
    const std::string old_id = a.projectId;
    const std::string old_name = a.projectName;
    // `sync_control` is given nothing but the state, so the new id has to be in the account before
    // the call.
    a.projectId = *req.switch_to;
    // Emptied first, so an id that the list does not hold cannot keep the old project's name.
    a.projectName.clear();
    for (const ProjectSummary& p : state.control.projects) {
      if (p.id == a.projectId) {
        a.projectName = p.name;
        break;
      }
    }
    if (sync_control(state)) {
      set_control_notice(state, fmt::format("switched to {}", a.projectName));
    } else {
      // The cache still holds the old project's contract and pipelines: naming the new one beside
      // them would send them into the wrong project on the next push.
      a.projectId = old_id;
      a.projectName = old_name;
    }
  }
  if (req.create) {
    // This gets the link and the name but not the state, so a refusal leaves the cached project as
    // it was. The typed name stays in its field for another try.
    auto created = create_project(state.link, *req.create);
    if (!created) {
      state.link_error = created.error();
    } else {
      adopt_snapshot(state, *created, fmt::format("created {}", created->project.name));
      state.workspace_screen.new_project_name.clear();
      // The result is not used: the project has been created and adopted by now, and a failed sync
      // does not undo that.
      sync_control(state);
    }
  }
}

void what_syncs(AppState& state, Ui& ui) {
  struct Row {
    std::string_view title, description;
  };
  static constexpr Row kRows[] = {
      {"Project Contract", "frontend, database, accounts, billing, deployment, rules and decisions"},
      {"Integrations", "the catalogue, the scopes you reviewed and which services are connected"},
      {"Pipelines & schedules", "the steps, the approval gates and the cadence"},
      {"Runs & approvals", "every step, duration, browser result and the person who decided"},
  };
  card(ui, state.theme_state, "what syncs", [&](Ui& c) {
    for (const Row& r : kRows) {
      c.horizontal([&](Ui& row) {
        // A fixed width of 176 is reserved for the title, so all descriptions start at the same
        // place. The title is painted into that space.
        const Rect cell = row.allocate_rect({176, 20});
        row.painter().text({cell.x0, cell.center().y}, Align2::left_center(), r.title, FontId::prop(12),
                           palette_color(Slot::Text));
        row.label_nowrap(r.description, FontId::prop(11.5f), palette_color(Slot::Dim));
      });
      c.space(3);
    }
  });
}

}  // namespace

// Zero stands for a workspace that was never synced, so it is caught before it could be formatted
// as a time.
std::string last_sync_text(std::int64_t last_sync) { return last_sync == 0 ? "never" : format_timestamp(last_sync); }

// The limit itself still stacks the cards: 900 gives one column, 901 gives two.
bool workspace_side_by_side(float available_width) { return available_width > 900; }

void workspace_screen(AppState& state, Ui& ui) {
  screen_header(ui, state.theme_state.palette.accent(), "control plane", "Workspace",
                "One account owns the Project Contract, the reviewed integrations and the pipeline history. The desktop app works offline; syncing makes it the same workspace the website shows.");
  screens::control_notice_line(ui, state, Screen::Workspace);

  if (!state.link.linked()) {
    ui.columns(2, [&](std::span<Ui> cols) { link_form(state, cols); });
  } else {
    // Made anew in each call, so a click is carried out once and not repeated by the next pass.
    WorkspaceRequests req;
    if (workspace_side_by_side(ui.available_width())) {
      ui.columns(2, [&](std::span<Ui> cols) {
        account_card(state, cols[0], req);
        project_list(state, cols[1], req);
      });
    } else {
      account_card(state, ui, req);
      ui.space(14);
      project_list(state, ui, req);
    }
    ui.space(14);
    sync_card(state, ui, req);
    // Must follow all three cards: an unlink or a switch changes the records they read. The cards
    // show the outcome from the next pass on, and after an unlink the link form can take their
    // place.
    perform(state, req);
  }

  ui.space(16);
  what_syncs(state, ui);
}

}  // namespace orv
