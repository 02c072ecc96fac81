#include "shell/app_state.hpp"

#include <imgui.h>

#include <algorithm>
#include <iterator>

#include "control/control_file.hpp"
#include "control/link.hpp"
#include "platform/files.hpp"
#include "control/settings.hpp"
#include "shell/fonts.hpp"
#include "shell/save_all.hpp"
#include "shell/shell.hpp"
#include "shell/texts_arrived.hpp"
#include "store/load.hpp"
#include "store/save.hpp"

namespace orv {

AppState new_app_state(Shell& shell, WorkspaceStore store) {
  return new_app_state(shell, std::move(store), build_catalogue());
}

AppState new_app_state(Shell& shell, WorkspaceStore store, CellCatalogue catalogue) {
  AppState s = load_app_state(std::move(store), std::move(catalogue));
  // A registry that several shells share (the UI driver's) is baked once; a later record's
  // texts wait for its next rebuild.
  FirstFonts first;
  if (shell.fonts().built()) {
    texts_arrived(s, shell.fonts());
  } else {
    first = shell.fonts().bake_first(first_code_points(s));
  }
  install_app_state(s, shell, std::move(first));
  return s;
}

AppState load_app_state(WorkspaceStore store, CellCatalogue catalogue) {
  AppState s;
  s.store = std::move(store);
  s.workspace = load_workspace(s.store);
  // Taken before the read: a change made during it shows as another identity at the next look.
  s.control_identity = platform::file_identity(s.store.folder / "control.json");
  if (s.store.unreadable) s.store.notices.push_back(*s.store.unreadable + "; nothing will be saved over it until it reads");
  LoadedControl loaded = load_control(s.store.folder);
  s.control = std::move(loaded.control);
  s.control_on_disk = s.control;
  std::vector<std::string> link_notices;
  s.link = load_workspace_link(s.store.folder, &link_notices);
  // A fresh account record names the built-in address; the form offers what a link would use.
  const std::string& cached = s.control.account.base;
  s.workspace_screen.url_entry = cached.empty() || cached == kBuiltinWorkspaceBase ? unnamed_workspace_base() : cached;

  std::move(s.store.notices.begin(), s.store.notices.end(), std::back_inserter(s.notices));
  s.store.notices.clear();
  if (loaded.notice) s.notices.push_back(std::move(*loaded.notice));
  if (loaded.unreadable) s.notices.push_back(*loaded.unreadable + "; nothing will be saved over it until it reads");
  std::move(link_notices.begin(), link_notices.end(), std::back_inserter(s.notices));
  // Every notice of the start says that a file was set aside, restored or not kept: the screen
  // the window opens on says so too.
  for (const std::string& notice : s.notices) s.start_alert = s.start_alert ? *s.start_alert + "  \u00b7  " + notice : notice;

  const Appearance& look = s.workspace.appearance;
  ThemeDef theme = resolve_theme(look.theme, look.accent, look.customThemes);
  s.theme_state.palette = palette_from_theme(theme);
  s.theme_state.active_theme = std::move(theme);
  s.theme_state.compact = look.density == "compact";
  s.theme_state.reduce_motion = look.reduceMotion;

  s.catalogue = std::move(catalogue);
  s.merge_base = clone_workspace(s.workspace);
  // The load neither read nor wrote the file it left (a broken one it could not write over, a
  // missing one it could not lock): the window's copy is written at the next save or at close.
  s.kept_copy_unwritten = !s.store.known.has_value();
  s.sidecar = read_ovix_settings(s.store.folder);
  return s;
}

std::vector<char32_t> first_code_points(const AppState& state) {
  // Every glyph the catalogue's texts use and what the loaded data holds, so that the first
  // pass draws the user's own words.
  std::vector<char32_t> points = glyph_code_points(&state.catalogue);
  const std::vector<char32_t> texts = stored_code_points(state);
  points.insert(points.end(), texts.begin(), texts.end());
  return points;
}

void install_app_state(const AppState& state, Shell& shell, FirstFonts fonts) {
  set_palette(state.theme_state.palette);
  apply_palette(shell.context(), state.theme_state.palette);
  shell.fonts().install(std::move(fonts));
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(shell.context());
  ImGui::GetIO().Fonts = shell.fonts().atlas().toolkit();
  ImGui::GetIO().FontDefault = shell.fonts().get(FontId::prop(13.5f));
  ImGui::SetCurrentContext(previous);
}

void switch_theme(AppState& state, const ThemeDef& theme, Shell& shell) {
  state.theme_state.active_theme = clone_theme_def(theme);
  state.theme_state.palette = palette_from_theme(theme);
  shell.stage_palette(state.theme_state.palette);
}

void delete_custom_theme(AppState& state, std::string_view theme_id, Shell& shell) {
  auto& custom = state.workspace.appearance.customThemes;
  custom.erase(std::remove_if(custom.begin(), custom.end(), [&](const ThemeDef& t) { return t.id == theme_id; }),
               custom.end());
  if (state.theme_state.active_theme.id == theme_id) {
    switch_theme(state, resolve_theme(std::nullopt, "phosphor", {}), shell);
  }
  state.dirty = true;
  save_all(state);
  if (state.settings.theme_draft && state.settings.theme_draft->id == theme_id) state.settings.theme_draft.reset();
}

}  // namespace orv
