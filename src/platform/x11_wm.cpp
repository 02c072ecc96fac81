/*
 * Speaks to the X11 window manager through libX11, bound at run time: it looks in the root
 * window's list of supported features for the move and resize message, sends that message to start
 * a drag, and reads the pointer's place. Each call first checks the display and the binding, and
 * reports failure if either is absent.
 */
#include "platform/x11_wm.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/lazy_library.hpp"

namespace orv::platform {

namespace {

// Each entry has the signature of the library function of the same name.
#define ORV_X11_FUNCTIONS(X) \
  X(XInternAtom)             \
  X(XGetWindowProperty)      \
  X(XFree)                   \
  X(XSendEvent)              \
  X(XUngrabPointer)          \
  X(XFlush)                  \
  X(XQueryPointer)           \
  X(XDefaultRootWindow)

struct Xlib {
#define ORV_X11_MEMBER(name) decltype(&::name) name = nullptr;
  ORV_X11_FUNCTIONS(ORV_X11_MEMBER)
#undef ORV_X11_MEMBER
  bool ok = false;
};

const Xlib& xlib() {
  // A static local is initialised once even when threads race here, and a failed binding is kept,
  // not tried again.
  static const Xlib lib = [] {
    Xlib x;
#define ORV_X11_ENTRY(name) lazy_function(#name, x.name),
    const LazyFunction table[] = {ORV_X11_FUNCTIONS(ORV_X11_ENTRY)};
#undef ORV_X11_ENTRY
    x.ok = bind_library("libX11.so.6", table).ok();
    return x;
  }();
  return lib;
}

}  // namespace

bool wm_offers_move_resize(Display* display) {
  const Xlib& x = xlib();
  if (!display || !x.ok) return false;
  // True looks the name up without creating it: None means no client has ever named it, so no
  // window manager can have announced it.
  const Atom supported = x.XInternAtom(display, "_NET_SUPPORTED", True);
  const Atom wanted = x.XInternAtom(display, "_NET_WM_MOVERESIZE", True);
  if (supported == None || wanted == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so up to 4096 atoms are read. A property of another type
  // succeeds with a count of zero, and nothing is found.
  if (x.XGetWindowProperty(display, x.XDefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &after, &data) != Success ||
      !data) {
    return false;
  }
  bool found = false;
  // Xlib hands format 32 data over as an array of C longs, 8 bytes each on 64-bit Linux, so it is
  // read as Atom and not as a 32-bit type.
  if (format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  x.XFree(data);
  return found;
}

bool wm_start_drag(Display* display, unsigned long window, X11Drag how, X11Point pointer) {
  const Xlib& x = xlib();
  if (!display || !x.ok) return false;
  const Atom message = x.XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  // The window manager takes the pointer over; our own grab would keep it from doing so.
  x.XUngrabPointer(display, CurrentTime);
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = message;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = pointer.x;
  ev.xclient.data.l[1] = pointer.y;
  ev.xclient.data.l[2] = static_cast<long>(how);
  ev.xclient.data.l[3] = Button1;
  ev.xclient.data.l[4] = 1;  // a normal application
  // The event goes to the root window with these two masks because that is where a window manager
  // listens. Success means the event was sent, not that a drag began.
  const bool sent = x.XSendEvent(display, x.XDefaultRootWindow(display), False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &ev) != 0;
  x.XFlush(display);
  return sent;
}

std::optional<X11Point> x11_pointer_on_screen(Display* display) {
  const Xlib& x = xlib();
  if (!display || !x.ok) return std::nullopt;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // False here means the pointer is on another screen than this root window, so the coordinates
  // would not apply.
  if (!x.XQueryPointer(display, x.XDefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask)) {
    return std::nullopt;
  }
  return X11Point{rx, ry};
}

}  // namespace orv::platform
