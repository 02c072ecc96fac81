#include "shell/save_all.hpp"

#include <fmt/format.h>

#include <iterator>

#include "control/control_file.hpp"
#include "store/save.hpp"

namespace orv {

namespace {

constexpr std::uint64_t kRetryPasses = 8;

void move_store_notices(AppState& state) {
  std::move(state.store.notices.begin(), state.store.notices.end(), std::back_inserter(state.notices));
  state.store.notices.clear();
}

}  // namespace

void save_all(AppState& state) {
  const ThemeState& t = state.theme_state;
  const Rgba accent = t.palette.accent();
  const std::string accent_text = fmt::format("#{:02X}{:02X}{:02X}", accent.r, accent.g, accent.b);
  apply_window_appearance(state.workspace, t.active_theme.id, accent_text, t.compact, t.reduce_motion);

  const SaveOutcome out = save_workspace(state.store, state.workspace, state.merge_base);
  if (out.written) {
    state.merge_base = clone_workspace(state.workspace);
    state.dirty = false;
    state.save_failure_reported = false;
    state.save_retry_pass = 0;
    if (out.merged) state.notices.push_back("another writer changed the workspace; both sides were merged");
  } else {
    // Nothing reached the disk: the change stays pending and is tried again later.
    state.dirty = true;
    state.save_retry_pass = state.pass_count + kRetryPasses;
    if (!state.save_failure_reported) {
      state.notices.push_back(fmt::format("could not save the workspace: {}", out.error));
      state.save_failure_reported = true;
    }
  }
  move_store_notices(state);
  save_control(state);
}

}  // namespace orv
