#pragma once
// The window's one state record. Every pass and every screen gets it by exclusive reference;
// what must outlive a pass lives here. The control-plane part (store, control, link, notices and
// the two control-plane message slots) is the base record the control plane works on; each
// screen's own fields are a record of its own in screen_state/.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalogue.hpp"
#include "control/window_state.hpp"
#include "platform/files.hpp"
#include "screen_state/approvals_fields.hpp"
#include "screen_state/brain_fields.hpp"
#include "screen_state/collections_fields.hpp"
#include "screen_state/connect_fields.hpp"
#include "screen_state/contract_fields.hpp"
#include "screen_state/hub_fields.hpp"
#include "screen_state/integrations_fields.hpp"
#include "screen_state/overview_fields.hpp"
#include "screen_state/ovix_fields.hpp"
#include "screen_state/pipeline_fields.hpp"
#include "screen_state/settings_fields.hpp"
#include "screen_state/workbench_fields.hpp"
#include "screen_state/workspace_fields.hpp"
#include "shell/screen.hpp"
#include "shell/theme.hpp"
#include "sidecar/settings.hpp"
#include "store/records.hpp"

namespace orv {

class Shell;
struct FirstFonts;

struct AppState : ControlWindowState {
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
  // The window's close prompt, open while a close waits for an answer about the editor's text
  // or for a save that failed. While it waits for a save, the window closes once nothing is
  // left unsaved.
  bool close_asked = false;
  bool close_waits_for_save = false;
  // The keys of this pass belong to the screen: no text field held them and no layer that they
  // close was open as the pass began. Set by the pass before the shortcuts.
  bool screen_keys = false;
  // The cell whose page the central area showed last: another cell's page opens at its top.
  std::optional<std::string> central_cell;
  // The choice of the open prompt that Enter takes, as Tab and Shift+Tab moved it; `pass` is
  // the last pass that drew the prompt, so a prompt that opens again starts at its default.
  struct PromptMark {
    std::string prompt;
    int marked = 0;
    std::uint64_t pass = 0;
  } prompt_mark;

  // Saving: a failed save keeps `dirty` and is tried again from `save_retry_pass` on; its notice
  // is pushed once until a save succeeds.
  std::uint64_t pass_count = 0;
  std::uint64_t save_retry_pass = 0;
  bool save_failure_reported = false;
  // Why the last save of the workspace did not reach the disk; none once a save does.
  std::optional<std::string> save_failure;
  // That failure met workspace.json held open by another program: the save waits for its end.
  bool save_waits_for_holder = false;
  // note-draft.json holds the editor's text from a stop (see note_draft.hpp).
  bool note_draft_kept = false;
  // What the loads at start set aside, restored or could not keep, shown on whichever screen is
  // open until the user dismisses it (Settings lists every notice).
  std::optional<std::string> start_alert;

  // Another writer's saves: when the files were last looked at (monotonic nanoseconds), and
  // control.json as the window last read it (workspace.json's is the store's `identity`).
  std::optional<std::int64_t> disk_checked_at;
  std::optional<platform::FileIdentity> control_identity;
  std::uint64_t disk_reads = 0;  // files the check read because their identity changed
  // workspace.json is not the window's copy (it was found broken, or the load could not write
  // over it): the copy counts as unsaved until a save writes it or a good file is taken in.
  bool kept_copy_unwritten = false;
  // A merge brought another writer's theme: `theme_state.palette` is to be put in place.
  bool palette_pending = false;

  // Messages: which screen's action set `control_notice` last (the one screen that shows it),
  // and the order in which messages arose, so that a footer shows its newest one.
  Screen control_notice_screen = Screen::None;
  std::uint64_t control_notice_seq = 0;
  std::uint64_t message_seq = 0;

  // Each screen's own fields, in the order of the screens; the Runs screen keeps none.
  OverviewFields overview;
  WorkspaceFields workspace_screen;
  ContractFields contract;
  IntegrationsFields integrations;
  PipelineFields pipelines;
  ApprovalsFields approvals;
  HubFields hub;
  BrainFields brain;
  CollectionsFields collections;
  WorkbenchFields workbench;
  SettingsFields settings;
  ConnectFields connect;
  OvixFields ovix;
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
