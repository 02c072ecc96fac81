#!/usr/bin/env python3
"""Time from process start to the window's first drawn frame on screen, under Xvfb.

    python3 bench/first_frame.py build/src/orvelant-native [runs] [--screen NAME] [--notes N] [--bare PATH]

A warm-up run (which also seeds the data folder every run then shares) writes the window's text
map and waits until it lists a text of the screen's own content, below the command bar and right
of the sidebar (the window shows its chrome, or nothing, before the state it draws is built; the
Brain's idea graph, drawn once its layout is done, is not the screen's text);
then it records what the settled window shows at a few sample rows, one of them through that
text. Each timed run starts the program and reads the window's pixels straight from the X
server every few milliseconds until those rows match: that is the first frame that shows the
screen. Prints every run and the median (at least 7 runs). `--screen` starts the
window on that screen; `--notes` starts it on a workspace of that many linked notes. `--bare`
names the bare window (build/bench/bare_window): the runs then alternate, the window and the bare
window in turn, and each pair's ratio is printed with their median.
"""
import json
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))


class XImage(ctypes.Structure):
    # The leading fields of Xlib's image record, enough to read its pixels.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

# An unmapped window answers a grab with an error; Xlib's default handler would end this script.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ERROR_HANDLER)

Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
# Sample rows of the window, in points: the title row, the command bar's head, the status line.
ROWS = (25, 38, 871)


def find_window(dpy, name=b"Orvelant"):
    root = x11.XDefaultRootWindow(dpy)
    r, p = ctypes.c_ulong(), ctypes.c_ulong()
    kids = ctypes.POINTER(ctypes.c_ulong)()
    n = ctypes.c_uint()
    if not x11.XQueryTree(dpy, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids), ctypes.byref(n)):
        return None
    found = None
    for i in range(n.value):
        title = ctypes.c_char_p()
        if x11.XFetchName(dpy, kids[i], ctypes.byref(title)) and title.value is not None:
            if title.value == name:
                found = kids[i]
            x11.XFree(title)
    if kids:
        x11.XFree(kids)
    return found


def grab_region(dpy, window, x, y, w, h):
    """The pixels of a rectangle of the window, or None while it cannot be read."""
    img = x11.XGetImage(dpy, window, x, y, w, h, ALL_PLANES, Z_PIXMAP)
    if not img:
        return None
    im = img.contents
    data = ctypes.string_at(im.data, im.bytes_per_line * h)
    x11.XFree(im.data)
    x11.XFree(img)
    return data


def grab_rows(dpy, window, rows_at=ROWS, width=1440):
    rows = []
    for y in rows_at:
        img = x11.XGetImage(dpy, window, 0, y, width, 1, ALL_PLANES, Z_PIXMAP)
        if not img:
            return None
        im = img.contents
        rows.append(ctypes.string_at(im.data, im.bytes_per_line))
        x11.XFree(im.data)
        x11.XFree(img)
    return rows


def write_brain(home, n):
    notes = [{"id": f"note_{i}", "title": f"Note {i}", "body": f"leans on [[Note {(i * 7 + 1) % n}]]",
              "tags": [], "createdAt": 1700000000000 + i, "updatedAt": 1700000000000 + i} for i in range(n)]
    with open(os.path.join(home, "workspace.json"), "w") as f:
        json.dump({"schemaVersion": 2, "revision": 1, "name": "Bench brain", "createdAt": 1700000000000,
                   "installed": [], "runs": [], "notes": notes}, f)


# Where a screen's own content starts: below the command bar, right of the sidebar.
CONTENT_TOP, CONTENT_LEFT = 70, 200


