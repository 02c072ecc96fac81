#include "shell/save_all.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "control/control_file.hpp"
#include "platform/files.hpp"
#include "store/save.hpp"

namespace orv {

namespace {

constexpr std::uint64_t kRetryPasses = 8;

void move_store_notices(AppState& state) {
  std::move(state.store.notices.begin(), state.store.notices.end(), std::back_inserter(state.notices));
  state.store.notices.clear();
}

}  // namespace

const ThemeDef& theme_to_store(const AppState& state) {
  if (state.settings.theme_draft && state.settings.theme_before_draft) return *state.settings.theme_before_draft;
  return state.theme_state.active_theme;
}

namespace {

void window_look_into(const AppState& state, Workspace& workspace) {
  const ThemeState& t = state.theme_state;
  const Rgba accent = palette_from_theme(theme_to_store(state)).accent();
  const std::string accent_text = fmt::format("#{:02X}{:02X}{:02X}", accent.r, accent.g, accent.b);
  apply_window_appearance(workspace, theme_to_store(state).id, accent_text, t.compact, t.reduce_motion);
}

}  // namespace

void store_window_look(AppState& state) { window_look_into(state, state.workspace); }

void follow_stored_look(AppState& state) {
  const Appearance& look = state.workspace.appearance;
  ThemeState& t = state.theme_state;
  t.compact = look.density == "compact";
  t.reduce_motion = look.reduceMotion;
  // The choice as the window stores it: when the file holds just that, the shown theme stays.
  Workspace own;
  window_look_into(state, own);
  const bool drafting = state.settings.theme_draft && state.settings.theme_before_draft;
  ThemeDef& shown = drafting ? *state.settings.theme_before_draft : t.active_theme;
  ThemeDef stored;
  if (own.appearance.theme == look.theme && own.appearance.accent == look.accent) {
    // The same choice; only the colours of a custom theme can have changed.
    const auto it = std::find_if(look.customThemes.begin(), look.customThemes.end(),
                                 [&](const ThemeDef& c) { return c.id == shown.id; });
    if (it == look.customThemes.end()) return;
    stored = *it;
  } else {
    stored = resolve_theme(look.theme, look.accent, look.customThemes);
  }
  if (stored == shown) return;
  shown = std::move(stored);
  if (drafting) return;
  t.palette = palette_from_theme(t.active_theme);
  state.palette_pending = true;
}

void save_all(AppState& state, HeldFile held) {
  store_window_look(state);

  std::optional<platform::ReplaceWithoutWaiting> no_wait;
  if (held == HeldFile::TryNextPass) no_wait.emplace();
  const SaveOutcome out = save_workspace(state.store, state.workspace, state.merge_base);
  const bool met_hold = no_wait && no_wait->met_hold();
  no_wait.reset();
  if (out.written) {
    // The merge may have moved the selected note to a free id when another writer took its own.
    if (state.brain.selected_note) state.brain.selected_note = out.saved_id(*state.brain.selected_note);
    state.merge_base = state.workspace;  // the notes shared, the rest copied into the old one's room
    state.dirty = false;
    state.kept_copy_unwritten = false;
    state.save_failure_reported = false;
    state.save_retry_pass = 0;
    state.save_failure.reset();
    state.save_waits_for_holder = false;
    if (out.merged) {
      state.notices.push_back("another writer changed the workspace; both sides were merged");
      ++state.disk_merges;
    }
    follow_stored_look(state);
  } else {
    // Nothing reached the disk: the change stays pending and is tried again later.
    // A file that another program holds open is tried again on the next pass: the hold ends
    // when that program lets go, and each try costs the pass only one attempt.
    state.dirty = true;
    state.save_retry_pass = state.pass_count + (met_hold ? 1 : kRetryPasses);
    state.save_failure = out.error;
    state.save_waits_for_holder = met_hold;
    if (!state.save_failure_reported) {
      state.notices.push_back(met_hold ? std::string(kWaitingForHolder)
                                       : fmt::format("could not save the workspace: {}", out.error));
      state.save_failure_reported = true;
    }
  }
  move_store_notices(state);
  save_control(state);
}

}  // namespace orv
