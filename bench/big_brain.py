#!/usr/bin/env python3
"""Big brains: the window and the server on workspaces of many linked notes, under Xvfb.

    python3 bench/big_brain.py build/src/orvelant-native [--notes 5000,20000,50000] [--only NAMES]
    python3 bench/big_brain.py --write FOLDER N        # only writes the workspace

Each note is about 1.3 KB of prose with three links to other notes (and now and then one to a
title no note has), so 5,000, 20,000 and 50,000 notes make files of about 8, 32 and 79 MB. For
every size, one measurement at a time, on a 1920 x 1080 display with the window at 1440 x 900:

  first     first_s: the first frame that shows the Brain screen's own content (bench/first_frame.py's
            rule: its header, note list, the graph's frame and caption), median of 3; graph_s: the
            first frame that shows the idea graph's complete picture, median of 3
  hover     the pointer onto a window control (the title bar's menu) until its pixels answer (median of 5), beside the
            same at 500 notes
  write     a click on "Write note" until the editor shows the written note
  rss       the window's resident memory on the Brain, 3 s after its first frame
  cpu       CPU on the Brain at rest over 10 s, and on the Overview after it (the layout unfinished),
            from 3 s after the Overview is drawn and holds still
  graph     `brain_graph` over --mcp: median of 20 calls, and the answer's size
  mcp       --mcp start to the `initialize` answer, and the server's peak resident memory

The places of the controls come from one calibration run that writes the window's test channel
(ORVELANT_TEST_CHANNEL, its texts and where they lie) on a brain large enough for the note list to reach its full height; the timed
runs write no map.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from first_frame import find_window, grab_region, start_xvfb, time_first_frame, time_graph_complete, x11  # noqa: E402

PROSE = ("An idea keeps its place in the brain because another one leans on it; this paragraph is the "
         "ordinary prose around the links, written the way notes are written: a claim, a reason, an "
         "example, a doubt, and a question for later. ")
WORDS = ["ledger", "signal", "cache", "doctrine", "island", "thread", "harbour", "lantern", "orbit", "meadow"]


def note_title(i):
    return f"Idea {i} {WORDS[i % len(WORDS)]}"


def write_workspace(home, n):
    """The workspace file of `n` notes; returns its size in bytes."""
    notes = []
    for i in range(n):
        links = [(i * 7 + 1) % n, (i * 13 + 5) % n, (i * 31 + 11) % n]
        parts = [PROSE, f"It follows [[{note_title(links[0])}]]. ", PROSE, f"It answers [[{note_title(links[1])}]] ",
                 f"and doubts [[{note_title(links[2])}]]. ", PROSE, PROSE, PROSE, PROSE]
        if i % 10 == 0:
            parts.append(f"Still open: [[Question {i}]]. ")
        body = "".join(parts)
        notes.append({"id": f"note_{i}", "title": note_title(i), "body": body, "tags": [f"t{i % 7}"],
                      "stub": False, "source": "workspace", "createdAt": 1700000000000 + i,
                      "updatedAt": 1700000000000 + i})
    path = os.path.join(home, "workspace.json")
    with open(path, "w") as f:
        json.dump({"schemaVersion": 2, "revision": 1, "name": "Big brain", "createdAt": 1700000000000,
                   "installed": [], "runs": [], "notes": notes}, f)
    return os.path.getsize(path)


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def xdo(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True)


class Window:
    def __init__(self, binary, home, display, args=("--screen", "brain"), ui_map=None):
        self.env = dict(os.environ, DISPLAY=display, ORVELANT_HOME=home)
        self.env.pop("WENDIMOOR_HOME", None)
        if ui_map:
            self.env["ORVELANT_TEST_CHANNEL"] = ui_map
        self.dpy = x11.XOpenDisplay(display.encode())
        self.start = time.monotonic()
        self.proc = subprocess.Popen([binary, *args], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.window = None
        deadline = time.monotonic() + 60
        while self.window is None and time.monotonic() < deadline:
            self.window = find_window(self.dpy)
            time.sleep(0.01)

    def region(self, x, y, w, h):
        return grab_region(self.dpy, self.window, x, y, w, h)

    def wait_change(self, x, y, w, h, before, timeout=60.0):
        t0 = time.monotonic()
        while time.monotonic() - t0 < timeout:
            now = self.region(x, y, w, h)
            if now is not None and now != before:
                return time.monotonic() - t0
            time.sleep(0.002)
        return float("nan")

    def wait_steady(self, x, y, w, h, quiet=1.0, timeout=120.0):
        last, since = None, time.monotonic()
        t0 = time.monotonic()
        while time.monotonic() - t0 < timeout:
            now = self.region(x, y, w, h)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since > quiet:
                return now
            time.sleep(0.02)
        return last

    def pointer(self, x, y):
        xdo(self.env, "mousemove", "--window", str(self.window), str(x), str(y))

    def click(self, x, y):
        self.pointer(x, y)
        time.sleep(0.05)
        xdo(self.env, "click", "1")

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def read_map(path):
    out = []
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.rstrip("\n").split("\t", 9)
                if len(parts) == 10:
                    out.append((tuple(float(v) for v in parts[:4]), parts[9]))
    except FileNotFoundError:
        pass
    return out


def calibrate(binary, display):
    """Where the controls the timed runs use are drawn, from a run that writes the text map."""
    home = tempfile.mkdtemp(prefix="orv-big-cal-")
    map_path = os.path.join(home, "ui-map.tsv")
    write_workspace(home, 500)
    w = Window(binary, home, display, ui_map=map_path)
    try:
        found = {}
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and len(found) < 3:
            for rect, text in read_map(map_path):
                key = "menu" if text.startswith("menu") and rect[1] < 60 else text
                if key in ("Write note", "Title", "menu") and key not in found:
                    found[key] = rect
            time.sleep(0.1)
        if len(found) < 3:
            raise RuntimeError(f"calibration found only {sorted(found)}")
        return found
    finally:
        w.close()
        shutil.rmtree(home, ignore_errors=True)


def centre(rect):
    return int((rect[0] + rect[2]) / 2), int((rect[1] + rect[3]) / 2)


def hover_times(w, control, away=(700, 880), runs=5):
    """Seconds from the pointer's arrival on `control` to its pixels answering."""
    x0, y0, x1, y1 = (int(v) for v in control)
    box = (x0 - 6, y0 - 4, x1 - x0 + 12, y1 - y0 + 8)
    times = []
    for _ in range(runs):
        w.pointer(*away)
        rest = w.wait_steady(*box, quiet=0.6)
        w.pointer(*centre(control))
        times.append(w.wait_change(*box, rest, timeout=30))
    w.pointer(*away)
    return times


