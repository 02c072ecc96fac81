#!/usr/bin/env python3
"""CPU and memory of the window at rest, under Xvfb, on every screen.

    python3 bench/idle_cpu.py build/src/orvelant-native [seconds [scenes]] [--against OTHER] [--rounds N]

Scenes: each of the fourteen screens as `--screen` opens it on a 1920 x 1080 display (the window
opens at 1440 x 900), the Brain with 2,000 notes (measured once its layout finished), and the hover
recipe on a 1024 x 768 display: the Skill Hub, Enter on the first cell, the pointer resting on
"Install cell", a 1-pixel move, the pointer away and `g c`. For each scene the window settles for a
few seconds with the pointer off it; then the CPU time of all its threads is read over the
measuring time (default 10 s). Prints the CPU time per pass, the share of one core, the passes per
second and the presents drawn and skipped (from the figures the window publishes on the test
channel that ORVELANT_TEST_CHANNEL names), and the resident memory (VmRSS) at the end. `scenes` is
a comma-separated list of parts of scene names; without it, last come thirty keys in about a second
into the Skill Hub's search, with the passes and presents they caused.

With `--against OTHER` each scene runs on both programs in turn, `--rounds` times (default 3, the
order swapped every round), and the table gives the medians of both and the ratio of their CPU time
per pass (this program over OTHER).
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


def cpu_seconds(pid):
    """CPU time of the process so far: its threads' run time in nanoseconds where the kernel keeps
    it (schedstat), else the clock ticks of utime + stime."""
    total, seen = 0, False
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
                    seen = True
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        pass
    if seen:
        return total / 1e9
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def channel_file(home):
    """Where the window publishes its passes: in memory where the machine has a folder there, so
    that the probe's own file (replaced after every pass) costs no disk work that the window
    would not do without it; else in the data folder."""
    if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
        return os.path.join("/dev/shm", f"orv-idle-{os.getpid()}-{os.path.basename(home)}.txt")
    return os.path.join(home, "test-channel.txt")


def forget_channel(home):
    try:
        os.unlink(channel_file(home))
    except OSError:
        pass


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
    stats_file = channel_file(home)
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
    stats_file = channel_file(home)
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
        t0, s0 = cpu_seconds(proc.pid), read_stats(stats_file)
        time.sleep(seconds)
        t1, s1 = cpu_seconds(proc.pid), read_stats(stats_file)
        cpu = (t1 - t0) / seconds * 100
        passes = s1.get("passes", 0) - s0.get("passes", 0)
        skipped = s1.get("skipped", 0) - s0.get("skipped", 0)
        drawn = s1.get("presented", 0) - s0.get("presented", 0)
        ms_per_pass = (t1 - t0) * 1000 / passes if passes else float("nan")
        return Figures(ms_per_pass, cpu, passes / seconds, drawn, skipped, rss_mb(proc.pid))
    finally:
        proc.terminate()
        proc.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait(timeout=10)


class Figures:
    def __init__(self, ms_per_pass, cpu, passes, drawn, skipped, rss):
        self.ms_per_pass, self.cpu, self.passes = ms_per_pass, cpu, passes
        self.drawn, self.skipped, self.rss = drawn, skipped, rss

    @staticmethod
    def median(runs):
        def mid(values):
            values = sorted(values)
            n = len(values)
            return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2
        return Figures(*(mid([getattr(r, k) for r in runs])
                         for k in ("ms_per_pass", "cpu", "passes", "drawn", "skipped", "rss")))

    def columns(self):
        return (f"{self.ms_per_pass:6.2f} ms/pass  {self.cpu:5.1f} % of a core  {self.passes:5.1f} passes/s  "
                f"drawn {self.drawn:4.0f}  skipped {self.skipped:4.0f}  rss {self.rss:5.0f} MB")


# The `--screen` names of the fourteen screens, in the order the window lists them.
SCREENS = ("overview", "workspace", "contract", "integrations", "pipelines", "approvals", "skills", "brain",
           "collections", "workbench", "runs", "settings", "connect", "ovix")


def scenes():
    big, small = (1920, 1080), (1024, 768)
    out = []
    for screen in SCREENS:
        notes = 2000 if screen == "brain" else 0  # measured once laid out
        out.append((f"{screen}, 2,000 notes" if notes else screen, big, ["--screen", screen], None, notes))
    out.append(("after the hover recipe", small, [], hover_recipe, 0))
    return out


def run_scene(binary, scene, seconds):
    name, size, args, prepare, notes = scene
    home = tempfile.mkdtemp(prefix="orv-idle-")
    try:
        if notes:
            # A first short run seeds the workspace the notes go into.
            measure(binary, home, size, [], 0.1)
            seed_brain(home, notes)
        return measure(binary, home, size, args, seconds, prepare, notes > 0)
    finally:
        forget_channel(home)
        shutil.rmtree(home, ignore_errors=True)


def main():
    argv = sys.argv[1:]
    options = {}
    for flag in ("--against", "--rounds"):
        if flag in argv:
            i = argv.index(flag)
            if i + 1 >= len(argv):
                sys.exit(__doc__)
            options[flag] = argv[i + 1]
            del argv[i:i + 2]
    if not argv:
        sys.exit(__doc__)
    binary = os.path.abspath(argv[0])
    seconds = float(argv[1]) if len(argv) > 1 else 10.0
    only = [part for part in argv[2].split(",") if part] if len(argv) > 2 else []
    other = os.path.abspath(options["--against"]) if "--against" in options else None
    rounds = int(options.get("--rounds", 3 if other else 1))
    print(f"load average at the start: {os.getloadavg()[0]:.1f}", flush=True)
    for scene in scenes():
        name = scene[0]
        if only and not any(part in name for part in only):
            continue
        if not other:
            runs = [run_scene(binary, scene, seconds) for _ in range(rounds)]
            print(f"{name:24s} {Figures.median(runs).columns()}", flush=True)
            continue
        mine, theirs = [], []
        for r in range(rounds):
            pair = [(binary, mine), (other, theirs)]
            for b, into in (pair if r % 2 == 0 else pair[::-1]):
                into.append(run_scene(b, scene, seconds))
        a, b = Figures.median(mine), Figures.median(theirs)
        ratios = sorted(x.ms_per_pass / y.ms_per_pass for x, y in zip(mine, theirs))
        print(f"{name:24s} this  {a.columns()}\n{'':24s} other {b.columns()}\n"
              f"{'':24s} ratio of ms/pass {a.ms_per_pass / b.ms_per_pass:.2f} (rounds {', '.join(f'{x:.2f}' for x in ratios)})",
              flush=True)
    print(f"load average at the end: {os.getloadavg()[0]:.1f}", flush=True)
    if only or other:
        return
    home = tempfile.mkdtemp(prefix="orv-idle-")
    try:
        typed_for, passes, presented = typing_figures(binary, home)
        print(f"typing 30 keys in {typed_for:.2f} s: {passes} passes, {presented} presented while they came")
    finally:
        forget_channel(home)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
