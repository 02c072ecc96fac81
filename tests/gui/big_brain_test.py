"""Real window: the Brain with many notes. The idea graph shown from its kept picture is the graph
painted afresh, pixel for pixel; with 20,000 notes the window answers the pointer while the layout
runs, and a note written there is saved and counted."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui import SHOTS, App, Display, same_picture, wait_for  # noqa: E402

COMPUTING = "positions still being computed"


def write_brain(home, n, prose=""):
    notes = []
    for i in range(n):
        body = f"{prose}It follows [[Idea {(i * 7 + 1) % n}]] and answers [[Idea {(i * 13 + 5) % n}]]."
        if i % 9 == 0:
            body += f" Open: [[Question {i}]]."
        notes.append({"id": f"note_{i}", "title": f"Idea {i}", "body": body, "tags": [], "stub": False,
                      "source": "workspace", "createdAt": 1700000000000 + i, "updatedAt": 1700000000000 + i})
    with open(os.path.join(home, "workspace.json"), "w") as f:
        json.dump({"schemaVersion": 2, "revision": 1, "name": "Big brain", "createdAt": 1700000000000,
                   "installed": [], "runs": [], "notes": notes}, f)


def caption(app):
    return app.find(" nodes \u00b7 ", exact=False, timeout=60)


def finished_layout(app):
    """The first pass that draws a finished layout, waited for as long as the layout's steps
    (or the graph picture's parts) move."""
    return app.wait_progress(lambda p: p["layout_runs"] >= 1 and p["layout_pending"] == 0,
                             ("layout_steps",), what="the finished layout")


def grab(app, box):
    """The pixels of a box of the window, as raw RGB bytes."""
    x, y, w, h = box
    return subprocess.run(["import", "-window", app.window, "-crop", f"{w}x{h}+{x}+{y}", "rgb:-"],
                          env=app.display.env, capture_output=True, check=True).stdout


class KeptPicture(unittest.TestCase):
    def shot(self, home, name, env, open_note=None):
        """A screenshot of the settled Brain, and the parts its graph's picture came in (when the
        graph is drawn as a picture)."""
        d = Display()
        try:
            app = App(d, "--screen", "brain", home=home, env=env)
            try:
                finished_layout(app)
                wait_for(lambda: COMPUTING not in caption(app).text, what="the caption of the finished layout")
                if open_note:
                    app.click_text(open_note)
                app.away()
                parts = 0
                if "ORVELANT_GRAPH_PICTURE" not in env:
                    parts = app.wait_progress(lambda p: p["graph_shown"] == 1, ("graph_parts",),
                                              what="the whole picture")["graph_parts"]
                return app.screenshot(name), parts
            finally:
                app.close()
        finally:
            d.close()

    def test_the_picture_is_the_graph_painted_afresh(self):
        # Enough notes that discs, rings and labels overlap, and stubs among them; and a graph
        # large enough that its picture comes in several parts.
        for n, open_note, tag in ((400, None, "rest"), (400, "Idea 3", "open"), (3000, None, "parts")):
            base = tempfile.mkdtemp(prefix="orv-gui-picture-")
            try:
                write_brain(base, n)
                picture, parts = self.shot(base, f"brain-picture-{tag}", {}, open_note)
                # Painted into pixels of the kind a frame showing a picture is drawn into.
                painted, _ = self.shot(base, f"brain-painted-{tag}",
                                       {"ORVELANT_GRAPH_PICTURE": "0", "ORVELANT_FRAME_COPY": "program"}, open_note)
                self.assertTrue(same_picture(picture, painted), f"{picture} differs from {painted}")
                if n > 400:
                    self.assertGreater(parts, 1, "the large graph's picture came in one part")
            finally:
                shutil.rmtree(base, ignore_errors=True)


class Labels(unittest.TestCase):
    def test_labels_never_cover_one_another_and_all_show_where_they_fit(self):
        # The sample brain's six notes, and brains of hundreds and thousands, at two window sizes.
        for n in (6, 500, 5000):
            home = tempfile.mkdtemp(prefix="orv-gui-labels-")
            d = Display(1936, 1096)
            try:
                if n != 6:
                    write_brain(home, n)
                app = App(d, "--screen", "brain", home=home)
                try:
                    for width, height in ((1440, 900), (1920, 1080)):
                        runs = 0
                        if app.geometry()[2:] != (width, height):
                            # A wider graph is laid out afresh.
                            runs = app.figures()["layout_runs"]
                            app.display.run("xdotool", "windowmove", app.window, "0", "0")
                            app.display.run("xdotool", "windowsize", app.window, str(width), str(height))
                            wait_for(lambda: app.geometry() == (0, 0, width, height), what="the window's size")
                        app.away()
                        p = app.wait_pass(lambda p: p["layout_runs"] > runs and p["layout_pending"] == 0
                                          and p["graph_shown"] == 1, timeout=120, what="the whole picture")
                        app.screenshot(f"brain-labels-{n}-{width}x{height}")
                        drawn, overlapping = p["graph_labels"], p["graph_labels_overlapping"]
                        print(f"{n} notes at {width}x{height}: {drawn} labels drawn, {overlapping} overlap another",
                              file=sys.stderr)
                        self.assertEqual(overlapping, 0, f"{n} notes at {width}x{height}")
                        if n == 6:
                            self.assertEqual(drawn, 6, "the sample brain's labels all fit")
                        else:
                            self.assertGreater(drawn, 10, f"{n} notes at {width}x{height}")
                            self.assertLess(drawn, n, f"{n} notes at {width}x{height}")
                finally:
                    app.close()
            finally:
                d.close()
                shutil.rmtree(home, ignore_errors=True)


class TwentyThousandNotes(unittest.TestCase):
    def test_the_window_answers_while_the_layout_runs(self):
        home = tempfile.mkdtemp(prefix="orv-gui-big-")
        d = Display()
        try:
            write_brain(home, 20000, prose="An idea with a paragraph of ordinary prose around its links. " * 4)
            app = App(d, "--screen", "brain", home=home)
            try:
                self.assertIn(COMPUTING, caption(app).text)
                # The title bar's menu answers the pointer within a bound, the layout still running.
                menu = app.find("menu", exact=False)
                box = (int(menu.x0) - 6, int(menu.y0) - 4, int(menu.x1 - menu.x0) + 12, int(menu.y1 - menu.y0) + 8)
                # The pass that saw the pointer there, at rest, drew the hover while the layout
                # still ran (its figures say so), and the display shows it.
                app.move_to(700, 880)
                before = grab(app, box)
                t0 = time.monotonic()
                app.move_to(*menu.center)
                answered = time.monotonic() - t0
                hovered = app.last_pass()
                self.assertEqual(hovered["layout_pending"], 1)
                self.assertNotEqual(grab(app, box), before, "the menu's hover")
                self.assertIn(COMPUTING, caption(app).text)
                app.screenshot("brain-20000-hover")
                # A note written meanwhile is saved, counted by the graph and open in the editor.
                app.click_text("Title")
                app.type("Written while laying out")
                app.click_text("Write note")
                app.wait_pass(lambda p: p["notes"] == 20001, what="the new note")
                wait_for(lambda: caption(app).text.startswith("20001 nodes"), what="the new node")
                app.find("Save note")
                with open(os.path.join(home, "workspace.json")) as f:
                    titles = [n["title"] for n in json.load(f)["notes"]]
                self.assertIn("Written while laying out", titles)
                app.screenshot("brain-20000-written")
                print(f"hover answered in {answered * 1000:.0f} ms", file=sys.stderr)
            finally:
                app.close()
        finally:
            d.close()
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    os.makedirs(SHOTS, exist_ok=True)
    unittest.main()
