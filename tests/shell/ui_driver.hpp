#pragma once
// The headless UI driver: the real `new_app_state` and frame pass over a temporary data folder,
// with the real font atlas, a recording window host and a stepped clock. Scripts feed keys, text
// and clicks to the pass's input table and the toolkit alike, run passes, and then read the
// state, the recorded shapes and the files.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/host.hpp"
#include "shell/shell.hpp"

namespace orv::testing {

struct DriverOptions {
  Vec2 size{1440, 900};
  Screen start = Screen::None;
  // The screens drawn in the central area; empty: the program's dispatcher.
  ScreenDrawer draw;
  // Milliseconds the clock moves on every pass.
  int pass_ms = 16;
  // Each pass first waits (boundedly) for an idea-graph layout under way on its worker, so that
  // what a pass draws does not depend on how fast that thread is. Off: passes never wait.
  bool settle_graph = true;

  static DriverOptions starting_on(Screen s) {
    DriverOptions o;
    o.start = s;
    return o;
  }
  static DriverOptions drawing(ScreenDrawer draw) {
    DriverOptions o;
    o.draw = std::move(draw);
    return o;
  }
};

class UiDriver {
 public:
  explicit UiDriver(DriverOptions options = {});
  ~UiDriver();
  UiDriver(const UiDriver&) = delete;
  UiDriver& operator=(const UiDriver&) = delete;

  // Before `start`: the data folder to seed, and the host's answers.
  const std::filesystem::path& folder() const { return folder_; }
  void write_file(const std::string& name, const std::string& text) const;
  std::string read_file(const std::string& name) const;
  bool file_exists(const std::string& name) const;
  RecordingHost& host() { return *host_; }
  const RecordingHost& host() const { return *host_; }
  SteppedClock& clock() { return *clock_; }

  // Builds the state as the window does (start screen included). Runs no pass.
  UiDriver& start();
  AppState& state() { return *state_; }
  Shell& shell() { return *shell_; }

  // Passes. Each moves the clock by `pass_ms`.
  UiDriver& pass(int n = 1);
  // One key pressed in one pass (released before the next); modifiers held during it.
  UiDriver& key(Key k, std::uint8_t mods = ModNone);
  // Several keys pressed in the same pass.
  UiDriver& keys(std::initializer_list<Key> ks, std::uint8_t mods = ModNone);
  // Typed characters in one pass (as the platform delivers them: "/", "?", "[", "]" included).
  UiDriver& type(std::string_view utf8);
  // Key presses and typed characters in one pass.
  UiDriver& keys_and_text(std::initializer_list<Key> ks, std::string_view utf8, std::uint8_t mods = ModNone);
  UiDriver& hover(Vec2 p);
  UiDriver& pointer_away();
  // Move, press and release at a point (three passes).
  UiDriver& click(Vec2 p);
  UiDriver& double_click(Vec2 p);
  // At the centre of the first recorded text shape that reads exactly `text` (from the last pass).
  UiDriver& click_text(std::string_view text);
  UiDriver& click_rect(const Rect& r) { return click(r.center()); }
  UiDriver& resize(Vec2 size);

  // What the last pass painted.
  const std::vector<Shape>& shapes() const;
  // What the current screen painted: the shapes clipped to the central area, without the
  // window's own frame and layers.
  std::vector<Shape> screen_shapes() const;
  const Shape* find_text(std::string_view text) const;
  std::vector<const Shape*> texts_containing(std::string_view part) const;
  // Font sizes asked for that are not baked (should stay empty).
  const std::vector<FontId>& font_misses() const;

 private:
  DriverOptions options_;
  std::filesystem::path folder_;
  RecordingHost* host_ = nullptr;
  SteppedClock* clock_ = nullptr;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<AppState> state_;
  ScreenDrawer draw_;
};

// The program's catalogue, built once per test program.
const CellCatalogue& shared_catalogue();

}  // namespace orv::testing
