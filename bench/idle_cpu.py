#!/usr/bin/env python3
"""CPU and memory of the window at rest, under Xvfb.

    python3 bench/idle_cpu.py build/src/orvelant-native [seconds [scene]]

Scenes: the Overview, the Skill Hub and the Brain with 2,000 notes (its layout finished) on a 1920 x 1080 display (the
window opens at 1440 x 900), and the hover recipe on a 1024 x 768 display: the Skill Hub, Enter on
the first cell, the pointer resting on "Install cell", a 1-pixel move, the pointer away and `g c`.
For each scene the window settles for a few seconds with the pointer off it; then the process's
CPU ticks are read over the measuring time (default 10 s). Prints the share of one core, the passes
per second and the presents skipped (from the figures the window publishes on the test channel
that ORVELANT_TEST_CHANNEL names), and the resident memory (VmRSS) at the end. Last, thirty keys
in about a second into the Skill Hub's search, with the passes and presents they caused.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from first_frame import start_xvfb  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
SETTLE_SECONDS = 3.0


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def read_stats(path):
    """The figures line of the test channel (its first line), as numbers."""
    try:
        with open(path) as f:
            return {k: int(v) for k, v in (item.split("=") for item in f.readline().split()) if k != "pointer"}
    except (OSError, ValueError):
        return {}


def xdo(env, *args):
    return subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True, text=True).stdout


def find_window(env, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = subprocess.run(["xdotool", "search", "--name", "^Orvelant$"], env=env, capture_output=True,
                             text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.05)
    raise RuntimeError("no window")


def seed_brain(home, count):
    """Writes `count` linked notes into the data folder's workspace (seeded by a first run)."""
    path = os.path.join(home, "workspace.json")
    with open(path) as f:
        ws = json.load(f)
    notes = []
    for i in range(count):
        body = f"Note {i} links [[Idea {(i * 7) % count}]] and [[Idea {(i * 13 + 1) % count}]]."
        notes.append({"id": f"note_{i}", "title": f"Idea {i}", "body": body, "tags": [f"t{i % 5}"],
                      "stub": False, "source": "workspace", "createdAt": 1700000000000 + i,
                      "updatedAt": 1700000000000 + i})
    ws["notes"] = notes
    with open(path, "w") as f:
        json.dump(ws, f, indent=2)


def hover_recipe(env, window):
    """The Skill Hub's first cell, a hover fade left half-way on "Install cell", then the
    Collections screen."""
    geo = dict(line.split("=", 1) for line in xdo(env, "getwindowgeometry", "--shell", window).split())
    wx, wy = int(geo["X"]), int(geo["Y"])
    for k in ("g", "s", "Return"):
        xdo(env, "key", "--window", window, k)
        time.sleep(0.3)
    x, y = wx + INSTALL_BUTTON[0], wy + INSTALL_BUTTON[1]
    xdo(env, "mousemove", str(x), str(y))
    time.sleep(0.5)
    xdo(env, "mousemove", str(x + 1), str(y))
    time.sleep(0.03)
    # The screen changes while the fade is under way: the keys follow the move at once.
    xdo(env, "mousemove", "0", "0", "key", "--window", window, "g", "c")


TYPED = "reviewthediffforacredentialle"  # 30 characters, with the slash that focuses the field


def typing(env, window):
    """Thirty keys a second into the Skill Hub's search: `/` focuses it, then 29 letters."""
    for k in ("g", "s"):
        xdo(env, "key", "--window", window, k)
        time.sleep(0.3)
    xdo(env, "type", "--window", window, "--delay", "33", "/" + TYPED)


# Where "Install cell" sits on the first cell's page in a window of 1008 x 752.
INSTALL_BUTTON = (70, 175)


