#include "shell/shell.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

#include "core/unicode.hpp"
#include "platform/clock.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"
#include "shell/layout.hpp"
#include "shell/texts_arrived.hpp"

namespace orv {

std::int64_t SystemClock::wall_ms() const { return platform::now_ms(); }
std::int64_t SystemClock::monotonic_ns() const { return platform::monotonic_ns(); }

Shell::Shell(std::shared_ptr<FontRegistry> fonts, std::unique_ptr<WindowHost> host, std::unique_ptr<ShellClock> clock)
    : fonts_(std::move(fonts)), host_(std::move(host)), clock_(std::move(clock)) {
  if (!fonts_) fonts_ = std::make_shared<FontRegistry>();
  if (!clock_) clock_ = std::make_unique<SystemClock>();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext(fonts_->atlas().toolkit());
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // The window keeps nothing of the toolkit's own between runs.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // A large screen (a brain of a thousand notes) passes 65,536 vertices in one draw list; with
  // vertex offsets the renderer draws it in pieces instead of the toolkit stopping the process.
  // A headless pass renders nothing, and the OpenGL 3 renderer offers the same itself.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.KeyMap[ImGuiKey_Tab] = static_cast<int>(Key::Tab);
  io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(Key::Left);
  io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(Key::Right);
  io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(Key::Up);
  io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(Key::Down);
  io.KeyMap[ImGuiKey_PageUp] = static_cast<int>(Key::PageUp);
  io.KeyMap[ImGuiKey_PageDown] = static_cast<int>(Key::PageDown);
  io.KeyMap[ImGuiKey_Home] = static_cast<int>(Key::Home);
  io.KeyMap[ImGuiKey_End] = static_cast<int>(Key::End);
  io.KeyMap[ImGuiKey_Insert] = static_cast<int>(Key::Insert);
  io.KeyMap[ImGuiKey_Delete] = static_cast<int>(Key::Delete);
  io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(Key::Backspace);
  io.KeyMap[ImGuiKey_Space] = static_cast<int>(Key::Space);
  io.KeyMap[ImGuiKey_Enter] = static_cast<int>(Key::Enter);
  io.KeyMap[ImGuiKey_Escape] = static_cast<int>(Key::Escape);
  io.KeyMap[ImGuiKey_KeyPadEnter] = static_cast<int>(Key::KeypadEnter);
  io.KeyMap[ImGuiKey_A] = static_cast<int>(Key::A);
  io.KeyMap[ImGuiKey_C] = static_cast<int>(Key::C);
  io.KeyMap[ImGuiKey_V] = static_cast<int>(Key::V);
  io.KeyMap[ImGuiKey_X] = static_cast<int>(Key::X);
  io.KeyMap[ImGuiKey_Y] = static_cast<int>(Key::Y);
  io.KeyMap[ImGuiKey_Z] = static_cast<int>(Key::Z);
  if (previous) ImGui::SetCurrentContext(previous);
}

Shell::~Shell() {
  if (context_) ImGui::DestroyContext(context_);
}

void Shell::key(Key k, bool down, std::uint8_t mods, bool repeat) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  const int code = static_cast<int>(k);
  if (code >= 0 && code < kKeyCodeCount) io.KeysDown[code] = down;
  if (down) input_.presses.push_back({k, repeat, mods});
  modifiers(mods);
}

void Shell::modifiers(std::uint8_t mods) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.KeyShift = mods & ModShift;
  io.KeyCtrl = mods & ModCtrl;
  io.KeyAlt = mods & ModAlt;
  io.KeySuper = mods & ModSuper;
  input_.mods = mods;
}

void Shell::character(char32_t c) {
  ImGui::SetCurrentContext(context_);
  input_.typed.push_back(c);
  fonts_->want(c);
  ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(c));
}

void Shell::text(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) character(unicode::next_code_point(utf8, i));
}

void Shell::pointer(std::optional<Vec2> pos) {
  ImGui::SetCurrentContext(context_);
  input_.pointer = pos;
  ImGui::GetIO().MousePos = pos ? ImVec2(pos->x, pos->y) : ImVec2(-FLT_MAX, -FLT_MAX);
}

