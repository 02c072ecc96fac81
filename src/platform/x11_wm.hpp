#pragma once
// What an undecorated window needs of the X11 window manager: whether it offers the
// move-and-resize protocol, handing a move or a resize to it, and the pointer's position on the
// screen for the moves we do ourselves when there is no window manager.
#include <optional>

typedef struct _XDisplay Display;

namespace orv::platform {

// The directions of the protocol; Move hands the whole window over.
enum class X11Drag : int {
  TopLeft = 0, Top = 1, TopRight = 2, Right = 3, BottomRight = 4, Bottom = 5, BottomLeft = 6, Left = 7,
  Move = 8,
};

struct X11Point {
  int x = 0, y = 0;
};

// False when the library or the window manager is missing.
bool wm_offers_move_resize(Display* display);
// Hands the drag that the pointer's left button holds to the window manager.
bool wm_start_drag(Display* display, unsigned long window, X11Drag how, X11Point pointer);
// The pointer on the screen, read from the server (not from events, which lag behind a move).
std::optional<X11Point> x11_pointer_on_screen(Display* display);

}  // namespace orv::platform
