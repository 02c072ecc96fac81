#pragma once
// The window's one state record. Every pass and every screen gets it by exclusive reference;
// what must outlive a pass lives here. The control-plane part (store, control, link, notices and
// the two control-plane message slots) is the base record the control plane works on.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalogue.hpp"
#include "catalog/search_cache.hpp"
#include "control/records.hpp"
#include "control/window_state.hpp"
#include "mcp/self_test.hpp"
#include "shell/pipeline_fields.hpp"
#include "shell/screen.hpp"
#include "shell/theme.hpp"
#include "sidecar/log_tail.hpp"
#include "sidecar/settings.hpp"
#include "store/records.hpp"

namespace orv {

class Shell;
struct FirstFonts;
class GraphLayoutCache;
struct GraphPicture;

struct AppState : ControlWindowState, PipelineFields {
  AppState() = default;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  AppState(AppState&&) = default;
  AppState& operator=(AppState&&) = default;

  // Inherited: store, control, link, notices, link_error, control_notice.

  Workspace workspace;
  Workspace merge_base;  // the workspace as last loaded or saved: the base of the save's merge
  std::uint64_t disk_merges = 0;  // takes of another writer's changes, by a save or a look at the files (see texts_arrived)
  CellCatalogue catalogue;
  OvixSettings sidecar;
  ThemeState theme_state;

  // Navigation (changed through `navigate` and the history keys only).
  Screen screen = Screen::Overview;
  std::vector<Screen> history{Screen::Overview};
  std::uint64_t history_cursor = 0;

  // Frame flags.
  bool command_bar_open = false;
  bool palette_open = false;
  bool shortcuts_open = false;
  bool focus_search = false;
  bool g_prefix = false;
  bool window_sized = false;
  bool dirty = false;
  std::string palette_query;
  std::size_t palette_index = 0;  // the highlighted match, which Enter opens
  std::optional<std::int64_t> bar_hover_since;  // monotonic nanoseconds
  std::optional<std::int64_t> bar_left_since;   // monotonic nanoseconds

  // Saving: a failed save keeps `dirty` and is tried again from `save_retry_pass` on; its notice
  // is pushed once until a save succeeds.
  std::uint64_t pass_count = 0;
  std::uint64_t save_retry_pass = 0;
  bool save_failure_reported = false;

  // Another writer's saves: when the files were last looked at (monotonic nanoseconds), and
  // control.json as the window last read it (workspace.json's is the store's `identity`).
  std::optional<std::int64_t> disk_checked_at;
  std::optional<platform::FileIdentity> control_identity;
  std::uint64_t disk_reads = 0;  // files the check read because their identity changed
  // workspace.json is not the window's copy (it was found broken, or the load could not write
  // over it): the copy counts as unsaved until a save writes it or a good file is taken in.
  bool kept_copy_unwritten = false;

  // Overview: the failure of the last "Open the website".
  std::optional<std::string> website_error;

  // Skill Hub, cell detail.
  std::string hub_query;
  std::optional<std::string> selected_cell;
  std::optional<std::string> family_filter;
  std::uint64_t list_index = 0;
  bool active_only = false;
  std::uint8_t hub_sort = 0;  // 0 name, 1 family, 2 status

  // Collections.
  std::string pack_name;
  std::vector<std::string> pack_selection;
  bool pack_create_refused = false;  // "Create pack" was clicked without a name or a cell

  // Workbench.
  std::string workbench_prompt;
  std::optional<std::string> workbench_cell;
  std::vector<std::string> last_dry_pass;

  // Workspace screen.
  std::string token_entry;
  std::string url_entry;  // the cached account's base at start-up
  std::string new_project_name;
  bool project_create_refused = false;  // "Create project" was clicked without a name
  // The linked state's card whose action failed last: link_error shows there (the link form's
  // card while unlinked).
  enum class WorkspaceErrorAt : std::uint8_t { Account, Projects, Sync };
  WorkspaceErrorAt workspace_error_at = WorkspaceErrorAt::Sync;

  // Contract screen.
  std::optional<std::string> contract_error;
  std::string new_rule;
  std::string new_question;
  std::string new_decision_question;
  std::string new_decision_answer;

  // Integrations screen.
  std::optional<std::string> reviewing_integration;
  std::vector<std::string> review_scopes;
  std::string review_note;
  std::optional<std::string> integration_error;
  bool review_scroll_pending = false;  // a "Review" click: the page scrolls to the card once

  // Pipelines screen, builder and schedules: the PipelineFields base (pipeline_draft,
  // pipeline_error, selected_run, selected_step, new_step_kind, the ten step_* texts,
  // schedule_pipeline_id, schedule_cron).

  // Approvals screen.
  std::string approval_note;
  std::optional<std::string> approval_error;
  std::string approval_error_id;  // the pending approval whose card shows approval_error

