#include "platform/x11_wm.hpp"

#include <dlfcn.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace orv::platform {

namespace {

struct Xlib {
  decltype(&::XInternAtom) XInternAtom = nullptr;
  decltype(&::XGetWindowProperty) XGetWindowProperty = nullptr;
  decltype(&::XFree) XFree = nullptr;
  decltype(&::XSendEvent) XSendEvent = nullptr;
  decltype(&::XUngrabPointer) XUngrabPointer = nullptr;
  decltype(&::XFlush) XFlush = nullptr;
  decltype(&::XQueryPointer) XQueryPointer = nullptr;
  decltype(&::XDefaultRootWindow) XDefaultRootWindow = nullptr;
  bool ok = false;
};

const Xlib& xlib() {
  static const Xlib lib = [] {
    Xlib x;
    void* h = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!h) return x;
#define ORV_X(name) x.name = reinterpret_cast<decltype(x.name)>(::dlsym(h, #name)); if (!x.name) return x;
    ORV_X(XInternAtom) ORV_X(XGetWindowProperty) ORV_X(XFree) ORV_X(XSendEvent) ORV_X(XUngrabPointer)
    ORV_X(XFlush) ORV_X(XQueryPointer) ORV_X(XDefaultRootWindow)
#undef ORV_X
    x.ok = true;
    return x;
  }();
  return lib;
}

}  // namespace

bool wm_offers_move_resize(Display* display) {
  const Xlib& x = xlib();
  if (!display || !x.ok) return false;
  const Atom supported = x.XInternAtom(display, "_NET_SUPPORTED", True);
  const Atom wanted = x.XInternAtom(display, "_NET_WM_MOVERESIZE", True);
  if (supported == None || wanted == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (x.XGetWindowProperty(display, x.XDefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &after, &data) != Success ||
      !data) {
    return false;
  }
  bool found = false;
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
  if (!x.XQueryPointer(display, x.XDefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask)) {
    return std::nullopt;
  }
  return X11Point{rx, ry};
}

}  // namespace orv::platform
