#include "shell/window.hpp"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/scope_exit.hpp"
#include "platform/child_process.hpp"
#include "platform/env.hpp"
#include "platform/files.hpp"
#include "platform/glfw_api.hpp"
#include "platform/process.hpp"
#include "platform/window_system.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/frame_snapshot.hpp"
#include "shell/input_queue.hpp"
#include "shell/note_draft.hpp"
#include "shell/painter.hpp"
#include "shell/picture_renderer.hpp"
#include "shell/program_cache.hpp"
#include "shell/probe.hpp"
#include "shell/chrome.hpp"
#include "shell/save_all.hpp"
#include "shell/shell.hpp"
#include "shell/solid_fills.hpp"
#include "shell/test_channel.hpp"
#include "shell/window_drag.hpp"
#include "store/data_dir.hpp"

namespace orv {

namespace {

using platform::GlfwApi;

constexpr int kIdleWaitMs = 120;
constexpr int kFontWaitMs = 40;

std::atomic<bool> g_stop_requested{false};
std::atomic<int> g_stop_code{0};

void on_stop_request(int code) {
  g_stop_code.store(code);
  g_stop_requested.store(true);
}

// A stop that nobody can be asked about: what the window holds is saved as its close would, and
// what did not reach the disk is said where someone may look for it later.
bool close_for_stop(AppState& state, Shell& shell, std::string_view cause) {
  const std::optional<std::string> lost = close_unattended(state, std::max<std::int64_t>(shell.clock().wall_ms(), 0));
  if (!lost) return true;
  const std::string said = fmt::format("stopped by {}; not saved: {}\n", cause, *lost);
  (void)platform::write_all(2, "orvelant: " + said);
  if (const auto log = platform::open_for_appending(state.store.folder / "crash.log")) (void)platform::write_all(log.get(), said);
  return false;
}

// The session's end, told to the window: the system may end the process as soon as the save
// returns, so it happens there and then, and the loop ends after it.
struct SessionEnd {
  AppState* state = nullptr;
  Shell* shell = nullptr;
  bool ended = false;
  bool saved = true;
};

void on_session_end(void* user, const char* what) {
  auto& end = *static_cast<SessionEnd*>(user);
  if (end.ended) return;
  end.ended = true;
  end.saved = close_for_stop(*end.state, *end.shell, what);
}

std::string g_last_glfw_error;

extern "C" void on_glfw_error(int, const char* description) {
  g_last_glfw_error = description ? description : "unknown error";
}

// Manual moves and resizes, for a display without a window manager that takes them.
struct ManualDrag {
  platform::WmDrag how = platform::WmDrag::Move;
  platform::ScreenPoint start_pointer;
  WindowBox start;  // the window when the drag began
};

class GlfwHost : public WindowHost {
 public:
  GlfwHost(const GlfwApi& api, GLFWwindow* window) : api_(api), window_(window), native_(api, window) {}