def window_figures(binary, display, n, places, only):
    home = tempfile.mkdtemp(prefix="orv-big-")
    out = {}
    try:
        out["file_mb"] = write_workspace(home, n) / 1e6
        if "first" in only:
            out["first_s"] = statistics.median(time_first_frame(binary, home, display, ("--screen", "brain"), runs=3))
            out["graph_s"] = statistics.median(time_graph_complete(binary, home, display, ("--screen", "brain"), runs=3))
        w = Window(binary, home, display)
        try:
            # The window is black until its state is built; at 50,000 notes on a busy machine that
            # takes a while. Wait for the screen's header to be drawn, then for it to hold.
            deadline = time.monotonic() + 300
            while time.monotonic() < deadline and len(set(w.region(30, 100, 400, 1) or b"\0")) < 3:
                time.sleep(0.05)
            w.wait_steady(300, 60, 600, 60, quiet=0.5)
            time.sleep(3)
            out["rss_mb"] = status_kb(w.proc.pid, "VmRSS") / 1024
            if "cpu" in only:
                c0 = cpu_seconds(w.proc.pid)
                time.sleep(10)
                out["cpu_brain"] = (cpu_seconds(w.proc.pid) - c0) / 10 * 100
            if "hover" in only:
                out["hover_s"] = statistics.median(hover_times(w, places["menu"]))
            if "write" in only:
                w.click(*centre(places["Title"]))
                time.sleep(0.3)
                xdo(w.env, "type", "--delay", "20", "Bench note")
                time.sleep(0.5)
                bx0, by0, bx1, by1 = (int(v) for v in places["Write note"])
                box = (bx0 - 20, by0 - 8, 320, by1 - by0 + 16)
                before = w.wait_steady(*box, quiet=0.5)
                t0 = time.monotonic()
                w.click(*centre(places["Write note"]))
                w.wait_change(*box, before, timeout=120)
                out["write_s"] = time.monotonic() - t0
            if "cpu" in only:
                # A click on the empty page takes the focus from a text field, so the keys move.
                w.click(1000, 760)
                time.sleep(0.3)
                xdo(w.env, "mousemove", "--window", str(w.window), "700", "880")
                header = w.region(200, 100, 600, 60)
                for k in ("g", "o"):
                    xdo(w.env, "key", "--window", str(w.window), k)
                    time.sleep(0.3)
                # At rest means after the work the write asked for (at 50,000 notes the graph's
                # repaint takes the window seconds): the other screen is drawn and holds still.
                w.wait_change(200, 100, 600, 60, header, timeout=120)
                w.wait_steady(200, 100, 1200, 700, quiet=1.0)
                time.sleep(3)
                c0 = cpu_seconds(w.proc.pid)
                time.sleep(10)
                out["cpu_other"] = (cpu_seconds(w.proc.pid) - c0) / 10 * 100
        finally:
            w.close()
        if "graph" in only or "mcp" in only:
            out.update(server_figures(binary, home))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return out


