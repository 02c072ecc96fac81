#pragma once
// What the window keeps beside `AppState`: the toolkit context, the fonts, the window host, the
// clocks, the pass's input table and its shape recorder. The real window, the probe and the UI
// driver each make one.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/clock.hpp"
#include "shell/fonts.hpp"
#include "shell/host.hpp"
#include "shell/input.hpp"
#include "shell/painter.hpp"
#include "shell/theme.hpp"

struct ImGuiContext;

namespace orv {

struct AppState;
class Ui;

// The screen dispatcher, handed to the frame pass: the shell includes no screen.
using ScreenDrawer = std::function<void(AppState&, Ui&)>;
// Work a screen does once before its first pass that needs nothing of the window (counts over
// the catalogue): the window's start runs it away from the thread that draws.
using ScreenPreparer = std::function<void(AppState&)>;

class Shell {
 public:
  // A shared font registry lets several shells (the UI driver's tests) bake the atlas once.
  Shell(std::shared_ptr<FontRegistry> fonts, std::unique_ptr<WindowHost> host, std::unique_ptr<ShellClock> clock);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  ImGuiContext* context() const { return context_; }
  FontRegistry& fonts() { return *fonts_; }
  WindowHost& host() { return *host_; }
  // A shell may be made before its window, and get the window's host once it exists.
  void set_host(std::unique_ptr<WindowHost> host) { host_ = std::move(host); }
  ShellClock& clock() { return *clock_; }
  InputTable& input() { return input_; }
  ShapeRecorder& recorder() { return recorder_; }
  // Whether passes record their shapes (the probe and the UI driver read them; the window
  // has no use for them).
  void set_recording(bool on) { recording_ = on; }
  // Whether a text field held the keyboard when the previous pass ended.
  bool field_focus() const { return field_focus_; }
  std::uint64_t passes() const { return passes_; }
  // Whether the pointer moved since the previous pass.
  bool pointer_moved() const { return pointer_moved_; }

  // Events, fed to the input table and the toolkit alike.
  void key(Key key, bool down, std::uint8_t mods = ModNone, bool repeat = false);
  void modifiers(std::uint8_t mods);
  void text(std::string_view utf8);
  void character(char32_t c);
  void pointer(std::optional<Vec2> pos);
  void button(int button, bool down);
  void wheel(float dy);

  // A value kept under `id` that moves linearly towards 1 (on) or 0 (off) over `seconds` of the
  // pass clock; 0 seconds jumps at once.
  float animate_bool(std::uint32_t id, bool on, float seconds = 1.0f / 12.0f);
  // Whether a value kept by `animate_bool` moved in the last pass and has not reached its
  // target, so the window should not wait for input before the next pass.
  bool animating() const;
  // A palette change takes effect from the next pass: the active palette and the toolkit's
  // style are swapped before that pass begins, so no pass draws in two palettes.
  void stage_palette(const Palette& palette) { staged_palette_ = palette; }
  const std::optional<Palette>& staged_palette() const { return staged_palette_; }

  // Asks the text edit with this id to take the keyboard when it is next drawn.
  void request_focus(std::uint32_t id) { focus_request_ = id; }
  bool take_focus_request(std::uint32_t id) {
    if (focus_request_ != id || id == 0) return false;
    focus_request_ = 0;
    return true;
  }
  // Seconds between this pass and the previous one.
  float pass_seconds() const { return pass_seconds_; }

  // One pass: the toolkit's frame around `app_ui` with the root region.
  void run_pass(AppState& state, const ScreenDrawer& draw_screen);
  // Called before a pass that draws with a rebuilt font atlas (not the first one), so that the
  // renderer can upload its texture before anything is drawn with it.
  void on_fonts_rebuilt(std::function<void()> f) { fonts_rebuilt_ = std::move(f); }
  // Work for the moment this pass's frame is on screen: a background job that the pass held so
  // that it would not take a core from the frame's rendering goes on then.
  void after_present(std::function<void()> f) { after_present_.push_back(std::move(f)); }
  // The window says the pass's frame is on screen (or was found there already).
  void presented();

 private:
  std::shared_ptr<FontRegistry> fonts_;
  std::unique_ptr<WindowHost> host_;
  std::unique_ptr<ShellClock> clock_;
  ImGuiContext* context_ = nullptr;
  InputTable input_;
  ShapeRecorder recorder_;
  bool recording_ = true;
  bool pointer_moved_ = false;
  Vec2 pointer_last_pass_{-1.0e30f, -1.0e30f};
  bool field_focus_ = false;
  std::optional<std::int64_t> last_pass_ns_;
  std::uint64_t passes_ = 0;
  float pass_seconds_ = 1.0f / 60.0f;
  std::uint32_t focus_request_ = 0;
  std::optional<Palette> staged_palette_;
  struct Animation {
    float value = 0;
    std::uint64_t pass = 0;  // the pass that last drew it
    bool moving = false;     // it moved in that pass and is still short of its target
  };
  void end_animations();
  std::unordered_map<std::uint32_t, Animation> animations_;
  std::uint64_t fonts_seen_ = 0;
  std::uint64_t merges_seen_ = 0;
  std::function<void()> fonts_rebuilt_;
  std::vector<std::function<void()>> after_present_;
  bool animating_ = false;
};

}  // namespace orv
