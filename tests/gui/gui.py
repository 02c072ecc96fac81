"""A real window under Xvfb, driven with xdotool and photographed with ImageMagick.

Each test starts its own X server on a free display, runs the program on a data folder of its
own and saves a screenshot of every step under the build folder's screenshots/. What the window
did is read from its test channel (ORVELANT_TEST_CHANNEL, see the README): after an input the
harness waits until the window has taken it and drawn a pass after it, and a screenshot waits
until the window's frames stand still, by the window's own pass counters; nothing waits a fixed
time. Long work (the idea graph's layout) is waited on for as long as its figures move.
"""
import contextlib
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BINARY = os.environ.get("ORV_BINARY", "")
HOSTED_STANDIN = os.environ.get("ORVELANT_STANDIN_HOSTED")
HOSTED_TOKEN = "tok-gui-0123456789abcdef"
SHOTS = os.environ.get("ORV_SCREENSHOTS", "screenshots")


def wait_for(condition, timeout=20.0, step=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


class Pass:
    """One pass as the window published it on its test channel: its figures and its texts."""

    def __init__(self, content):
        head, _, self._rest = content.partition("\n")
        self.figures = {}
        for item in head.split():
            name, _, value = item.partition("=")
            self.figures[name] = value if name == "pointer" else int(value)

    @property
    def texts(self):
        return [Text(line.split("\t", 9)) for line in self._rest.splitlines() if line.count("\t") >= 9]

    def __getitem__(self, name):
        return self.figures[name]

    @property
    def settled(self):
        """Idle, with a whole pass drawn after the latest input it took."""
        return self["idle"] == 1 and self["passes"] > self["input_pass"]


class Text:
    """One text the window drew in a pass, from its test channel."""

    def __init__(self, fields):
        self.x0, self.y0, self.x1, self.y1, self.cx0, self.cy0, self.cx1, self.cy1 = (float(v) for v in fields[:8])
        self.color = fields[8]
        self.text = fields[9]

    @property
    def center(self):
        return int((self.x0 + self.x1) / 2), int((self.y0 + self.y1) / 2)

    def in_view(self, width, height):
        """Wholly inside its clip and the window (one point of slack for rounding)."""
        return (self.x0 >= max(self.cx0, 0) - 1 and self.y0 >= max(self.cy0, 0) - 1 and
                self.x1 <= min(self.cx1, width) + 1 and self.y1 <= min(self.cy1, height) + 1)

    def __repr__(self):
        return f"Text({self.text!r} at {self.x0:.0f},{self.y0:.0f}-{self.x1:.0f},{self.y1:.0f})"


_x11 = None
_last_stamp = 0
_MODIFIERS = {"ctrl": ("Control_L", 4), "control": ("Control_L", 4), "shift": ("Shift_L", 1),
              "alt": ("Alt_L", 8), "super": ("Super_L", 64)}


class _KeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("xkey", _KeyEvent), ("pad", ctypes.c_long * 24)]


def _xlib():
    global _x11
    if _x11 is None:
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XKeycodeToKeysym.restype = ctypes.c_ulong
        x.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_Event)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        x.xtst = xtst
        _x11 = x
    return _x11


def send_chord(display, window, chord):
    """Sends a chord ("ctrl+v", "Return") to the window as xdotool's `key --window` does (as the
    keyboard's own events when the window has the focus, else sent to it), every press and release
    in one write to the display server: a test program that the machine
    pauses between a press and its release would otherwise hold the key for as long as it is
    paused, and the window's toolkit repeats a held key (a paste landing twice). False when a
    key of the chord has no key code of its own at its first level; the caller then leaves it
    to xdotool."""
    x = _xlib()
    dpy = x.XOpenDisplay(display.name.encode())
    if not dpy:
        return False
    try:
        keys = []  # (keycode, the modifier bit it sets)
        for name in chord.split("+"):
            sym_name, bit = _MODIFIERS.get(name.lower(), (name, 0))
            sym = x.XStringToKeysym(sym_name.encode())
            code = x.XKeysymToKeycode(dpy, sym) if sym else 0
            if not code or x.XKeycodeToKeysym(dpy, code, 0) != sym:
                return False  # a key that needs a shift level or a spare key code
            keys.append((code, bit))
        root = x.XDefaultRootWindow(dpy)
        target = int(window)
        # Stamped on the display server's clock (the system's monotonic one, in ms), each event
        # after the one before: the window takes a press stamped earlier than the last press of
        # that key for a duplicate and drops it.
        global _last_stamp
        stamp = max(int(time.monotonic() * 1000), _last_stamp + 1)

        # The window holds the keyboard's focus: the events go as the keyboard's own (which a
        # window manager's key bindings see too), as xdotool sends them then.
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        x.XGetInputFocus(dpy, ctypes.byref(focus), ctypes.byref(revert))
        if focus.value == target:
            for code, _ in keys:
                x.xtst.XTestFakeKeyEvent(dpy, code, 1, 0)
            for code, _ in reversed(keys):
                x.xtst.XTestFakeKeyEvent(dpy, code, 0, 0)
            x.XFlush(dpy)
            return True

        def send(code, press, state):
            nonlocal stamp
            e = _Event()
            k = e.xkey
            k.type, k.display, k.window, k.root, k.subwindow = (2 if press else 3), dpy, target, root, 0
            k.time = stamp & 0xFFFFFFFF
            k.x, k.y, k.x_root, k.y_root, k.state, k.keycode, k.same_screen = 1, 1, 1, 1, state, code, 1
            x.XSendEvent(dpy, target, 1, 1 if press else 2, ctypes.byref(e))
            stamp += 1

        state = 0
        for code, bit in keys:
            send(code, True, state)
            state |= bit
        for code, bit in reversed(keys):
            send(code, False, state)
            state &= ~bit
        x.XFlush(dpy)
        _last_stamp = stamp
        return True
    finally:
        x.XCloseDisplay(dpy)