def content_row(map_path):
    """The middle row of the first text of the screen's own content in the window's text map.

    The Brain's idea graph is not the screen's own text: it is drawn once its layout is done,
    after the screen's first frame. Its texts (its caption, its progress, its labels) are the ones
    clipped to the area of its caption."""
    try:
        with open(map_path, encoding="utf-8") as f:
            texts = [parts for parts in (line.rstrip("\n").split("\t", 9) for line in f)
                     if len(parts) == 10 and parts[9].strip()]
    except FileNotFoundError:
        return None
    graph_clips = {tuple(parts[4:8]) for parts in texts if " nodes \u00b7 " in parts[9]}
    for parts in texts:
        if tuple(parts[4:8]) in graph_clips:
            continue
        x0, y0, x1, y1 = (float(v) for v in parts[:4])
        if y0 > CONTENT_TOP and x0 > CONTENT_LEFT and y1 < 850:
            return int((y0 + y1) / 2)
    return None


def run_once(binary, env, dpy, reference=None, rows_at=ROWS, timeout=60.0, args=()):
    """Seconds to the first frame that matches `reference`, or (without one) the settled rows of
    the first frame that shows the screen's own content, with the rows they were read at."""
    start = time.monotonic()
    map_dir = None
    if reference is None:
        map_dir = tempfile.mkdtemp(prefix="orv-bench-map-")
        env = dict(env, ORVELANT_TEST_CHANNEL=os.path.join(map_dir, "ui-map.tsv"))
    proc = subprocess.Popen([binary, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window, previous, seen_at = None, None, None
        while time.monotonic() - start < timeout:
            if proc.poll() is not None:
                raise RuntimeError("the program ended early")
            if window is None:
                window = find_window(dpy)
            if reference is None and len(rows_at) == len(ROWS):
                row = content_row(env["ORVELANT_TEST_CHANNEL"])
                if row is None:
                    time.sleep(0.01)
                    continue
                rows_at = ROWS + (row,)
            rows = grab_rows(dpy, window, rows_at) if window else None
            now = time.monotonic()
            if rows is not None:
                if reference is not None and rows == reference:
                    return now - start, rows, rows_at
                if reference is None:
                    # The text map is written before its frame is shown, and a large frame takes
                    # the renderer a while: until the content row shows more than its background,
                    # the window is still black there.
                    if len(set(rows[-1][i:i + 4] for i in range(0, len(rows[-1]), 4))) < 3:
                        previous = None
                        time.sleep(0.002)
                        continue
                    # Settled: the same rows for half a second.
                    if rows != previous:
                        previous, seen_at = rows, now
                    elif now - seen_at > 0.5:
                        return seen_at - start, rows, rows_at
            time.sleep(0.002)
        raise RuntimeError("no matching frame in time")
    finally:
        proc.terminate()
        proc.wait(timeout=30)
        if map_dir:
            shutil.rmtree(map_dir, ignore_errors=True)


def open_display(display, home):
    """The environment of a timed run on the data folder `home`, and the display opened."""
    env = dict(os.environ, DISPLAY=display, ORVELANT_HOME=home)
    env.pop("WENDIMOOR_HOME", None)
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open the display")
    return env, dpy


def time_first_frame(binary, home, display, args=(), runs=7):
    """Seconds to the first frame of each timed run, on a data folder the caller prepared."""
    env, dpy = open_display(display, home)
    _, reference, rows_at = run_once(binary, env, dpy, args=args)
    times = []
    for _ in range(runs):
        seconds, _, _ = run_once(binary, env, dpy, reference, rows_at, args=args)
        times.append(seconds)
    return times


def time_against_bare(binary, bare, home, display, args=(), runs=7):
    """(window, bare) seconds to the first frame of each pair of runs, the two in turn."""
    env, dpy = open_display(display, home)
    _, reference, rows_at = run_once(binary, env, dpy, args=args)
    _, bare_reference, bare_rows_at = run_once(bare, env, dpy)
    pairs = []
    for _ in range(runs):
        window, _, _ = run_once(binary, env, dpy, reference, rows_at, args=args)
        yardstick, _, _ = run_once(bare, env, dpy, bare_reference, bare_rows_at)
        pairs.append((window, yardstick))
    return pairs


def graph_row(map_path):
    """A row through the middle of the Brain's idea graph, from its caption in the window's text
    map: (x, y, width) of the inside of the graph's area, or None before the caption is drawn."""
    try:
        with open(map_path, encoding="utf-8") as f:
            for line in f:
                parts = line.rstrip("\n").split("\t", 9)
                if len(parts) == 10 and " nodes \u00b7 " in parts[9]:
                    x0, _, _, y1 = (float(v) for v in parts[:4])
                    # The caption sits 10 points inside the area's bottom-left corner; the area
                    # is 360 high.
                    return int(x0) + 10, int(y1 + 10 - 180), 360
    except FileNotFoundError:
        pass
    return None


def time_graph_complete(binary, home, display, args=("--screen", "brain"), runs=3, timeout=300.0):
    """Seconds from process start until the idea graph's picture shows, for each timed run.

    The graph's area shows one colour until its picture is in; the picture appears whole (it is
    never shown half drawn), so the first grab of a row through its middle with more than one
    colour is the complete graph."""
    env, dpy = open_display(display, home)
    map_dir = tempfile.mkdtemp(prefix="orv-bench-map-")
    where = None
    try:
        cal = dict(env, ORVELANT_TEST_CHANNEL=os.path.join(map_dir, "ui-map.tsv"))
        proc = subprocess.Popen([binary, *args], env=cal, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + timeout
            while where is None and time.monotonic() < deadline:
                where = graph_row(cal["ORVELANT_TEST_CHANNEL"])
                time.sleep(0.05)
        finally:
            proc.terminate()
            proc.wait(timeout=30)
    finally:
        shutil.rmtree(map_dir, ignore_errors=True)
    if where is None:
        raise RuntimeError("the graph's caption never showed")
    x, y, w = where
    times = []
    for _ in range(runs):
        start = time.monotonic()
        proc = subprocess.Popen([binary, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window, seen = None, float("nan")
            while time.monotonic() - start < timeout:
                if window is None:
                    window = find_window(dpy)
                row = grab_region(dpy, window, x, y, w, 1) if window else None
                if row is not None and len(set(row[i:i + 3] for i in range(0, w * 4, 4))) > 1:
                    seen = time.monotonic() - start
                    break
                time.sleep(0.005)
            times.append(seen)
        finally:
            proc.terminate()
            proc.wait(timeout=30)
    return times


def start_xvfb(width=1920, height=1080):
    """An X server on a display it picks itself: (process, display name)."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
                             "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        return xvfb, ":" + f.readline().strip()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    rest = sys.argv[2:]
    options = {}
    while len(rest) >= 2 and rest[-2] in ("--screen", "--notes", "--bare"):
        options[rest[-2]] = rest[-1]
        rest = rest[:-2]
    runs = max(int(rest[0]) if rest else 9, 7)
    args = ("--screen", options["--screen"]) if "--screen" in options else ()
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="orv-bench-")
    if "--notes" in options:
        write_brain(home, int(options["--notes"]))
    try:
        if "--bare" in options:
            pairs = time_against_bare(binary, os.path.abspath(options["--bare"]), home, display, args, runs)
            for i, (w, b) in enumerate(pairs):
                print(f"run {i + 1}: {w * 1000:.0f} ms, bare {b * 1000:.0f} ms, ratio {w / b:.2f}")
            print(f"median of {runs}: {statistics.median(w for w, _ in pairs) * 1000:.0f} ms, bare "
                  f"{statistics.median(b for _, b in pairs) * 1000:.0f} ms, ratio "
                  f"{statistics.median(w / b for w, b in pairs):.2f} (target: at most 1.3)")
            return
        times = [t * 1000 for t in time_first_frame(binary, home, display, args, runs)]
        for i, t in enumerate(times):
            print(f"run {i + 1}: {t:.0f} ms")
        print(f"median of {runs}: {statistics.median(times):.0f} ms (target: under 300 ms)")
    finally:
        shutil.rmtree(home, ignore_errors=True)
        xvfb.terminate()
        xvfb.wait(timeout=10)


if __name__ == "__main__":
    main()
