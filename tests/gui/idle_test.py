"""The window at rest: passes keep their slow cadence after a hover fade is cut short, a frame
that equals the one on screen is not presented again, and any change is presented. The first frame
shown is the one each screen rests on, the fills and the frame copy the window draws with its own
programs are the renderer's pixels, and the renderer's programs kept from a run before draw the
same."""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

# Where "Install cell" sits on the first cell's page in a window of 1008 x 752.
INSTALL_BUTTON = (70, 175)
# Far above the idle cadence of about eight passes a second, far below a window that never waits.
RESTING_PASSES_PER_SECOND = 20


def counters(app):
    return app.figures()


def open_app(d, *args):
    return gui.App(d, *args)


def passes_over_a_second(app):
    before = counters(app)["passes"]
    time.sleep(1.0)
    return counters(app)["passes"] - before


class Rest(unittest.TestCase):
    def test_a_fade_cut_short_by_a_screen_change_lets_the_window_rest(self):
        d = gui.Display(1024, 768)
        try:
            app = open_app(d)
            try:
                d.run("xdotool", "mousemove", "0", "0")
                app.key("g", "s", "Return")
                app.move_to(*INSTALL_BUTTON)
                app.move_to(INSTALL_BUTTON[0] + 1, INSTALL_BUTTON[1], wait=False)
                time.sleep(0.03)
                # The screen changes while the fade back is under way.
                d.run("xdotool", "mousemove", "0", "0", "key", "--window", app.window, "g", "c")
                app.settle()
                app.screenshot("idle_after_fade_cut_short")
                self.assertLess(passes_over_a_second(app), RESTING_PASSES_PER_SECOND)
                # The cell page again: its button is at rest, not half-way through a fade.
                app.key("bracketleft")
                self.assertLess(passes_over_a_second(app), RESTING_PASSES_PER_SECOND)
            finally:
                self.assertEqual(app.close(), 0)
        finally:
            d.close()

    def test_an_idle_frame_is_not_presented_again_and_a_change_is(self):
        d = gui.Display()
        try:
            app = open_app(d)
            try:
                d.run("xdotool", "mousemove", "0", "0")
                app.settle()
                rest = counters(app)
                gui.wait_for(lambda: counters(app)["skipped"] >= rest["skipped"] + 5, what="skipped presents")
                self.assertEqual(counters(app)["presented"], rest["presented"])
                idle_shot = app.screenshot("idle_overview_at_rest")

                def presented_after(change, what):
                    before = counters(app)["presented"]
                    change()
                    gui.wait_for(lambda: counters(app)["presented"] > before, what=what)

                presented_after(lambda: app.move_to(720, 38), "a present for the pointer on the bar")
                d.run("xdotool", "mousemove", "0", "0")
                presented_after(lambda: app.key("question"), "a present for a key")
                self.assertFalse(gui.same_picture(idle_shot, app.screenshot("idle_overview_shortcuts_open")))
            finally:
                self.assertEqual(app.close(), 0)
        finally:
            d.close()


SCREENS = ("overview", "workspace", "contract", "integrations", "pipelines", "approvals", "skills", "brain",
           "collections", "workbench", "runs", "settings", "connect", "ovix")