void Shell::button(int b, bool down) {
  ImGui::SetCurrentContext(context_);
  if (b >= 0 && b < 5) ImGui::GetIO().MouseDown[b] = down;
}

void Shell::wheel(float dy) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MouseWheel += dy;
}

float Shell::animate_bool(std::uint32_t id, bool on, float seconds) {
  const float target = on ? 1.0f : 0.0f;
  auto [it, fresh] = animations_.try_emplace(id, Animation{target, passes_, false});
  Animation& a = it->second;
  // A second call in one pass reads the value without moving it again.
  if (fresh || a.pass == passes_) return a.value;
  a.pass = passes_;
  const float before = a.value;
  if (seconds <= 0) {
    a.value = target;
  } else {
    const float step = pass_seconds_ / seconds;
    a.value = a.value < target ? std::min(target, a.value + step) : std::max(target, a.value - step);
  }
  a.moving = a.value != before && a.value != target;
  return a.value;
}

bool Shell::animating() const { return animating_; }

void Shell::end_animations() {
  // Values whose widget was not drawn in this pass end here: a widget that comes back starts at
  // its target, and nothing left half-way keeps the window from resting.
  animating_ = false;
  std::erase_if(animations_, [&](const auto& entry) {
    const Animation& a = entry.second;
    if (a.pass != passes_) return true;
    animating_ = animating_ || a.moving;
    return false;
  });
}

void Shell::presented() {
  std::vector<std::function<void()>> due;
  due.swap(after_present_);
  for (auto& f : due) f();
}

void Shell::run_pass(AppState& state, const ScreenDrawer& draw_screen) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  const std::int64_t now = clock_->monotonic_ns();
  pass_seconds_ = last_pass_ns_ ? std::max(1e-4f, static_cast<float>(now - *last_pass_ns_) / 1e9f) : 1.0f / 60.0f;
  last_pass_ns_ = now;
  io.DeltaTime = pass_seconds_;
  const Vec2 size = host_->inner_size();
  io.DisplaySize = ImVec2(size.x, size.y);
  if (!fonts_->built()) fonts_->build(glyph_code_points(nullptr));
  if (state.disk_merges != merges_seen_) {
    texts_arrived(state, *fonts_);
    merges_seen_ = state.disk_merges;
  }
  fonts_->update();
  if (fonts_->generation() != fonts_seen_) {
    io.Fonts = fonts_->atlas().toolkit();
    io.FontDefault = fonts_->get(FontId::prop(13.5f));
    if (fonts_seen_ != 0 && fonts_rebuilt_) fonts_rebuilt_();
    fonts_seen_ = fonts_->generation();
  }

  if (staged_palette_) {
    set_palette(*staged_palette_);
    apply_palette(context_, *staged_palette_);
    staged_palette_.reset();
  }
  // A pointer that came into the window counts as moved as much as one that moved inside it.
  pointer_moved_ = io.MousePos.x != pointer_last_pass_.x || io.MousePos.y != pointer_last_pass_.y;
  pointer_last_pass_ = {io.MousePos.x, io.MousePos.y};
  ImGui::NewFrame();
  recorder_.clear();
  field_focus_ = io.WantTextInput;
  // The toolkit reverts a text field's edit on Esc; the window keeps what was typed, so the
  // field lets go of the keyboard before it can see the key.
  if (field_focus_ && input_.pressed(Key::Escape)) ImGui::ClearActiveID();

  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoNavFocus;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("##root", nullptr, flags);
  ImGui::PopStyleVar(2);
  {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const Rect root_rect{0, 0, size.x, size.y};
    Ui root(*this, root_rect, Painter(w->DrawList, root_rect, recording_ ? &recorder_ : nullptr, fonts_.get()));
    app_ui(state, root, draw_screen);
  }
  ImGui::End();
  ImGui::Render();
  end_animations();
  input_.clear_events();
  ++passes_;
}

}  // namespace orv
