#include "platform/window_system.hpp"

#include "platform/windows_common.hpp"

#include <shellapi.h>

#include <fmt/format.h>

namespace orv::platform {

namespace {

HWND hwnd_of(std::uintptr_t w) { return reinterpret_cast<HWND>(w); }

// The sizing loop's name for each edge.
WPARAM size_edge(WmDrag how) {
  switch (how) {
    case WmDrag::Left: return WMSZ_LEFT;
    case WmDrag::Right: return WMSZ_RIGHT;
    case WmDrag::Top: return WMSZ_TOP;
    case WmDrag::TopLeft: return WMSZ_TOPLEFT;
    case WmDrag::TopRight: return WMSZ_TOPRIGHT;
    case WmDrag::Bottom: return WMSZ_BOTTOM;
    case WmDrag::BottomLeft: return WMSZ_BOTTOMLEFT;
    case WmDrag::BottomRight: return WMSZ_BOTTOMRIGHT;
    case WmDrag::Move: break;
  }
  return 0;
}

// The session's end, heard in front of the window library's own message handler, which leaves
// both messages to the default handling: the log-off or shut-down would then end the process
// with nothing saved.
WNDPROC g_library_proc = nullptr;
void (*g_on_end)(void*, const char*) = nullptr;
void* g_on_end_user = nullptr;

LRESULT CALLBACK session_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      // The window never holds the session up: what it holds is saved when the end comes.
      return TRUE;
    case WM_ENDSESSION:
      if (wparam && g_on_end) g_on_end(g_on_end_user, (lparam & ENDSESSION_LOGOFF) ? "the log-off" : "the shut-down");
      return 0;
    default:
      return ::CallWindowProcW(g_library_proc, hwnd, message, wparam, lparam);
  }
}

}  // namespace

void NativeWindow::on_session_end(void (*on_end)(void*, const char*), void* user) {
  if (!window_ || g_library_proc) return;
  g_on_end = on_end;
  g_on_end_user = user;
  g_library_proc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hwnd_of(window_), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(session_proc)));
}

NativeWindow::NativeWindow(const GlfwApi& api, GLFWwindow* window) {
  if (api.glfwGetWin32Window) window_ = reinterpret_cast<std::uintptr_t>(api.glfwGetWin32Window(window));
  moves_ = window_ != 0;
}

bool NativeWindow::start_drag(WmDrag how, ScreenPoint pointer) {
  if (!window_) return false;
  const HWND hwnd = hwnd_of(window_);
  // The system's own move and size loop, as a title bar or a frame starts it: it runs until the
  // button is released. It counts the travel from where the pointer is when it starts, and a
  // move starts once the pointer has left the press by a few points: the window first catches
  // up with that travel, so the grabbed point stays under the pointer.
  POINT now{pointer.x, pointer.y};
  if (how == WmDrag::Move && ::GetCursorPos(&now) && (now.x != pointer.x || now.y != pointer.y)) {
    RECT r{};
    if (::GetWindowRect(hwnd, &r)) {
      ::SetWindowPos(hwnd, nullptr, r.left + now.x - pointer.x, r.top + now.y - pointer.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  const WPARAM command = how == WmDrag::Move ? (SC_MOVE | HTCAPTION) : (SC_SIZE | size_edge(how));
  const LPARAM at = MAKELPARAM(static_cast<WORD>(static_cast<short>(now.x)), static_cast<WORD>(static_cast<short>(now.y)));
  // The window's own capture would keep the pointer from the loop.
  ::ReleaseCapture();
  ::SendMessageW(hwnd, WM_SYSCOMMAND, command, at);
  return true;
}

std::optional<ScreenPoint> NativeWindow::pointer_on_screen() const {
  POINT p{};
  if (!::GetCursorPos(&p)) return std::nullopt;
  return ScreenPoint{p.x, p.y};
}

std::optional<ScreenRect> desktop_work_area() {
  RECT r{};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0) || r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  return ScreenRect{r.left, r.top, r.right, r.bottom};
}

std::vector<std::string> url_opener_argv(const std::string&) { return {}; }

Status open_url_in_place(const std::string& url) {
  // The shell opens whatever it is given, programs and files too: only web addresses go to it.
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web) return fail("only web addresses (http or https) are opened");
  auto wide = windows::to_wide(url);
  if (!wide) return fail("the web address cannot be opened: " + wide.error());
  const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return {};
  return fail(fmt::format("no program to open web addresses was found ({})",
                          windows::error_description(static_cast<DWORD>(result))));
}

}  // namespace orv::platform