  Vec2 inner_size() const override {
    if (pass_size_) return *pass_size_;
    int w = 0, h = 0;
    api_.glfwGetWindowSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  // The size a pass lays out and renders at, asked of the window system once per pass (at one
  // pixel per point the framebuffer's pixels are the window's points). Waiting for that answer
  // also means that the frame presented before it is on the display. A pass that resizes the
  // window asks again before it renders.
  // A pass that follows one which presented nothing, with no resize between them, keeps the size
  // it has: the window is as large as it was, and no frame waits to reach the display.
  void measure_pass(bool may_keep = false) {
    if (may_keep && pass_size_) return;
    int w = 0, h = 0;
    api_.glfwGetFramebufferSize(window_, &w, &h);
    pass_size_ = Vec2{static_cast<float>(w), static_cast<float>(h)};
  }
  Vec2 pass_size() {
    if (!pass_size_) measure_pass();
    return *pass_size_;
  }
  // The window works at one pixel per point.
  float pixels_per_point() const override { return 1.0f; }
  std::optional<WorkArea> work_area() const override {
    if (const auto area = platform::desktop_work_area()) return WorkArea{area->left, area->top, area->right, area->bottom};
    GLFWmonitor* m = api_.glfwGetPrimaryMonitor();
    if (!m) return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    api_.glfwGetMonitorWorkarea(m, &x, &y, &w, &h);
    if (w <= 0 || h <= 0) return std::nullopt;
    return WorkArea{x, y, x + w, y + h};
  }
  std::optional<Vec2> monitor_size() const override {
    GLFWmonitor* m = api_.glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = m ? api_.glfwGetVideoMode(m) : nullptr;
    if (!mode) return std::nullopt;
    return Vec2{static_cast<float>(mode->width), static_cast<float>(mode->height)};
  }
  std::optional<bool> maximised() const override {
    return api_.glfwGetWindowAttrib(window_, GLFW_MAXIMIZED) != 0;
  }

  void set_inner_size(Vec2 size) override {
    pass_size_.reset();
    api_.glfwSetWindowSize(window_, static_cast<int>(size.x), static_cast<int>(size.y));
  }
  void set_outer_position(Vec2 pos) override {
    api_.glfwSetWindowPos(window_, static_cast<int>(pos.x), static_cast<int>(pos.y));
  }
  void start_drag() override { begin_drag(platform::WmDrag::Move); }
  void set_maximised(bool on) override {
    pass_size_.reset();
    if (on) {
      api_.glfwMaximizeWindow(window_);
    } else {
      api_.glfwRestoreWindow(window_);
    }
  }
  void set_minimised() override { api_.glfwIconifyWindow(window_); }
  void close() override { api_.glfwSetWindowShouldClose(window_, GLFW_TRUE); }
  void request_repaint_after_ms(int ms) override {
    if (!repaint_ms_ || ms < *repaint_ms_) repaint_ms_ = ms;
  }
  void set_clipboard(const std::string& text) override { api_.glfwSetClipboardString(window_, text.c_str()); }
  void open_url(const std::string& url) override {
    platform::ChildOptions o;
    o.argv = platform::url_opener_argv(url);
    if (o.argv.empty()) {
      if (auto opened = platform::open_url_in_place(url); !opened) {
        open_failures_.push_back(fmt::format("Could not open {}: {}", url, opened.error()));
      }
      return;
    }
    auto child = platform::ChildProcess::start(o);
    if (!child) {
      open_failures_.push_back(fmt::format("Could not open {}: {}", url, child.error()));
      return;
    }
    openers_.push_back({std::move(*child), url});
  }
  std::optional<std::string> take_open_failure() override {
    if (open_failures_.empty()) return std::nullopt;
    std::string f = std::move(open_failures_.front());
    open_failures_.pop_front();
    return f;
  }

  // The wait before the next pass: what the pass asked for, once.
  int take_repaint_ms() {
    const int ms = repaint_ms_.value_or(kIdleWaitMs);
    repaint_ms_.reset();
    return ms;
  }

  // Openers that finished are reaped as the loop goes round.
  void reap_openers() {
    std::erase_if(openers_, [this](Opener& o) {
      const std::optional<platform::ExitStatus> st = o.child.try_wait();
      if (!st) return false;
      if (st->signaled()) {
        open_failures_.push_back(fmt::format("Could not open {}: the opener was ended by signal {}.", o.url, st->value));
      } else if (st->value == 127) {  // the opener itself is not installed
        open_failures_.push_back(fmt::format("Could not open {}: no program to open web addresses was found.", o.url));
      } else if (st->value != 0) {
        open_failures_.push_back(
            fmt::format("Could not open {}: the program that opens web addresses ended with code {}.", o.url, st->value));
      }
      return true;
    });
  }

  // Drags: handed to the window manager where it offers them, else followed by hand from the
  // pointer's screen position while the left button stays down.
  void begin_drag(platform::WmDrag how) {
    const auto pointer = native_.pointer_on_screen();
    if (!pointer) return;
    // A move starts once the pointer has left the press by a few points, and the window follows
    // the pointer's travel from the point it is given: that is the press, so the grabbed point
    // stays under the pointer, whoever moves the window.
    const platform::ScreenPoint from = how == platform::WmDrag::Move && last_press_ ? *last_press_ : *pointer;
    if (native_.system_moves() && native_.start_drag(how, from)) {
      // The window manager keeps the button's release; without one of our own the toolkit
      // would think the button still held.
      if (queue_) {
        InputEvent up{InputEvent::Kind::Button};
        up.code = GLFW_MOUSE_BUTTON_LEFT;
        queue_->push_back(up);
      }
      return;
    }
    ManualDrag d;
    d.how = how;
    d.start_pointer = from;
    api_.glfwGetWindowPos(window_, &d.start.x, &d.start.y);
    api_.glfwGetWindowSize(window_, &d.start.width, &d.start.height);
    manual_ = d;
    // The pass that starts a move runs on queued input, so the button may already be up and
    // the pointer already moved: catch up at once, and end there if the drag is over.
    if (!left_down_ && last_release_) {
      follow_drag(*last_release_);
      manual_.reset();
      return;
    }
    follow_drag();
  }
  bool dragging() const { return manual_.has_value(); }
  void attach_queue(std::deque<InputEvent>* queue) { queue_ = queue; }
  // `at` is the pointer in the window as the last motion event before the press gave it: the
  // window library asks the server for its pointer position, which is wherever the pointer has
  // gone since, and a drag's press must be where the press was.
  void note_press(Vec2 at) {
    int wx = 0, wy = 0;
    api_.glfwGetWindowPos(window_, &wx, &wy);
    last_press_ = platform::ScreenPoint{wx + static_cast<int>(std::lround(at.x)), wy + static_cast<int>(std::lround(at.y))};
    left_down_ = true;
  }
  void note_release() {
    last_release_ = native_.pointer_on_screen();
    left_down_ = false;
  }
  platform::NativeWindow& native() { return native_; }
  void end_drag() {
    if (manual_ && last_release_) follow_drag(*last_release_);
    manual_.reset();
  }
  void follow_drag() {
    if (!manual_) return;
    if (const auto pointer = native_.pointer_on_screen()) follow_drag(*pointer);
  }
  void follow_drag(platform::ScreenPoint at) {
    if (!manual_) return;
    const ManualDrag& d = *manual_;
    const WindowBox to = orv::follow_drag(d.how, d.start, at.x - d.start_pointer.x, at.y - d.start_pointer.y);
    api_.glfwSetWindowPos(window_, to.x, to.y);
    if (d.how != platform::WmDrag::Move) {
      pass_size_.reset();
      api_.glfwSetWindowSize(window_, to.width, to.height);
    }
  }

 private:
  const GlfwApi& api_;
  GLFWwindow* window_;
  platform::NativeWindow native_;
  std::optional<int> repaint_ms_;
  std::optional<Vec2> pass_size_;
  std::optional<ManualDrag> manual_;
  std::optional<platform::ScreenPoint> last_press_;
  std::optional<platform::ScreenPoint> last_release_;
  bool left_down_ = false;  // as the platform reports it now, ahead of the queued input
  std::deque<InputEvent>* queue_ = nullptr;
  struct Opener {
    platform::ChildProcess child;
    std::string url;
  };
  std::vector<Opener> openers_;
  std::deque<std::string> open_failures_;
};

struct Window {
  const GlfwApi* api = nullptr;
  GLFWwindow* handle = nullptr;
  GlfwHost* host = nullptr;
  std::deque<InputEvent> queue;
  GLFWcursor* cursor_h = nullptr;
  GLFWcursor* cursor_v = nullptr;
  bool resizing = false;
  bool exposed = false;  // the window system asked for the picture again
  bool resized = true;  // the window system told of a new size since the pass last measured it
  Vec2 last_cursor{};  // from the latest motion event
  AppState* state = nullptr;  // once it is built
  InputTally* tally = nullptr;  // when a test watches
};

const GlfwApi* g_api = nullptr;
FontRegistry* g_fonts = nullptr;  // pasted text asks it for glyphs

Window& window_of(GLFWwindow* w) { return *static_cast<Window*>(g_api->glfwGetWindowUserPointer(w)); }

std::uint8_t mods_of(int glfw_mods) {
  return static_cast<std::uint8_t>(glfw_mods & (GLFW_MOD_SHIFT | GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER));
}

extern "C" void on_key(GLFWwindow* w, int key, int, int action, int mods) {
  if (key < 0) return;
  InputEvent e{InputEvent::Kind::Key};
  e.code = key;
  e.down = action != GLFW_RELEASE;
  e.repeat = action == GLFW_REPEAT;
  e.mods = mods_of(mods);
  window_of(w).queue.push_back(e);
}

extern "C" void on_char(GLFWwindow* w, unsigned int c) {
  InputEvent e{InputEvent::Kind::Char};
  e.ch = static_cast<char32_t>(c);
  window_of(w).queue.push_back(e);
}

extern "C" void on_cursor(GLFWwindow* w, double x, double y) {
  Window& win = window_of(w);
  if (win.host->dragging()) win.host->follow_drag();
  InputEvent e{InputEvent::Kind::Pointer};
  e.pos = {static_cast<float>(x), static_cast<float>(y)};
  win.last_cursor = e.pos;
  win.queue.push_back(e);
  if (win.resizing || win.host->maximised().value_or(false)) return;
  int ww = 0, wh = 0;
  win.api->glfwGetWindowSize(w, &ww, &wh);
  const auto grip = grip_at(x, y, ww, wh);
  GLFWcursor* shape = nullptr;
  if (grip == platform::WmDrag::Left || grip == platform::WmDrag::Right) shape = win.cursor_h;
  if (grip == platform::WmDrag::Top || grip == platform::WmDrag::Bottom) shape = win.cursor_v;
  if (grip && !shape) shape = win.cursor_h;
  win.api->glfwSetCursor(w, shape);
}

extern "C" void on_enter(GLFWwindow* w, int entered) {
  if (!entered) window_of(w).queue.push_back(InputEvent{InputEvent::Kind::Leave});
}

extern "C" void on_button(GLFWwindow* w, int button, int action, int mods) {
  Window& win = window_of(w);
  if (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_RELEASE) win.host->note_release();
  if (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_PRESS) win.host->note_press(win.last_cursor);
  if (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_RELEASE && (win.host->dragging() || win.resizing)) {
    win.host->end_drag();
    const bool was_resizing = win.resizing;
    win.resizing = false;
    if (was_resizing) return;  // the press never reached the screen either
  }
  if (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_PRESS && !win.host->maximised().value_or(false)) {
    double x = 0, y = 0;
    int ww = 0, wh = 0;
    win.api->glfwGetCursorPos(w, &x, &y);
    win.api->glfwGetWindowSize(w, &ww, &wh);
    if (const auto grip = grip_at(x, y, ww, wh)) {
      win.resizing = true;
      win.host->begin_drag(*grip);
      if (!win.host->dragging()) win.resizing = false;  // the window manager has it
      return;
    }
  }
  InputEvent e{InputEvent::Kind::Button};
  e.code = button;
  e.down = action == GLFW_PRESS;
  e.mods = mods_of(mods);
  win.queue.push_back(e);
}

extern "C" void on_scroll(GLFWwindow* w, double, double dy) {
  InputEvent e{InputEvent::Kind::Wheel};
  e.wheel = static_cast<float>(dy);
  window_of(w).queue.push_back(e);
}

// The window system's close (a key of the window manager, a taskbar) asks about unsaved note
// text like the close control; a close from a signal does not come this way.
extern "C" void on_close(GLFWwindow* w) {
  Window& win = window_of(w);
  if (win.state && close_must_wait(*win.state)) win.api->glfwSetWindowShouldClose(w, GLFW_FALSE);
}

extern "C" void on_refresh(GLFWwindow* w) { window_of(w).exposed = true; }
// The size limits are a hint that only a window manager honours: without one, a resize from
// outside (another client, a script) is undone here.
extern "C" void on_size(GLFWwindow* w, int width, int height) {
  Window& win = window_of(w);
  win.resized = true;
  if (width <= 0 || height <= 0 || win.api->glfwGetWindowAttrib(w, GLFW_ICONIFIED)) return;
  if (width >= kMinWindowWidth && height >= kMinWindowHeight) return;
  win.api->glfwSetWindowSize(w, std::max(width, kMinWindowWidth), std::max(height, kMinWindowHeight));
}

void count_taken(InputTally& tally, const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Key: ++tally.keys; break;
    case InputEvent::Kind::Char: ++tally.chars; break;
    case InputEvent::Kind::Button: ++tally.buttons; break;
    case InputEvent::Kind::Wheel: ++tally.wheels; break;
    case InputEvent::Kind::Pointer: tally.pointer = e.pos; break;
    case InputEvent::Kind::Leave: tally.pointer.reset(); break;
  }
}

// Hands the queued events the pass takes (see events_for_pass) to the shell; the rest wait for
// the next pass.
void feed_pass(Window& win, Shell& shell) {
  for (std::size_t n = events_for_pass(win.queue); n > 0; --n) {
    const InputEvent& e = win.queue.front();
    switch (e.kind) {
      case InputEvent::Kind::Key:
        shell.key(static_cast<Key>(e.code), e.down, e.mods, e.repeat);
        break;
      case InputEvent::Kind::Char:
        shell.character(e.ch);
        break;
      case InputEvent::Kind::Button:
        shell.modifiers(e.mods);
        shell.button(e.code, e.down);
        break;
      case InputEvent::Kind::Pointer:
        shell.pointer(e.pos);
        break;
      case InputEvent::Kind::Leave:
        shell.pointer(std::nullopt);
        break;
      case InputEvent::Kind::Wheel:
        shell.wheel(e.wheel);
        break;
    }
    if (win.tally) count_taken(*win.tally, e);
    win.queue.pop_front();
  }
}

using GlClearColor = void (*)(float, float, float, float);
using GlClear = void (*)(unsigned int);
using GlViewport = void (*)(int, int, int, int);

constexpr unsigned int kGlColorBufferBit = 0x00004000;
// The most passes run unshown before the first frame while it settles: one measures, the next
// places parts by it, and a screen that still moves after that (a progress caption) moves at every
// pass.
constexpr int kSettlingPasses = 2;

Error fail_glfw(const GlfwApi& api, std::string_view what) {
  const char* description = nullptr;
  api.glfwGetError(&description);
  std::string text = description ? description : g_last_glfw_error;
  if (text.empty()) text = std::string(what);
  return fail(std::move(text));
}

// The undecorated window at its first size, its GL context current on this thread.
Result<GLFWwindow*> make_window(const GlfwApi& api) {
  api.glfwDefaultWindowHints();
  api.glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
  api.glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_FALSE);
  api.glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  api.glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  api.glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  api.glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  api.glfwWindowHintString(GLFW_X11_CLASS_NAME, "Orvelant");
  api.glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "Orvelant");
  GLFWwindow* handle = api.glfwCreateWindow(1440, 900, "Orvelant", nullptr, nullptr);
  if (!handle) return fail_glfw(api, "the window could not be created");
  api.glfwSetWindowSizeLimits(handle, kMinWindowWidth, kMinWindowHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
  api.glfwMakeContextCurrent(handle);
  return handle;
}

// The window's events go to `win`: input into its queue, drags and closes to its host.
void install_callbacks(Window& win) {
  const GlfwApi& api = *win.api;
  GLFWwindow* handle = win.handle;
  win.cursor_h = api.glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
  win.cursor_v = api.glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
  api.glfwSetWindowUserPointer(handle, &win);
  api.glfwSetKeyCallback(handle, on_key);
  api.glfwSetCharCallback(handle, on_char);
  api.glfwSetMouseButtonCallback(handle, on_button);
  api.glfwSetCursorPosCallback(handle, on_cursor);
  api.glfwSetCursorEnterCallback(handle, on_enter);
  api.glfwSetScrollCallback(handle, on_scroll);
  api.glfwSetWindowCloseCallback(handle, on_close);
  api.glfwSetWindowRefreshCallback(handle, on_refresh);
  api.glfwSetWindowSizeCallback(handle, on_size);
}

// The clipboard goes through the window; pasted text asks the fonts for its glyphs.
void install_clipboard(ImGuiIO& io, GLFWwindow* handle) {
  io.ClipboardUserData = handle;
  io.SetClipboardTextFn = [](void* user, const char* text) {
    g_api->glfwSetClipboardString(static_cast<GLFWwindow*>(user), text);
  };
  io.GetClipboardTextFn = [](void* user) -> const char* {
    const char* text = g_api->glfwGetClipboardString(static_cast<GLFWwindow*>(user));
    if (text && g_fonts) g_fonts->want(std::string_view(text));
    return text;
  };
}

// What turns a pass's draw data into the window's pixels, and what it knows of the frame on
// screen.
struct Presenter {
  GlClearColor clear_color = nullptr;
  GlClear clear = nullptr;
  GlViewport viewport = nullptr;
  PictureRenderer* pictures = nullptr;
  // What shows where a pass paints nothing: a dark grey, premultiplied by its alpha.
  float background[4] = {8.0f / 255.0f * (180.0f / 255.0f), 8.0f / 255.0f * (180.0f / 255.0f),
                         8.0f / 255.0f * (180.0f / 255.0f), 180.0f / 255.0f};
  SolidFills* fills = nullptr;
  // A pass that paints what is already on screen renders nothing and swaps nothing.
  FrameSnapshot on_screen;
  // Until the first frame is shown: the frame of the pass before, and how many passes were held
  // back (a screen places some of its parts by what its previous pass measured).
  std::optional<FrameSnapshot> settling{std::in_place};
  int settling_passes = 0;
  PassCounters counters;
  // A new atlas may keep a glyph's place under the same texture id while its pixels change, so
  // the frame after it is always presented.
  bool atlas_replaced = false;
  bool presented_last = true;  // the latest pass rendered and swapped

