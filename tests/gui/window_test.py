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
                # The pointer off the window, so no row is highlighted by hover.
                d.run("xdotool", "mousemove", "0", "0")
                overview = app.screenshot("keys_overview")
                app.key("g", "r")
                runs = app.screenshot("keys_after_g_r")
                runs_folder = gui.copy_folder(app.home)
                app.key("bracketleft")
                back = app.screenshot("keys_after_back")
                back_folder = gui.copy_folder(app.home)
            finally:
                self.assertEqual(app.close(), 0)
            fresh_runs = gui.fresh_screenshot(d, runs_folder, "runs", "keys_fresh_runs")
            fresh_overview = gui.fresh_screenshot(d, back_folder, "overview", "keys_fresh_overview")
            self.assertTrue(gui.same_picture(runs, fresh_runs))
            self.assertTrue(gui.same_picture(back, fresh_overview))
            self.assertFalse(gui.same_picture(runs, overview))
        finally:
            d.close()


def away(app):
    """The pointer off the window, so no hover shows in a screenshot."""
    app.display.run("xdotool", "mousemove", "0", "0")


class Layers(unittest.TestCase):
    """The bar, the palette and the overlay; where a step lands on a screen, its screenshot is
    checked against a fresh window started on that screen over a copy of the data folder."""

    @classmethod
    def setUpClass(cls):
        cls.d = gui.Display()

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def setUp(self):
        self.app = gui.App(self.d)
        self.landed = []

    def tearDown(self):
        self.assertEqual(self.app.close(), 0)
        for name, shot, folder, screen in self.landed:
            fresh = gui.fresh_screenshot(self.d, folder, screen, f"{name}_fresh")
            self.assertTrue(gui.same_picture(shot, fresh), f"{name} differs from a fresh window on {screen}")

    def shows(self, name, screen):
        away(self.app)
        shot = self.app.screenshot(name)
        self.landed.append((name, shot, gui.copy_folder(self.app.home), screen))

    def test_resting_on_the_bar_opens_the_jump_menu_and_a_cell_opens_runs(self):
        self.app.move_to(720, 38)
        self.app.find("close")  # the bar's label once the rest opened the menu
        self.app.screenshot("layers_jump_menu_open")
        # Runs is the left cell of the sixth row.
        self.app.click(586, 16 + 40 + 6 + 5 * 40 + 16)
        self.shows("layers_jump_menu_picked_runs", "runs")

    def test_palette_filters_and_a_click_opens_runs(self):
        self.app.key("ctrl+k")
        self.app.type("runs")
        self.app.screenshot("layers_palette_runs")
        # The one row left sits under the search field: card top 180, inset 12, field 30, 4 + 10.
        self.app.click(720, 180 + 12 + 30 + 4 + 10 + 16)
        self.shows("layers_palette_picked_runs", "runs")

    def test_palette_enter_closes_without_changing_the_screen(self):
        self.app.key("ctrl+k")
        self.app.screenshot("layers_palette_open")
        self.app.key("Return")
        self.shows("layers_palette_closed_by_enter", "overview")

    def test_question_mark_shows_the_overlay_and_escape_closes_it(self):
        self.app.key("question")
        self.app.screenshot("layers_overlay_open")
        self.app.key("Escape")
        self.shows("layers_overlay_closed", "overview")


class Drag(unittest.TestCase):
    def drag(self, app, start, delta, steps=10):
        app.move_to(*start)
        app.display.run("xdotool", "mousedown", "1")
        gui.time.sleep(0.15)
        for _ in range(steps):
            app.display.run("xdotool", "mousemove_relative", "--", str(delta[0] // steps), str(delta[1] // steps))
            gui.time.sleep(0.04)
        gui.time.sleep(0.2)
        app.display.run("xdotool", "mouseup", "1")
        gui.time.sleep(0.3)

    def test_the_strip_moves_the_window_and_the_brand_mark_does_not(self):
        d = gui.Display()
        try:
            app = gui.App(d)
            try:
                x, y, w, h = app.geometry()
                self.drag(app, (300, 20), (100, 50))
                gui.wait_for(lambda: app.geometry() == (x + 100, y + 50, w, h), what="the moved window")
                app.screenshot("drag_moved")
                self.drag(app, (40, 20), (60, 60))
                self.assertEqual(app.geometry(), (x + 100, y + 50, w, h))
            finally:
                self.assertEqual(app.close(), 0)
        finally:
            d.close()


class Stop(unittest.TestCase):
    def test_sigterm_closes_with_success_and_leaves_no_child(self):
        d = gui.Display()
        try:
            app = gui.App(d)
            # Children of the window (an opener, a classifier it started) must end with it; once
            # it has exited they would be re-parented, so they are listed while it runs.
            children = subprocess.run(["pgrep", "-P", str(app.proc.pid)], capture_output=True,
                                      text=True).stdout.split()
            self.assertEqual(app.close(), 0)
            for pid in children:
                gui.wait_for(lambda: not os.path.exists(f"/proc/{pid}"), timeout=10, what=f"child {pid} to end")
        finally:
            d.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
