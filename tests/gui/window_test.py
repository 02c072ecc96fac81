"""The real window: geometry and hints, a start without a display, keys, and the stop signal."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402


class Geometry(unittest.TestCase):
    def check_first_size(self, screen, expected):
        d = gui.Display(*screen)
        try:
            app = gui.App(d)
            try:
                gui.wait_for(lambda: app.geometry() == expected, what=f"the window at {expected}")
                app.screenshot(f"window_first_frame_{screen[0]}x{screen[1]}")
                hints = d.run("xprop", "-id", app.window)
                # No decorations: the motif hints' flags say "decorations" and give none.
                self.assertIn("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0", hints)
                self.assertIn("program specified minimum size: 800 by 600", hints)
            finally:
                self.assertEqual(app.close(), 0)
        finally:
            d.close()

    def test_fits_a_large_screen(self):
        self.check_first_size((1920, 1080), (240, 90, 1440, 900))

    def test_fits_a_small_screen(self):
        self.check_first_size((1024, 768), (8, 8, 1008, 752))


class NoDisplay(unittest.TestCase):
    def test_fails_with_its_reason_and_a_crash_record(self):
        home = tempfile.mkdtemp(prefix="orv-gui-")
        try:
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            env["ORVELANT_HOME"] = home
            r = subprocess.run([gui.BINARY], env=env, capture_output=True, text=True, timeout=60)
            self.assertEqual(r.returncode, 1)
            self.assertTrue(r.stderr.startswith("orvelant: window failed: "), r.stderr)
            with open(os.path.join(home, "crash.log")) as f:
                self.assertTrue(f.read().strip())
        finally:
            shutil.rmtree(home, ignore_errors=True)


class Keys(unittest.TestCase):
    def test_g_r_opens_runs_and_back_returns(self):
        d = gui.Display()
        try:
            app = gui.App(d)
            try:
                overview = app.screenshot("keys_overview")
                app.key("g", "r")
                runs = app.screenshot("keys_after_g_r")
                app.key("bracketleft")
                back = app.screenshot("keys_after_back")
            finally:
                self.assertEqual(app.close(), 0)
            fresh = gui.App(d, "--screen", "runs")
            try:
                fresh_runs = fresh.screenshot("keys_fresh_runs")
            finally:
                fresh.close()
            self.assertTrue(gui.same_picture(runs, fresh_runs))
            self.assertTrue(gui.same_picture(back, overview))
            self.assertFalse(gui.same_picture(runs, overview))
        finally:
            d.close()


class Stop(unittest.TestCase):
    def test_sigterm_closes_with_success_and_leaves_no_child(self):
        d = gui.Display()
        try:
            app = gui.App(d)
            pid = app.proc.pid
            self.assertEqual(app.close(), 0)
            children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
            self.assertEqual(children.strip(), "")
        finally:
            d.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