  // Draws a frame, made over the atlas `atlas`, into the pictures' target when they have one,
  // else into the window.
  void draw(ImDrawData& data, int width, int height, const ImFontAtlas& atlas) {
    pictures->begin_frame();
    viewport(0, 0, width, height);
    clear_color(background[0], background[1], background[2], background[3]);
    clear(kGlColorBufferBit);
    fills->render(data, atlas);
  }
  // Renders a pass's frame to the window, through the pictures' target when they have one.
  void render(ImDrawData& data, int width, int height) {
    draw(data, width, height, *ImGui::GetIO().Fonts);
    pictures->end_frame();
  }
};

Result<Presenter> make_presenter(const GlfwApi& api, PictureRenderer& pictures, SolidFills& fills) {
  Presenter p;
  p.clear_color = reinterpret_cast<GlClearColor>(api.glfwGetProcAddress("glClearColor"));
  p.clear = reinterpret_cast<GlClear>(api.glfwGetProcAddress("glClear"));
  p.viewport = reinterpret_cast<GlViewport>(api.glfwGetProcAddress("glViewport"));
  if (!p.clear_color || !p.clear || !p.viewport) return fail("the renderer lacks the basic drawing calls");
  p.pictures = &pictures;
  p.fills = &fills;
  return p;
}

// The software renderer compiles a shader's machine code at its first draw, not when it is
// built, and once for each kind of pixels it draws into and each way of blending: one frame of a
// glyph-textured quad and of two large fills (one opaque, one not) clipped to a few pixels,
// drawn the way the first frame is (straight into the window, as it shows no picture) and never
// shown, does that while the worker still builds the state. The copy of a frame that shows a
// picture is built once the first frame is on screen (PictureRenderer::prepare_copy).
void warm_renderer(Presenter& presenter, const FontAtlas& atlas, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const ImFontAtlas& toolkit = *atlas.toolkit();
  ImDrawList list(ImGui::GetDrawListSharedData());
  list._ResetForNewFrame();
  list.PushClipRect(ImVec2(0, 0), ImVec2(static_cast<float>(width), static_cast<float>(height)));
  list.PushTextureID(toolkit.TexID);
  list.AddRectFilled(ImVec2(0, 0), ImVec2(4, 4), IM_COL32(255, 255, 255, 255));
  list.PushClipRect(ImVec2(0, 0), ImVec2(4, 4));
  const ImVec2 white = toolkit.TexUvWhitePixel, far(128, 128);
  list.PrimReserve(12, 8);
  list.PrimRectUV(ImVec2(0, 0), far, white, white, IM_COL32(255, 255, 255, 255));
  list.PrimRectUV(ImVec2(0, 0), far, white, white, IM_COL32(255, 255, 255, 128));
  list.PopClipRect();
  ImDrawList* lists[] = {&list};
  ImDrawData data;
  data.Valid = true;
  data.CmdLists = lists;
  data.CmdListsCount = 1;
  data.TotalVtxCount = list.VtxBuffer.Size;
  data.TotalIdxCount = list.IdxBuffer.Size;
  data.DisplayPos = ImVec2(0, 0);
  data.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  data.FramebufferScale = ImVec2(1, 1);
  // Into the pixels the first pass will draw into.
  presenter.pictures->prepare(data, width, height, presenter.background);
  presenter.draw(data, width, height, toolkit);
  presenter.pictures->end_unshown_frame();
}

// One pass: the shell's frame, then its pixels to the window unless they are already there.
// False when the frame was held back to be drawn again at once.
bool present_pass(Window& win, Shell& shell, AppState& state, const ScreenDrawer& draw_screen, Presenter& p,
                  TestChannel* channel) {
  const std::size_t queued = win.queue.size();
  feed_pass(win, shell);
  if (channel && win.queue.size() != queued) channel->input().pass = p.counters.passes + 1;
  win.host->measure_pass(!std::exchange(win.resized, false) && !p.presented_last);
  ImGui::SetCurrentContext(shell.context());
  ImGui_ImplOpenGL3_NewFrame();
  shell.run_pass(state, draw_screen);
  ++p.counters.passes;
  // Nothing is on screen yet: a first frame whose texts asked for glyphs the atlas lacks is not
  // shown with boxes in their place but waits for them, and the pass runs again over them.
  if (p.counters.presented == 0 && shell.fonts().waiting()) {
    shell.fonts().finish();
    p.presented_last = false;
    return false;
  }
  const Vec2 size = win.host->pass_size();
  const int fw = static_cast<int>(size.x), fh = static_cast<int>(size.y);
  ImDrawData& data = *ImGui::GetDrawData();
  // Nor is a first frame shown whose parts were placed by what the pass before it measured: the
  // pass runs again, unshown, until its frame is the one the pass before painted (or, on a screen
  // that moves at every pass, twice). The first frame shown is the settled one.
  if (p.settling) {
    if (p.settling_passes < kSettlingPasses && !p.settling->same_as_kept(data, fw, fh)) {
      ++p.settling_passes;
      p.presented_last = false;
      return false;
    }
    p.settling.reset();
  }
  if (p.atlas_replaced) p.pictures->forget();
  if (std::exchange(win.exposed, false) || std::exchange(p.atlas_replaced, false)) p.on_screen.forget();
  // A picture's new pixels are not in the frame's commands: such a frame is always presented.
  if (p.pictures->prepare(data, fw, fh, p.background)) p.on_screen.forget();
  p.presented_last = !p.on_screen.same_as_kept(data, fw, fh);
  if (!p.presented_last) {
    ++p.counters.skipped;
  } else {
    ++p.counters.presented;
    p.render(data, fw, fh);
    win.api->glfwSwapBuffers(win.handle);
  }
  // What the frame does not show is drawn once the frame is on its way.
  p.pictures->draw_waiting_parts(data, fw, fh, p.background);
  return true;
}

}  // namespace

