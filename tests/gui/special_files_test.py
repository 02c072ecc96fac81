"""A FIFO where a data file should be, in the real window: the window starts, keeps drawing, takes a
note and closes by its close control, whichever data file the FIFO stands in for. Nothing in the
window may wait on the FIFO for a writer that never comes."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

SIZE = (1440, 900)
CLOSE_AT = (1440 - 12 - 22, 8 + 17)  # the close control at the title row's right end

# The FIFO's name, and whether a note written meanwhile must reach workspace.json.
CASES = [
    ("control.json", True),
    ("credentials.json", True),
    ("workspace.json", True),
    ("workspace.json.lock", False),
]


def titles(home):
    with open(os.path.join(home, "workspace.json"), encoding="utf-8") as f:
        return [n["title"] for n in json.load(f)["notes"]]


class SpecialFiles(unittest.TestCase):
    def test_a_fifo_at_each_data_files_name_never_holds_the_window(self):
        display = gui.Display(SIZE[0] + 16, SIZE[1] + 16)
        self.addCleanup(display.close)
        for name, lands in CASES:
            with self.subTest(fifo=name):
                home = tempfile.mkdtemp(prefix="orv-gui-fifo-")
                os.mkfifo(os.path.join(home, name))
                app = gui.App(display, "--screen", "brain", home=home)
                try:
                    # It draws, and goes on drawing while the user works.
                    app.find("Write note", timeout=30)
                    title = f"Beside a FIFO at {name}"
                    app.click_text("Title")
                    app.type(title)
                    app.click_text("Write note")
                    app.find(title, timeout=30)
                    if lands:
                        gui.wait_for(lambda: title in titles(home) or None, what=f"the note in workspace.json")
                    # The close control ends it: at once, or after the question a failed save asks.
                    app.click(*CLOSE_AT)
                    if not lands:
                        app.click_text("Close anyway")
                    self.assertEqual(app.proc.wait(timeout=60), 0)
                finally:
                    app.close()


if __name__ == "__main__":
    unittest.main()