  // Brain.
  std::string note_title;
  std::string note_body;
  std::string note_tags;
  std::optional<std::string> selected_note;
  // The open note as the editor last took it in, to tell the user's edits from another writer's
  // change of the stored note; and the editor's notice about such a change.
  std::optional<Note> note_source;
  std::optional<std::string> brain_notice;
  // The stored note changed under the user's edits since the editor took it, and a "Save note"
  // that met such a change, which waits for the user to pick a text.
  bool note_changed_elsewhere = false;
  bool note_conflict_asked = false;
  // A step away from text the editor holds unsaved: another note to open, or none for "New".
  // It waits beside the editor for the user's answer.
  struct NoteLeave {
    std::optional<std::string> open_id;
  };
  std::optional<NoteLeave> note_leave;
  // What the last answer that asked to save met instead of a save.
  enum class DraftBlock : std::uint8_t { None, NeedsTitle, SaveFailed };
  DraftBlock note_draft_block = DraftBlock::None;
  // The window's close prompt, open while a close waits for an answer about the editor's text.
  bool close_asked = false;

  // Settings.
  bool confirm_reset = false;
  bool confirm_clear_runs = false;
  std::optional<ThemeDef> theme_draft;
  std::optional<std::string> theme_picker_origin;  // the token's colour when its picker opened
  std::optional<std::string> theme_error;
  std::optional<std::string> theme_delete_pending;

  // Connect.
  std::optional<std::string> last_test_result;

  // Messages: which screen's action set `control_notice` last (the one screen that shows it),
  // and the order in which messages arose, so that a footer shows its newest one.
  Screen control_notice_screen = Screen::None;
  std::uint64_t control_notice_seq = 0;
  std::uint64_t message_seq = 0;

  // Screens add their own fields below, one grouped block per screen.

  // Ovix screen: the tail of ovix.log, read again only when the file changed.
  LogTailCache ovix_log_tail;
  // The Ovix screen's "executable" row: what the last lookup found, the variables it read, and
  // the pass the row was last drawn in (a gap means the screen was opened again).
  struct SidecarLookup {
    std::string text;
    std::string inputs;
    std::uint64_t drawn_pass = 0;
    bool stale = true;
  } ovix_lookup;
  // What the process card's last Start or Probe said, shown under its buttons until the next
  // Start that goes through (a Probe replaces it with its own answer); red for a failed Start.
  std::optional<std::string> ovix_action_notice;
  bool ovix_action_failed = false;
  // Catalogue screens: what outlives a pass so that idle passes do not redo the catalogue's work.
  SearchPageCache hub_page_cache;               // the Skill Hub's page while its inputs hold
  std::vector<std::uint32_t> family_totals;     // cells per family, counted once
  bool family_totals_ready = false;

  // Brain and Settings.
  // The idea graph's last layout, reused while nothing it reads changes; made on first use.
  std::shared_ptr<GraphLayoutCache> graph_cache;
  // The idea graph as last painted, shown again while nothing it shows changes.
  std::shared_ptr<GraphPicture> graph_picture;
  // What the Brain screen last learnt of it, for the shell's counters.
  std::uint64_t graph_layout_runs = 0;
  std::uint64_t graph_passes_during_run = 0;
  bool graph_layout_pending = false;
  // The theme that was active when the theme editor opened: while a draft is previewed, saves
  // store this one, since the draft is in no stored list yet.
  std::optional<ThemeDef> theme_before_draft;

  // Connect: the connection self-test under way, polled by every pass. Dropping the
  // state kills and reaps a child that is still running.
  SelfTest self_test;
  // The program the self-test starts; empty means this executable with --mcp (tests point it
  // at stand-ins).
  std::vector<std::string> self_test_argv;

  // Contract screen: the working copy, the cached contract and the revision it was taken from, and
  // whether the user has edited it since. An unedited copy follows the cache (a sync made on
  // another screen); an edited one keeps its revision so a push of stale edits meets the hosted
  // conflict instead of overwriting newer work.
  std::optional<Contract> contract_draft;
  Contract contract_draft_source;
  std::uint64_t contract_draft_revision = 0;
  bool contract_draft_edited = false;
  // The footer's messages as last seen, and when each arose (`message_seq`): it shows the newest.
  std::optional<std::string> contract_error_seen;
  std::uint64_t contract_error_seq = 0;
  bool contract_warning_seen = false;
  std::uint64_t contract_warning_seq = 0;
};

// Builds the record from the data folder: fonts, workspace, control plane, link, theme,
// catalogue, merge base, sidecar settings. Never fails.
AppState new_app_state(Shell& shell, WorkspaceStore store);
// The same over a catalogue built elsewhere (the UI driver builds it once per test program).
AppState new_app_state(Shell& shell, WorkspaceStore store, CellCatalogue catalogue);

// `new_app_state` in its two halves. The first reads the data folder and touches nothing that
// is shared (no toolkit context, palette or font registry), so it may run on any thread; the
// second, on the shell's thread, makes the record's theme the active palette and the toolkit's
// style and puts the fonts baked for it (`first_code_points`) in place.
AppState load_app_state(WorkspaceStore store, CellCatalogue catalogue);
std::vector<char32_t> first_code_points(const AppState& state);
void install_app_state(const AppState& state, Shell& shell, FirstFonts fonts);

// Removes a custom theme; when it was the active one the window falls back to phosphor. Saves at
// once and closes the theme editor when it held that theme.
void delete_custom_theme(AppState& state, std::string_view theme_id, Shell& shell);

// Makes `theme` the active theme, keeping density and reduced motion. `theme_state` changes at
// once; the active palette and the toolkit's style follow from the next pass.
void switch_theme(AppState& state, const ThemeDef& theme, Shell& shell);

}  // namespace orv