AppStart create_app(const FontRegistry& fonts, Screen start, const ScreenPreparer& prepare) {
  AppStart made;
  // The first atlas needs nothing of the state, so it is baked beside the whole of its making.
  std::future<FirstFonts> baking = std::async(std::launch::async, [&fonts] {
    const std::filesystem::path cache_folder = platform::user_cache_folder();
    return fonts.bake_first(glyph_code_points(nullptr), cache_folder.empty() ? cache_folder : cache_folder / "fonts");
  });
  made.state = load_app_state(WorkspaceStore{resolve_data_dir(), {}}, build_catalogue());
  apply_start_screen(made.state, start);
  // The editor's text from a stop comes back, and whatever screen opens says so.
  const std::size_t said = made.state.notices.size();
  offer_kept_draft(made.state);
  for (std::size_t i = said; i < made.state.notices.size(); ++i) {
    const std::string& notice = made.state.notices[i];
    made.state.start_alert = made.state.start_alert ? *made.state.start_alert + "  \u00b7  " + notice : notice;
  }
  if (prepare) prepare(made.state);
  made.later = first_code_points(made.state);
  made.fonts = baking.get();
  return made;
}

Result<WindowEnd> run_window(Screen start, const ScreenDrawer& draw_screen, const ScreenPreparer& prepare) {
  auto loaded = platform::load_glfw();
  if (!loaded) return fail(loaded.error());
  const GlfwApi* api = *loaded;
  // The window system's callbacks reach this run through the file's globals: set here, and
  // cleared when the run ends, after the window system has stopped (declared before it).
  g_api = api;
  g_last_glfw_error.clear();
  ScopeExit forget_api([] {
    g_api = nullptr;
    g_last_glfw_error.clear();
  });
  api->glfwSetErrorCallback(on_glfw_error);
  if (!api->glfwInit()) return fail_glfw(*api, "the window system could not start");
  ScopeExit terminate([api] { api->glfwTerminate(); });

  // The state (workspace, catalogue, first atlas) is built on a worker while the window and its
  // renderer start; the worker reads the font plan alone and touches nothing of the shell. An
  // early return waits for it in the future's destructor, before the shell goes.
  Shell shell(std::make_shared<FontRegistry>(), nullptr, std::make_unique<SystemClock>());
  // The shapes are kept only for a test that asks where the texts were drawn.
  std::optional<TestChannel> channel = TestChannel::from_environment();
  shell.set_recording(channel.has_value());
  std::future<AppStart> building = std::async(std::launch::async, [&fonts = std::as_const(shell.fonts()), start, &prepare] {
    return create_app(fonts, start, prepare);
  });

  auto made = make_window(*api);
  if (!made) return fail(made.error());
  GLFWwindow* handle = *made;
  ScopeExit destroy_window([api, handle] { api->glfwDestroyWindow(handle); });

  Window win;
  win.api = api;
  win.handle = handle;
  auto owned_host = std::make_unique<GlfwHost>(*api, handle);
  win.host = owned_host.get();
  win.host->attach_queue(&win.queue);
  install_callbacks(win);
  ScopeExit destroy_cursors([&win] {
    if (win.cursor_h) win.api->glfwDestroyCursor(win.cursor_h);
    if (win.cursor_v) win.api->glfwDestroyCursor(win.cursor_v);
  });
  shell.set_host(std::move(owned_host));

  ImGui::SetCurrentContext(shell.context());
  ImGuiIO& io = ImGui::GetIO();
  install_clipboard(io, handle);
  g_fonts = &shell.fonts();
  ScopeExit forget_fonts([] { g_fonts = nullptr; });  // before the shell, which owns them, goes
  // Keyboard navigation would move focus on Enter and the arrows, which the screens use for
  // their own lists, so the window controls are reached by pointer only.
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  if (!ImGui_ImplOpenGL3_Init("#version 150")) return fail("the renderer could not start");
  ScopeExit shutdown_renderer([ctx = shell.context()] {
    ImGui::SetCurrentContext(ctx);
    ImGui_ImplOpenGL3_Shutdown();
  });
  // The renderer's programs as it built them in an earlier run, where it can take them back.
  const auto proc_address = [](const char* name) { return reinterpret_cast<void*>(g_api->glfwGetProcAddress(name)); };
  const std::filesystem::path cache_folder = platform::user_cache_folder();
  ProgramCache programs(proc_address, cache_folder.empty() ? cache_folder : cache_folder / "programs");
  // The renderer's shaders and buffers, over the placeholder atlas until the first bake is in.
  {
    KeptToolkitPrograms kept(programs);
    ImGui_ImplOpenGL3_CreateDeviceObjects();
  }
  // Filled shapes are drawn by a program of the window's own beside the toolkit's (a test can ask
  // for the toolkit's alone, to compare the pixels).
  SolidFills fills(proc_address);
  if (platform::get_env("ORVELANT_SOLID_FILLS").value_or("") != "0") fills.build(&programs);

  // Kept pictures (the idea graph) are rendered once into pixels of their own and copied into
  // each frame that shows them.
  PictureRenderer pictures(proc_address);
  pictures.keep_programs_in(&programs);
  const std::string frame_copy = platform::get_env("ORVELANT_FRAME_COPY").value_or("");
  if (frame_copy == "program" || frame_copy == "framebuffer") pictures.copy_every_frame(frame_copy == "framebuffer");
  if (pictures.ready()) {
    set_kept_picture_presenter([](const KeptPicture& p, void* r) { static_cast<PictureRenderer*>(r)->present(p); },
                               &pictures);
  }
  ScopeExit unset_presenter([] { set_kept_picture_presenter(nullptr, nullptr); });
  auto presenter = make_presenter(*api, pictures, fills);
  if (!presenter) return fail(presenter.error());
  Presenter& p = *presenter;
  {
    int fw = 0, fh = 0;
    api->glfwGetFramebufferSize(handle, &fw, &fh);
    warm_renderer(p, shell.fonts().atlas(), fw, fh);
  }

  AppStart started = building.get();
  AppState& state = started.state;
  // A first atlas baked (none was kept) is kept once the first frame is on screen, by a worker
  // the run waits for at its end.
  std::optional<FirstFonts::Keeping> atlas_to_keep = std::move(started.fonts.keeping);
  std::future<void> keeping_atlas;
  p.counters.atlas_kept = started.fonts.kept ? 1 : 0;
  install_app_state(state, shell, std::move(started.fonts));
  ImGui::SetCurrentContext(shell.context());
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  win.state = &state;
  // What the first frame does not draw is baked once it is on screen; an atlas baked beside the
  // passes wakes the loop to put it in place.
  std::vector<char32_t> later = std::move(started.later);
  shell.fonts().on_rebuilt([api] { api->glfwPostEmptyEvent(); });
  shell.on_fonts_rebuilt([&p] {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    p.atlas_replaced = true;
  });

  platform::on_stop_request(on_stop_request);
  SessionEnd session{&state, &shell};
  win.host->native().on_session_end(on_session_end, &session);
  if (channel) win.tally = &channel->input();
  // The first pass runs at once; the rest follow the events and the pass's own request.
  int wait_ms = 0;
  std::optional<std::string> stopped_by;
  while (!api->glfwWindowShouldClose(handle) && !session.ended) {
    if (g_stop_requested.load()) {
      stopped_by = platform::stop_request_name(g_stop_code.load());
      break;
    }
    if (wait_ms > 0) {
      api->glfwWaitEventsTimeout(wait_ms / 1000.0);
    } else {
      api->glfwPollEvents();
    }
    if (api->glfwWindowShouldClose(handle) || session.ended) break;
    const bool shown = present_pass(win, shell, state, draw_screen, p, channel ? &*channel : nullptr);
    if (p.counters.presented > 0 && !later.empty()) {
      for (char32_t c : later) shell.fonts().want(c);
      later = {};
      shell.fonts().update();
    }
    // Programs built for the first frame are kept once it is on screen, with the frame copy's.
    if (p.counters.presented > 0) {
      pictures.prepare_copy();
      programs.store();
      if (atlas_to_keep) {
        keeping_atlas = std::async(std::launch::async, [keeping = *std::move(atlas_to_keep)] { keeping.write(); });
        atlas_to_keep.reset();
      }
    }
    shell.presented();
    win.host->reap_openers();
    // A kept draft goes once the editor no longer holds its text unsaved.
    if (state.note_draft_kept) forget_kept_draft(state, !note_draft_unsaved(state));
    const int asked = win.host->take_repaint_ms();
    wait_ms = (!shown || !win.queue.empty() || shell.animating() || pictures.wants_pass()) ? 0 : asked;
    // Glyphs on their way: the rebuild's end wakes the loop, and a wake that came before the atlas
    // was handed over is caught by a shorter wait. The window is not at rest until they are in.
    const bool fonts_waiting = shell.fonts().waiting();
    if (fonts_waiting && wait_ms > kFontWaitMs) wait_ms = kFontWaitMs;
    if (channel) {
      p.counters.programs_kept = programs.kept();
      p.counters.programs_built = programs.built();
      channel->publish_recorded(state, PassEnd{p.counters, wait_ms > 0 && !fonts_waiting}, shell.recorder());
    }
  }
  if (session.ended) return WindowEnd{session.saved};
  if (stopped_by) return WindowEnd{close_for_stop(state, shell, *stopped_by)};
  // The user closed the window and was asked about the editor's text: a kept draft has had its
  // answer. Every pass that changed the workspace saved it, unless that save failed: try once
  // more. A copy kept over a broken file is written now too.
  forget_kept_draft(state, true);
  if (state.dirty || state.kept_copy_unwritten) save_all(state, HeldFile::Wait);
  return WindowEnd{};
}

}  // namespace orv