def typing_figures(binary, home):
    """Passes and presents while 30 keys arrive in a second, and the passes that follow the last
    key before the window rests again."""
    xvfb, display = start_xvfb()
    stats_file = os.path.join(home, "test-channel.txt")
    env = dict(os.environ, DISPLAY=display, ORVELANT_HOME=home, ORVELANT_TEST_CHANNEL=stats_file)
    env.pop("WENDIMOOR_HOME", None)
    proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(env)
        xdo(env, "mousemove", "0", "0")
        time.sleep(SETTLE_SECONDS)
        s0 = read_stats(stats_file)
        t0 = time.monotonic()
        typing(env, window)
        typed_for = time.monotonic() - t0 - 0.6
        s1 = read_stats(stats_file)
        return typed_for, s1["passes"] - s0["passes"], s1["presented"] - s0["presented"]
    finally:
        proc.terminate()
        proc.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait(timeout=10)


def layout_pending(stats_file):
    """Whether the window says (on its test channel) that its graph layout runs."""
    return read_stats(stats_file).get("layout_pending", 1) != 0


def measure(binary, home, display_size, args, seconds, prepare=None, settle_layout=False):
    xvfb, display = start_xvfb(*display_size)
    stats_file = os.path.join(home, "test-channel.txt")
    env = dict(os.environ, DISPLAY=display, ORVELANT_HOME=home, ORVELANT_TEST_CHANNEL=stats_file)
    env.pop("WENDIMOOR_HOME", None)
    proc = subprocess.Popen([binary, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(env)
        xdo(env, "mousemove", "0", "0")
        time.sleep(SETTLE_SECONDS)
        # At rest means the idea graph's layout is done (on a busy machine that takes a while).
        deadline = time.monotonic() + 600
        while settle_layout and time.monotonic() < deadline and layout_pending(stats_file):
            time.sleep(1.0)
        if prepare:
            prepare(env, window)
            time.sleep(1.0)
        t0, s0 = cpu_ticks(proc.pid), read_stats(stats_file)
        time.sleep(seconds)
        t1, s1 = cpu_ticks(proc.pid), read_stats(stats_file)
        cpu = (t1 - t0) / TICKS / seconds * 100
        passes = (s1.get("passes", 0) - s0.get("passes", 0)) / seconds
        skipped = s1.get("skipped", 0) - s0.get("skipped", 0)
        drawn = s1.get("presented", 0) - s0.get("presented", 0)
        return cpu, passes, drawn, skipped, rss_mb(proc.pid)
    finally:
        proc.terminate()
        proc.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait(timeout=10)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    big, small = (1920, 1080), (1024, 768)
    scenes = [
        ("overview", big, ["--screen", "overview"], None, 0),
        ("skill hub", big, ["--screen", "skills"], None, 0),
        ("brain, 2,000 notes", big, ["--screen", "brain"], None, 2000),  # measured once laid out
        ("after the hover recipe", small, [], hover_recipe, 0),
    ]
    only = sys.argv[3] if len(sys.argv) > 3 else None  # a part of one scene's name
    for name, size, args, prepare, notes in scenes:
        if only and only not in name:
            continue
        home = tempfile.mkdtemp(prefix="orv-idle-")
        try:
            if notes:
                # A first short run seeds the workspace the notes go into.
                measure(binary, home, size, [], 0.1)
                seed_brain(home, notes)
            cpu, passes, drawn, skipped, rss = measure(binary, home, size, args, seconds, prepare, notes > 0)
            print(f"{name:24s} cpu {cpu:5.1f} % of a core   passes {passes:5.1f}/s   "
                  f"drawn {drawn:4d}   skipped {skipped:4d}   rss {rss:5.0f} MB")
        finally:
            shutil.rmtree(home, ignore_errors=True)
    if only:
        return
    home = tempfile.mkdtemp(prefix="orv-idle-")
    try:
        typed_for, passes, presented = typing_figures(binary, home)
        print(f"typing 30 keys in {typed_for:.2f} s: {passes} passes, {presented} presented while they came")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