class Display:
    """An Xvfb server of the given screen size, on a display it picks itself; with `wm`, a
    window manager (openbox) runs on it."""

    def __init__(self, width=1920, height=1080, wm=False):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            # No auto-repeat: on a busy machine xdotool may hold a key long enough for the server
            # to repeat it, and a paste or a letter would land twice.
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset", "-r"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)
        self.wm = None
        if wm:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: "_NET_WM_MOVERESIZE" in self.run("xprop", "-root", "_NET_SUPPORTED", check=False),
                     what="the window manager")

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True, text=True).stdout

    def close(self):
        if self.wm:
            self.wm.terminate()
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.wm.wait(timeout=5)
        self.proc.terminate()
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.proc.wait(timeout=5)
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class App:
    """The program's window on a display, with its own data folder."""

    def __init__(self, display, *args, home=None, env=None):
        self.display = display
        self.home = home or tempfile.mkdtemp(prefix="orv-gui-")
        self.own_home = home is None
        # Where the window publishes each pass, so a test can click a control by its label and
        # wait for what the window did rather than for a time.
        self.channel_dir = tempfile.mkdtemp(prefix="orv-gui-channel-")
        self.channel_path = os.path.join(self.channel_dir, "channel.txt")
        e = dict(display.env, ORVELANT_HOME=self.home, ORVELANT_TEST_CHANNEL=self.channel_path)
        e.pop("WENDIMOOR_HOME", None)
        if env:
            e.update(env)
        # A file, not a pipe, so a chatty program never blocks on a full pipe.
        self.stderr = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([BINARY, *args], env=e, stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.window = wait_for(self._find, what="the window named Orvelant")
        self.settle()

    def _find(self):
        if self.proc.poll() is not None:
            self.stderr.seek(0)
            raise AssertionError(f"the program ended early: {self.stderr.read().decode()}")
        out = self.display.run("xdotool", "search", "--name", "^Orvelant$", check=False).split()
        return out[0] if out else None

    def _grab(self, path):
        return subprocess.run(["import", "-window", self.window, path], env=self.display.env,
                              capture_output=True).returncode == 0

    def last_pass(self):
        """The latest pass the window published, or None before the first."""
        try:
            with open(self.channel_path, encoding="utf-8") as f:
                return Pass(f.read())
        except FileNotFoundError:
            return None

    def figures(self):
        return wait_for(self.last_pass, what="the window's first pass").figures

    def wait_pass(self, condition, timeout=30.0, what="the window"):
        """Waits for a published pass that meets `condition` and gives it; an input that ended the
        window (a close) ends the wait too, with the last pass it published."""
        def look():
            p = self.last_pass()
            if p and condition(p):
                return p
            return p if self.proc.poll() is not None else None
        return wait_for(look, timeout=timeout, step=0.01, what=what)

    def after_input(self, before, timeout=30.0, **taken):
        """Waits until the window took at least `taken` more inputs of each kind than in the
        figures `before` (keys=, chars=, buttons=, wheels=) and drew a pass after them at rest.
        A busy machine may let the window take a long text slowly: the wait lasts for as long as
        the window keeps taking some of it, and fails only when it took none for `timeout`."""
        def took(p):
            return all(p[k] >= before[k] + n for k, n in taken.items())
        last = None
        while True:
            def moved_or_took(p):
                return took(p) or tuple(p[k] for k in taken) != last
            now = self.last_pass()
            seen = {k: now[k] - before[k] for k in taken} if now else {}
            p = self.wait_pass(moved_or_took, timeout=timeout,
                               what=f"the window to take {taken} (it took {seen} and then nothing for {timeout:.0f} s)")
            if took(p) or self.proc.poll() is not None:
                break
            last = tuple(p[k] for k in taken)
        return self.wait_pass(lambda p: took(p) and p.settled, timeout=timeout, what="the window to rest")

    def settle(self, timeout=60.0):
        """Waits for a pass after this call that rests on the frame of the pass before. Each pass
        asks the display server for the window's size and waits for the answer, which the server
        gives only after every request sent before it, the presented frame's pixels among them:
        once a pass after the frame is published, the display shows that frame."""
        since = self.figures()["passes"]
        self.wait_pass(lambda p: p["passes"] > since and p.settled and p["still"] >= 1, timeout=timeout,
                       what="a frame that stands still")

    def wait_progress(self, condition, figures, stall=120.0, what="the window"):
        """Waits for a published pass that meets `condition` and gives it, for as long as any of
        `figures` keeps changing (work under way, however slowly a busy machine lets it go): it
        fails only when none of them moved for `stall` seconds."""
        last = None
        while True:
            p = self.wait_pass(lambda p: condition(p) or tuple(p[f] for f in figures) != last, timeout=stall,
                               what=f"{what} (none of {', '.join(figures)} moved for {stall:.0f} s)")
            if condition(p):
                return p
            if self.proc.poll() is not None:
                raise AssertionError(f"the window ended while waiting for {what}")
            last = tuple(p[f] for f in figures)

    def geometry(self):
        """(x, y, width, height) of the window."""
        out = self.display.run("xdotool", "getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def key(self, *keys, taken=True):
        """Presses and releases each key (xdotool names, "ctrl+s" for a chord) in turn. A chord the
        window manager keeps for itself (alt+F4) never reaches the window: pass `taken=False` and
        wait for what it brings about instead."""
        for k in keys:
            before = self.figures()
            if not send_chord(self.display, self.window, k):
                self.display.run("xdotool", "key", "--delay", "0", "--window", self.window, k)
            if taken:
                self.after_input(before, keys=2 * len(k.split("+")))

    def type(self, text, delay=40):
        """Types `text`; line breaks and tabs go as their keys, every other character as itself."""
        before = self.figures()
        self.display.run("xdotool", "type", "--window", self.window, "--delay", str(delay), text)
        self.after_input(before, chars=sum(1 for c in text if c not in "\n\t"),
                         keys=sum(2 for c in text if c in "\n\t"))

    def move_to(self, x, y, wait=True):
        """Moves the pointer to a point of the window; with `wait`, until the window saw it there."""
        wx, wy, w, h = self.geometry()
        self.display.run("xdotool", "mousemove", str(wx + x), str(wy + y))
        if wait and 0 <= x < w and 0 <= y < h:
            self.wait_pass(lambda p: p["pointer"] == f"{int(x)},{int(y)}" and p.settled,
                           what=f"the pointer at {x},{y}")

    def away(self):
        """Moves the pointer to the display's corner, off the window's controls, and waits until
        the window saw it go."""
        wx, wy, w, h = self.geometry()
        self.display.run("xdotool", "mousemove", "0", "0")
        inside = 0 <= -wx < w and 0 <= -wy < h
        self.wait_pass(lambda p: p["pointer"] == (f"{-wx},{-wy}" if inside else "-") and p.settled,
                       what="the pointer to leave")

    def let_pass(self, n):
        """Waits until the window has drawn `n` more passes."""
        since = self.figures()["passes"]
        self.wait_pass(lambda p: p["passes"] >= since + n, what=f"{n} more passes")

    def click(self, x, y, wait=True):
        """Clicks at a point of the window; with `wait`, until the window took the click and rests."""
        self.move_to(x, y)
        before = self.figures()
        self.display.run("xdotool", "click", "1")
        if wait:
            self.after_input(before, buttons=2)

    def texts(self):
        """The texts of the last pass the window drew."""
        p = self.last_pass()
        return p.texts if p else []

    def find(self, text, exact=True, in_view=True, timeout=20.0, nth=0):
        """Waits until the window shows `text` (whole, or as part of a text) and returns it."""
        def look():
            _, _, w, h = self.geometry()
            hits = [t for t in self.texts() if (t.text == text if exact else text in t.text)
                    and (not in_view or t.in_view(w, h))]
            return hits[nth] if len(hits) > nth else None
        return wait_for(look, timeout=timeout, what=f"the text {text!r}")

    def shows(self, text, exact=True):
        _, _, w, h = self.geometry()
        return any((t.text == text if exact else text in t.text) and t.in_view(w, h) for t in self.texts())

    def wait_gone(self, text, exact=True, timeout=20.0):
        wait_for(lambda: not self.shows(text, exact), timeout=timeout, what=f"{text!r} to go")

    def click_text(self, text, exact=True, nth=0, wait=True):
        t = self.find(text, exact=exact, nth=nth)
        self.click(*t.center, wait=wait)
        return t

    def reveal(self, text, exact=True, at=(700, 500), tries=20):
        """Turns the wheel over `at` until `text` (drawn somewhere) is in view, and returns it."""
        for _ in range(tries):
            _, _, w, h = self.geometry()
            hits = [t for t in self.texts() if (t.text == text if exact else text in t.text)]
            seen = [t for t in hits if t.in_view(w, h)]
            if seen:
                return seen[0]
            down = not hits or hits[0].y0 > h / 2
            self.wheel(at[0], at[1], 3 if down else -3)
        return self.find(text, exact=exact)

    def wheel(self, x, y, clicks):
        """Turns the wheel over a point of the window: positive clicks scroll down."""
        self.move_to(x, y)
        before = self.figures()
        button = "5" if clicks > 0 else "4"
        self.display.run("xdotool", "click", "--repeat", str(abs(clicks)), "--delay", "30", button)
        self.after_input(before, wheels=abs(clicks))

    def screenshot(self, name):
        self.settle()
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, f"{name}.png")
        self.display.run("import", "-window", self.window, path)
        return path

    def close(self, sig=signal.SIGTERM, timeout=10):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("the window did not close on its signal")
        self.stderr.close()
        shutil.rmtree(self.channel_dir, ignore_errors=True)
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        return code


def copy_folder(home):
    """A copy of a data folder as it stands, for a fresh window to start on."""
    copy = tempfile.mkdtemp(prefix="orv-gui-copy-")
    shutil.copytree(home, copy, dirs_exist_ok=True, ignore=shutil.ignore_patterns("*.lock"))
    return copy


def fresh_screenshot(display, home, screen, name):
    """A screenshot of a fresh window started with --screen on `home` (which it then removes),
    the pointer off the window. Only one window may be on the display: without a window manager
    a grab of a covered window shows what covers it."""
    app = App(display, "--screen", screen, home=home)
    try:
        display.run("xdotool", "mousemove", "0", "0")
        return app.screenshot(name)
    finally:
        app.close()
        shutil.rmtree(home, ignore_errors=True)


def uniform(path):
    """Whether a picture is one colour (nothing drawn yet)."""
    r = subprocess.run(["convert", path, "-format", "%[fx:standard_deviation]", "info:"],
                       capture_output=True, text=True)
    return r.returncode != 0 or float(r.stdout.strip() or 0) == 0.0


def same_picture(a, b):
    """Whether two screenshots are equal pixel for pixel (ImageMagick's AE metric)."""
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return r.returncode == 0 and r.stderr.strip().split()[0] == "0"


def run_window(size, args, steps, home=None, env=None, wm=False):
    """Runs `steps(app)` on a window of exactly `size` (on a display 16 larger each way), then
    closes it and the display; the window must exit with 0."""
    d = Display(size[0] + 16, size[1] + 16, wm=wm)
    try:
        app = App(d, *args, home=home, env=env)
        try:
            steps(app)
        finally:
            code = app.close()
        if code != 0:
            raise AssertionError(f"the window exited with {code}")
    finally:
        d.close()


class HostedStandin:
    """The hosted workspace stand-in as a process of its own; every request lands in its log."""

    def __init__(self, folder):
        self.log_path = os.path.join(folder, "hosted.log")
        self.proc = subprocess.Popen(
            [HOSTED_STANDIN, "--log", self.log_path, "--token", HOSTED_TOKEN, "--lifetime", "900"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.base = self.proc.stdout.readline().strip()

    def requests(self):
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def sent(self, method, part):
        """The requests with `method` whose target holds `part`."""
        return [r for r in self.requests() if r["method"] == method and part in r["target"]]

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=10)


class HostedSuite(unittest.TestCase):
    """A suite that shares one hosted stand-in, started in a scratch folder of its own."""
    work_prefix = "orv-gui-hosted-"

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix=cls.work_prefix)
        cls.hosted = HostedStandin(cls.work)
        assert cls.hosted.base.startswith("http://127.0.0.1:"), cls.hosted.base

    @classmethod
    def tearDownClass(cls):
        cls.hosted.close()
        shutil.rmtree(cls.work, ignore_errors=True)


def linked_home(base, home=None):
    """A data folder linked to the stand-in at `base` (the token as an older version stored it)."""
    home = home or tempfile.mkdtemp(prefix="orv-gui-")
    with open(os.path.join(home, "credentials.json"), "w") as f:
        json.dump({"token": HOSTED_TOKEN, "base": base}, f)
    return home