class FirstFrame(unittest.TestCase):
    def test_each_screen_shows_first_the_frame_it_rests_on(self):
        # A screen that places a part by what its pass before measured would show a first frame
        # and, at the next pass, another: the window runs such passes unshown until they settle,
        # so the first pass after the first frame finds it on screen. (The Brain's graph is
        # drawn after the first frame by design, and shows when its picture is done.)
        d = gui.Display()
        try:
            for screen in SCREENS:
                if screen == "brain":
                    continue
                with self.subTest(screen=screen):
                    d.run("xdotool", "mousemove", "0", "0")
                    app = gui.App(d, "--screen", screen)
                    try:
                        first_rest = app.wait_pass(lambda p: p["skipped"] >= 1, what="a pass at rest")
                        self.assertEqual(first_rest["presented"], 1)
                    finally:
                        self.assertEqual(app.close(), 0)
        finally:
            d.close()

    def test_the_windows_own_fills_and_frame_copy_are_the_renderers_pixels(self):
        # Large fills by the window's program against the toolkit's alone, drawn straight into the
        # window as a frame without a picture is; and drawn as a frame with a picture is, into
        # pixels of the pictures' kind and copied into the window, by the window's fills and copy
        # program against the toolkit's alone and the renderer's framebuffer copy.
        d = gui.Display()
        home = tempfile.mkdtemp(prefix="orv-gui-fills-")
        toolkit = {"ORVELANT_SOLID_FILLS": "0"}
        kinds = ((("toolkit", toolkit), ("own", {})),
                 (("toolkit_framebuffer_copy", dict(toolkit, ORVELANT_FRAME_COPY="framebuffer")),
                  ("own_copied", {"ORVELANT_FRAME_COPY": "program"})))
        try:
            for screen in SCREENS:
                with self.subTest(screen=screen):
                    for kind in kinds:
                        shots = []
                        for name, env in kind:
                            d.run("xdotool", "mousemove", "0", "0")
                            app = gui.App(d, "--screen", screen, home=home, env=env)
                            try:
                                shots.append(app.screenshot(f"fills_{screen}_{name}"))
                            finally:
                                self.assertEqual(app.close(), 0)
                        self.assertTrue(gui.same_picture(*shots), f"{shots[0]} differs from {shots[1]}")
        finally:
            shutil.rmtree(home, ignore_errors=True)
            d.close()

    def start_over_cache(self, d, home, cache, shot_name):
        # One start on the Overview with its own cache folder: its screenshot and figures.
        d.run("xdotool", "mousemove", "0", "0")
        app = gui.App(d, "--screen", "overview", home=home, env={"XDG_CACHE_HOME": cache})
        try:
            return app.screenshot(shot_name), app.figures()
        finally:
            self.assertEqual(app.close(), 0)

    def test_programs_kept_from_a_run_before_draw_its_pixels(self):
        # A first run builds the renderer's three programs and keeps them; the next takes them
        # back and compiles nothing. A kept form the renderer refuses (damaged), one for other
        # sources at a program's name, and a FIFO at every name are built again. Every run shows
        # the same pixels.
        d = gui.Display()
        home = tempfile.mkdtemp(prefix="orv-gui-kept-")
        cache = tempfile.mkdtemp(prefix="orv-gui-cache-")
        folder = os.path.join(cache, "orvelant", "programs")

        def run(name):
            shot, f = self.start_over_cache(d, home, cache, f"kept_programs_{name}")
            return shot, (f["programs_kept"], f["programs_built"])

        def forms():
            return sorted(os.listdir(folder))

        try:
            first, counts = run("built")
            self.assertEqual(counts, (0, 3))
            names = forms()
            self.assertEqual(len(names), 3)
            shot, counts = run("kept")
            self.assertEqual(counts, (3, 0))
            self.assertTrue(gui.same_picture(first, shot), f"{shot} differs from {first}")
            self.assertEqual(forms(), names)

            # The renderer's form damaged near its end, where the renderer checks its own sum.
            for name in names:
                with open(os.path.join(folder, name), "r+b") as f:
                    f.seek(-40, os.SEEK_END)
                    byte = f.read(1)
                    f.seek(-40, os.SEEK_END)
                    f.write(bytes([byte[0] ^ 0xFF]))
            shot, counts = run("damaged")
            self.assertEqual(counts, (0, 3))
            self.assertTrue(gui.same_picture(first, shot), f"{shot} differs from {first}")
            self.assertEqual(len(forms()), 6)  # the damaged ones stay in their places

            # One program's name holding another's form: another's sources are never taken.
            for name in forms():
                os.remove(os.path.join(folder, name))
            shot, counts = run("again")
            self.assertEqual(counts, (0, 3))
            a, b = sorted(forms())[:2]
            shutil.copyfile(os.path.join(folder, a), os.path.join(folder, b))
            shot, counts = run("other_sources")
            self.assertEqual(counts, (2, 1))
            self.assertTrue(gui.same_picture(first, shot), f"{shot} differs from {first}")

            # FIFOs at every place: read without waiting, refused, and replaced by what is built.
            digests = sorted({n.rsplit("-", 1)[0] for n in forms()})
            for name in forms():
                os.remove(os.path.join(folder, name))
            for digest in digests:
                for place in range(4):
                    os.mkfifo(os.path.join(folder, f"{digest}-{place}.bin"))
            shot, counts = run("fifos")
            self.assertEqual(counts, (0, 3))
            self.assertTrue(gui.same_picture(first, shot), f"{shot} differs from {first}")
            shot, counts = run("after_fifos")
            self.assertEqual(counts, (3, 0))
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(cache, ignore_errors=True)
            d.close()

    def test_the_first_atlas_kept_from_a_run_before_draws_its_pixels(self):
        # A first run bakes its first atlas and keeps it; the next reads it back and shows the same
        # pixels. A kept atlas damaged by another program, or a FIFO at its name, is baked again
        # (without waiting on the FIFO) and kept anew.
        d = gui.Display()
        home = tempfile.mkdtemp(prefix="orv-gui-atlas-")
        cache = tempfile.mkdtemp(prefix="orv-gui-cache-")
        folder = os.path.join(cache, "orvelant", "fonts")

        def run(name):
            shot, f = self.start_over_cache(d, home, cache, f"kept_atlas_{name}")
            return shot, f["atlas_kept"]

        def kept_bytes():
            names = os.listdir(folder)
            self.assertEqual(len(names), 1, names)
            with open(os.path.join(folder, names[0]), "rb") as f:
                return names[0], f.read()

        try:
            first, kept = run("baked")
            self.assertEqual(kept, 0)
            name, whole = kept_bytes()
            shot, kept = run("kept")
            self.assertEqual(kept, 1)
            self.assertTrue(gui.same_picture(first, shot), f"{shot} differs from {first}")

            with open(os.path.join(folder, name), "r+b") as f:
                f.seek(len(whole) // 2)
                f.write(bytes([whole[len(whole) // 2] ^ 0x10]))
            shot, kept = run("damaged")
            self.assertEqual(kept, 0)
            self.assertTrue(gui.same_picture(first, shot), f"{shot} differs from {first}")
            self.assertEqual(kept_bytes(), (name, whole))

            os.remove(os.path.join(folder, name))
            os.mkfifo(os.path.join(folder, name))
            shot, kept = run("fifo")
            self.assertEqual(kept, 0)
            self.assertTrue(gui.same_picture(first, shot), f"{shot} differs from {first}")
            self.assertEqual(kept_bytes(), (name, whole))
            _, kept = run("after_fifo")
            self.assertEqual(kept, 1)
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(cache, ignore_errors=True)
            d.close()


if __name__ == "__main__":
    unittest.main()
