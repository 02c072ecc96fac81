/*
 * Plays a user against a real Shell, with a recording host and a stepped clock in place of a
 * window and real time. Input helpers hand events to the shell and then call pass(), which draws
 * the state and moves the clock, so shapes(), find_text() and the file readers show the outcome of
 * the passes run so far. The state is made by start(), which pass() calls when a test has not.
 * Each driver has its own temporary folder, while the fonts and the built catalogue are shared
 * across the process.
 */
#include "ui_driver.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "screens/brain/idea_graph_layout.hpp"
#include "screens/dispatcher.hpp"

namespace orv::testing {

namespace fs = std::filesystem;

namespace {

// Glyphs baked for one driver stay available to the next. The registry's other records carry over
// too, which is why start() clears the misses.
std::shared_ptr<FontRegistry> shared_fonts() {
  static std::shared_ptr<FontRegistry> fonts = std::make_shared<FontRegistry>();
  return fonts;
}

}  // namespace

const CellCatalogue& shared_catalogue() {
  static const CellCatalogue catalogue = build_catalogue();
  return catalogue;
}

UiDriver::UiDriver(DriverOptions options) : options_(std::move(options)) {
  // The process id keeps test programs running side by side apart, and the counter keeps drivers
  // within one program apart.
  static std::atomic<int> n{0};
  folder_ = fs::temp_directory_path() / ("orv-ui-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  auto host = std::make_unique<RecordingHost>();
  host->size = options_.size;
  // The shell takes ownership below; these raw pointers are taken before the moves and are valid
  // only while shell_ lives.
  host_ = host.get();
  auto clock = std::make_unique<SteppedClock>();
  clock_ = clock.get();
  shell_ = std::make_unique<Shell>(shared_fonts(), std::move(host), std::move(clock));
  draw_ = options_.draw ? options_.draw : ScreenDrawer(draw_screen);
}

UiDriver::~UiDriver() {
  // The state was made from the shell, so it goes first. The folder goes last, and the error_code
  // form keeps a failed removal from throwing out of the destructor.
  state_.reset();
  shell_.reset();
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

void UiDriver::write_file(const std::string& name, const std::string& text) const {
  fs::create_directories((folder_ / name).parent_path());
  std::ofstream(folder_ / name, std::ios::binary) << text;
}

// A missing file reads as an empty string, just like an empty one; file_exists() tells them apart.
std::string UiDriver::read_file(const std::string& name) const {
  std::ifstream in(folder_ / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool UiDriver::file_exists(const std::string& name) const { return fs::exists(folder_ / name); }

UiDriver& UiDriver::start() {
  // A copy, because it is moved into the state and the shared catalogue must stay whole for later
  // drivers.
  CellCatalogue catalogue = shared_catalogue();
  state_ = std::make_unique<AppState>(new_app_state(*shell_, WorkspaceStore{folder_, {}}, std::move(catalogue)));
  apply_start_screen(*state_, options_.start);
  shell_->fonts().clear_misses();
  return *this;
}

UiDriver& UiDriver::pass(int n) {
  for (int i = 0; i < n; ++i) {
    if (!state_) start();
    // Waits for the graph's pending work before drawing, so what the pass shows does not depend on
    // the machine's speed.
    if (options_.settle_graph && state_->brain.graph_cache)
      state_->brain.graph_cache->wait_idle(std::chrono::seconds(60));
    shell_->run_pass(*state_, draw_);
    // Time moves after the pass, so a pass sees one fixed time; with a pass_ms of 100, pass(30)
    // covers 3000 ms.
    clock_->advance_ms(options_.pass_ms);
  }
  return *this;
}

UiDriver& UiDriver::key(Key k, std::uint8_t mods) { return keys({k}, mods); }

UiDriver& UiDriver::keys(std::initializer_list<Key> ks, std::uint8_t mods) { return keys_and_text(ks, {}, mods); }

UiDriver& UiDriver::type(std::string_view utf8) { return keys_and_text({}, utf8); }

// Presses and text arrive in the same pass. The releases are queued after it, so they take effect
// in the pass that follows, whichever call runs it.
UiDriver& UiDriver::keys_and_text(std::initializer_list<Key> ks, std::string_view utf8, std::uint8_t mods) {
  if (!state_) start();
  shell_->modifiers(mods);
  for (Key k : ks) shell_->key(k, true, mods);
  shell_->text(utf8);
  pass();
  for (Key k : ks) shell_->key(k, false, mods);
  shell_->modifiers(ModNone);
  return *this;
}

UiDriver& UiDriver::hover(Vec2 p) {
  shell_->pointer(p);
  return pass();
}

UiDriver& UiDriver::pointer_away() {
  shell_->pointer(std::nullopt);
  return pass();
}

// Three passes: the widget under the pointer becomes hovered before the press, and press and
// release are each seen in a pass of their own.
UiDriver& UiDriver::click(Vec2 p) {
  hover(p);
  shell_->button(0, true);
  pass();
  shell_->button(0, false);
  return pass();
}

UiDriver& UiDriver::double_click(Vec2 p) {
  hover(p);
  // The second press comes two passes after the first, so twice pass_ms has to stay within the
  // toolkit's double-click time.
  for (int i = 0; i < 2; ++i) {
    shell_->button(0, true);
    pass();
    shell_->button(0, false);
    pass();
  }
  return *this;
}

UiDriver& UiDriver::click_text(std::string_view text) {
  const Shape* s = find_text(text);
  // Throws so that a missing text fails by name instead of as a click that did nothing.
  if (!s) throw std::runtime_error("no text shape reads \"" + std::string(text) + "\"");
  return click(s->rect.center());
}

UiDriver& UiDriver::resize(Vec2 size) {
  host_->size = size;
  return pass();
}

const std::vector<Shape>& UiDriver::shapes() const { return shell_->recorder().shapes(); }

std::vector<Shape> UiDriver::screen_shapes() const {
  const Rect central = central_rect(window_card(Rect{0, 0, host_->size.x, host_->size.y}));
  std::vector<Shape> out;
  for (const Shape& s : shapes()) {
    // Chosen by clip, not by rect: a shape inside the central area but clipped to the whole window
    // is left out.
    if (s.clip.x0 >= central.x0 && s.clip.y0 >= central.y0 && s.clip.x1 <= central.x1 && s.clip.y1 <= central.y1) {
      out.push_back(s);
    }
  }
  return out;
}

// The first exact match in drawing order. The pointer leads into the recorder, so use it before
// the next pass records again.
const Shape* UiDriver::find_text(std::string_view text) const {
  for (const Shape& s : shapes()) {
    if (s.kind == ShapeKind::Text && s.text == text) return &s;
  }
  return nullptr;
}

std::vector<const Shape*> UiDriver::texts_containing(std::string_view part) const {
  std::vector<const Shape*> out;
  for (const Shape& s : shapes()) {
    if (s.kind == ShapeKind::Text && s.text.find(part) != std::string::npos) out.push_back(&s);
  }
  return out;
}

const std::vector<FontId>& UiDriver::font_misses() const { return shell_->fonts().misses(); }

}  // namespace orv::testing