def server_figures(binary, home):
    env = dict(os.environ, ORVELANT_HOME=home)
    env.pop("WENDIMOOR_HOME", None)
    t0 = time.monotonic()
    proc = subprocess.Popen([binary, "--mcp"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    try:
        def call(i, method, params):
            proc.stdin.write((json.dumps({"jsonrpc": "2.0", "id": i, "method": method, "params": params}) + "\n").encode())
            proc.stdin.flush()
            return proc.stdout.readline()
        call(0, "initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                               "clientInfo": {"name": "bench", "version": "1"}})
        start_ms = (time.monotonic() - t0) * 1000
        proc.stdin.write(b'{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
        times, size = [], 0
        for i in range(20):
            s = time.monotonic()
            line = call(i + 1, "tools/call", {"name": "brain_graph", "arguments": {}})
            times.append((time.monotonic() - s) * 1000)
            size = len(json.loads(line)["result"]["content"][0]["text"].encode())
        return {"mcp_start_ms": start_ms, "graph_ms": statistics.median(times), "graph_mb": size / 1e6,
                "mcp_peak_mb": status_kb(proc.pid, "VmHWM") / 1024}
    finally:
        proc.stdin.close()
        proc.wait(timeout=30)


def main():
    args = sys.argv[1:]
    if args[:1] == ["--write"]:
        print(write_workspace(args[1], int(args[2])))
        return
    if not args:
        sys.exit(__doc__)
    binary = os.path.abspath(args[0])
    sizes = [5000, 20000, 50000]
    only = {"first", "hover", "write", "rss", "cpu", "graph", "mcp"}
    rest = args[1:]
    while rest:
        if rest[0] == "--notes":
            sizes = [int(v) for v in rest[1].split(",")]
        elif rest[0] == "--only":
            only = set(rest[1].split(","))
        rest = rest[2:]
    xvfb, display = start_xvfb()
    try:
        places = calibrate(binary, display)
        if "hover" in only:
            small = window_figures(binary, display, 500, places, {"hover"})
            print(f"500 notes: hover {small['hover_s'] * 1000:.0f} ms", flush=True)
        for n in sizes:
            f = window_figures(binary, display, n, places, only)
            print(f"{n} notes ({f['file_mb']:.1f} MB): " + "  ".join(
                f"{k} {v:.3f}" if isinstance(v, float) else f"{k} {v}" for k, v in f.items() if k != "file_mb"),
                flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)


if __name__ == "__main__":
    main()
