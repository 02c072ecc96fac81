"""The Ovix screen in the real window with the stand-in sidecar started from its button."""
import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

SERVE = os.environ.get("ORV_OVIX_SERVE_BINARY", "")
START_X, START_Y = 92, 337  # "Start sidecar"


def sidecars():
    """Pids of running processes started from the stand-in's executable."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{name}/exe")
            with open(f"/proc/{name}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if exe == os.path.realpath(SERVE) and state != "Z":
            found.append(int(name))
    return found


def wrapper(folder):
    """The sidecar as packaged entry points often are: a shell script that starts the stand-in
    and waits for it, so the stand-in is the window's grandchild."""
    path = os.path.join(folder, "ovix-serve-wrapper")
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\n"{SERVE}" &\nwait\n')
    os.chmod(path, 0o755)
    return path


def group_members(pgid):
    """Processes of the process group `pgid` that still run (a zombie runs nothing)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == pgid and fields[0] not in "ZX":
            found.append(int(name))
    return found


class Shots(unittest.TestCase):
    def test_sidecar_running(self):
        self.assertTrue(os.access(SERVE, os.X_OK), SERVE)
        before = set(sidecars())
        folder = tempfile.mkdtemp(prefix="orv-gui-wrapper-")
        self.addCleanup(shutil.rmtree, folder, True)
        d = gui.Display(1440 + 16, 900 + 16)
        try:
            # Through a wrapper: the stand-in is a grandchild, which the close must end as well.
            env = {"ORVELANT_OVIX_SERVE": wrapper(folder), "OVIX_STANDIN": "idle"}
            env.pop("ORVELANT_OVIX_AUTOSTART", None)
            app = gui.App(d, "--screen", "ovix", env=env)
            log = os.path.join(app.home, "ovix.log")
            with open(log, "w") as f:
                f.write("".join(f"earlier run, line {i}\n" for i in range(1, 9)))
            try:
                app.screenshot("ovix_stopped")
                app.click(START_X, START_Y)
                ours = gui.wait_for(lambda: set(sidecars()) - before, what="the sidecar to start")
                group = os.getpgid(next(iter(ours)))
                gui.wait_for(lambda: "stand-in ready" in open(log).read(), what="the sidecar's line in ovix.log")
                app.move_to(1100, 790)  # empty space: the menu island opens on hover
                app.let_pass(2)  # the tail is read on a pass
                path = app.screenshot("ovix_sidecar_running")
                self.assertFalse(gui.uniform(path))
            finally:
                self.assertEqual(app.close(), 0)
            gui.wait_for(lambda: not (set(sidecars()) & ours), timeout=10,
                         what="the sidecar to end with the window")
            gui.wait_for(lambda: not group_members(group), timeout=10, what="its whole group to end")
        finally:
            d.close()

    def test_a_window_killed_outright_takes_a_sidecar_that_ignores_sigterm(self):
        before = set(sidecars())
        d = gui.Display(1440 + 16, 900 + 16)
        ours = set()
        try:
            app = gui.App(d, "--screen", "ovix", env={"ORVELANT_OVIX_SERVE": SERVE, "OVIX_STANDIN": "ignore-term"})
            log = os.path.join(app.home, "ovix.log")
            try:
                app.click(START_X, START_Y)
                ours = gui.wait_for(lambda: set(sidecars()) - before, what="the sidecar to start")
                # The line comes once it has set SIGTERM aside.
                gui.wait_for(lambda: os.path.exists(log) and "ignoring SIGTERM" in open(log).read(),
                             what="the sidecar's line in ovix.log")
            finally:
                self.assertEqual(app.close(signal.SIGKILL), -signal.SIGKILL)
            gui.wait_for(lambda: not (set(sidecars()) & ours), timeout=10,
                         what="the sidecar to end with the killed window")
        finally:
            for pid in set(sidecars()) & ours:  # a failure leaves no stray process behind
                os.kill(pid, signal.SIGKILL)
            d.close()


if __name__ == "__main__":
    unittest.main()
