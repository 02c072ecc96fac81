#include "shell/frame.hpp"
#include "shell/chrome.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "shell/app_state.hpp"
#include "shell/disk_watch.hpp"
#include "shell/save_all.hpp"
#include "shell/theme.hpp"
#include "sidecar/settings.hpp"

namespace orv {

namespace {

constexpr int kRepaintMs = 120;
// While a self-test waits for its child, passes come this often so its answer shows at once.
constexpr int kSelfTestRepaintMs = 16;
// A failed save is tried again this many passes later (about a second at the idle rate).
constexpr std::uint64_t kSaveRetryPasses = 8;

}  // namespace

const std::array<ScreenInfo, kScreenCount>& screen_table() { return kScreens; }

const ScreenInfo& screen_info(Screen screen) {
  const auto i = static_cast<std::size_t>(screen);
  return i < kScreens.size() ? kScreens[i] : kScreens[0];
}

void navigate(AppState& state, Screen screen) {
  if (screen == state.screen) return;
  state.hub.selected_cell.reset();
  state.screen = screen;
  state.history.resize(std::min<std::size_t>(state.history.size(), state.history_cursor + 1));
  state.history.push_back(screen);
  state.history_cursor = state.history.size() - 1;
  state.hub.list_index = 0;
}

void apply_start_screen(AppState& state, Screen start) {
  if (start == Screen::None) return;
  state.screen = start;
  state.history = {start};
  state.history_cursor = 0;
}

Rect window_card(Rect w) { return Rect{w.x0 + 12, w.y0 + 8, w.x1 - 12, w.y1 - 12}; }

Rect central_rect(Rect card) { return Rect{card.x0 + 20, card.y0 + 62, card.x1 - 20, card.y1 - 34}; }

void first_frame_sizing(AppState& state, WindowHost& host) {
  if (state.window_sized) return;
  const float p = std::max(host.pixels_per_point(), 0.5f);
  if (auto area = host.work_area()) {
    state.window_sized = true;
    const Vec2 a{static_cast<float>(area->right - area->left) / p, static_cast<float>(area->bottom - area->top) / p};
    Vec2 s{std::min(a.x - 16, 1440.0f), std::min(a.y - 16, 900.0f)};
    s = {std::max(s.x, 800.0f), std::max(s.y, 600.0f)};
    host.set_inner_size(s);
    host.set_outer_position({static_cast<float>(area->left) / p + (a.x - s.x) / 2,
                             static_cast<float>(area->top) / p + (a.y - s.y) / 2});
    return;
  }
  const auto monitor = host.monitor_size();
  if (!monitor) return;
  state.window_sized = true;
  const Vec2 s{std::min(monitor->x - 24, 1440.0f), std::min(monitor->y - 80, 900.0f)};
  if (s.x < 1440 || s.y < 900) host.set_inner_size(s);
}

void handle_shortcuts(AppState& state, const InputTable& in, bool field_focus) {
  if (in.command_held() && in.pressed(Key::K)) {
    state.palette_open = !state.palette_open;
    state.palette_query.clear();
    state.palette_index = 0;
  }
  if (in.pressed(Key::Escape)) {
    state.command_bar_open = false;
    state.palette_open = false;
    state.shortcuts_open = false;
  }
  if (field_focus) {
    state.g_prefix = false;
    return;
  }
  if (in.typed_char(U'/')) {
    if (state.screen == Screen::SkillHub) {
      state.focus_search = true;
    } else if (!state.palette_open) {
      state.palette_open = true;
      state.palette_query.clear();
      state.palette_index = 0;
    }
  }
  if (in.typed_char(U'?')) state.shortcuts_open = !state.shortcuts_open;
  if (in.typed_char(U'[') && state.history_cursor > 0) {
    --state.history_cursor;
    state.screen = state.history[state.history_cursor];
  }
  if (in.typed_char(U']') && state.history_cursor + 1 < state.history.size()) {
    ++state.history_cursor;
    state.screen = state.history[state.history_cursor];
  }
  if (state.g_prefix) {
    for (const ScreenInfo& s : kScreens) {
      if (s.letter == 0 || !in.pressed(static_cast<Key>(s.letter))) continue;
      if (s.screen != state.screen) navigate(state, s.screen);
      state.g_prefix = false;
      break;
    }
  } else if (in.pressed(Key::G) && !in.command_held()) {
    state.g_prefix = true;
  }
}

namespace {

// PageUp, PageDown, Home and End scroll the screen while it takes the keys.
void screen_scroll_keys(const AppState& state, const InputTable& in, Ui& content) {
  if (!state.screen_keys || in.command_held()) return;
  using Move = Ui::ScrollMove;
  if (in.pressed(Key::PageUp)) content.scroll_move(Move::PageUp);
  if (in.pressed(Key::PageDown)) content.scroll_move(Move::PageDown);
  if (in.pressed(Key::Home)) content.scroll_move(Move::Top);
  if (in.pressed(Key::End)) content.scroll_move(Move::Bottom);
}

struct CentralArea {
  std::string id;
  std::optional<float> start_y;
};

CentralArea central_area_for(AppState& state) {
  // Each screen keeps its own offset under an id of its own. The pages of cells share one, which
  // opens at its top for each other cell.
  if (state.screen == Screen::SkillHub && state.hub.selected_cell) {
    CentralArea area{"##central-cell", std::nullopt};
    if (state.central_cell != state.hub.selected_cell) {
      state.central_cell = state.hub.selected_cell;
      area.start_y = 0.0f;
    }
    return area;
  }
  return {fmt::format("##central-{}", static_cast<int>(state.screen)), std::nullopt};
}

}  // namespace

void central_area(AppState& state, Ui& content, const ScreenDrawer& draw_screen) {
  content.take_tab_order();
  screen_scroll_keys(state, content.shell().input(), content);
  content.set_width(content.available_width());
  // A notice belongs to the screen whose action set it, even when the action moves on.
  const Screen drawn = state.screen;
  const std::uint64_t notice_sets = state.control_notice_sets;
  if (draw_screen) draw_screen(state, content);
  if (state.control_notice_sets != notice_sets) {
    state.control_notice_screen = drawn;
    state.control_notice_seq = ++state.message_seq;
  }
  content.space(28);
  // The trailing space belongs to the scroll area's content.
  content.allocate_rect({0, 0});
}

void app_ui(AppState& state, Ui& root, const ScreenDrawer& draw_screen) {
  Shell& shell = root.shell();
  ++state.pass_count;
  const Rect w = root.max_rect();

  // 0. A managed sidecar that ended by itself leaves its slot before anything reports it as
  // running, with one notice saying how it ended.
  if (auto ended = reap_exited_sidecar(state.sidecar)) state.notices.push_back(sidecar_exit_notice(*ended));

  // 0. A connection self-test under way advances on every pass, whichever screen is shown, so
  // its deadline holds and its child is reaped even when the user has moved on.
  if (auto outcome = state.connect.self_test.poll()) state.connect.last_test_result = std::move(*outcome);

  // 0. What another writer saved since the last look (a stat a second while nothing changes).
  check_disk_changes(state, shell.clock().monotonic_ns());
  if (state.palette_pending) {
    shell.stage_palette(state.theme_state.palette);
    state.palette_pending = false;
  }

  // 1. Background.
  root.painter().with_clip(w).rect_filled(w, Rounding{}, palette_color(Slot::Background));
  // 2. First-frame sizing.
  first_frame_sizing(state, shell.host());
  // 3. Shortcuts. What the keys do on the screen itself (scrolling, a prompt's choices, Esc on a
  // cell's page) waits while a text field holds them or a layer that they close was open.
  state.screen_keys = !shell.field_focus() && !state.palette_open && !state.shortcuts_open && !state.command_bar_open &&
                      !state.close_asked;
  handle_shortcuts(state, shell.input(), shell.field_focus());
  // 4. Window card and title bar.
  title_bar(state, root);
  const Rect card = window_card(w);
  // 5. Central area.
  const CentralArea area = central_area_for(state);
  root.scroll_area(area.id, central_rect(card), [&](Ui& content) { central_area(state, content, draw_screen); },
                   area.start_y);
  // 6. Command bar, then the status line.
  command_bar(state, root);
  status_line(state, root);
  // 7, 8. The palette, then the overlay above it.
  if (state.palette_open) command_palette(state, root);
  if (state.shortcuts_open) shortcuts_overlay(state, root);
  if (state.close_asked) close_prompt(state, root);
  // 9. Save what the pass left unsaved (a failed save waits for its retry pass).
  if (state.dirty && state.pass_count >= state.save_retry_pass) save_all(state);
  // 10. Repaint.
  shell.host().request_repaint_after_ms(state.connect.self_test.running() ? kSelfTestRepaintMs : kRepaintMs);
}

std::size_t agent_calls_last_day(const AppState& state, std::int64_t now_ms) {
  const std::int64_t since = now_ms - 86'400'000;
  return static_cast<std::size_t>(std::count_if(state.workspace.mcpCallTimes.begin(), state.workspace.mcpCallTimes.end(),
                                                [&](std::int64_t t) { return t >= since; }));
}

std::size_t active_cell_count(const AppState& state) {
  const auto& presets = state.catalogue.presets;
  const auto& muted = state.workspace.mutedPresets;
  std::size_t n = 0;
  for (const Install& i : state.workspace.installed) {
    if (std::find(presets.begin(), presets.end(), i.skillId) == presets.end()) ++n;
  }
  for (const std::string& p : presets) {
    if (std::find(muted.begin(), muted.end(), p) == muted.end()) ++n;
  }
  return n;
}

std::string status_left_text(const AppState& state) {
  return fmt::format("{}  \u00b7  {} cells  \u00b7  {} active  \u00b7  {} installed", state.workspace.name,
                     state.catalogue.cells.size(), active_cell_count(state), state.workspace.installed.size());
}

std::string status_right_text(const AppState& state) {
  return fmt::format("{}  \u00b7  rev {}  \u00b7  {}", state.sidecar.process ? "ovix managed" : "ovix optional",
                     state.workspace.revision,
                     state.dirty || state.kept_copy_unwritten ? "unsaved" : "saved");
}

}  // namespace orv
