"""What the user writes in any script reaches the stored files byte for byte, pasted or typed
through the window system, and a note's title in CJK and emoji is drawn with real glyphs."""
import json
import os
import subprocess
import sys
import tempfile
import shutil
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

SIZE = (1440, 900)
# Latin with a combining mark, CJK, an emoji, a joined sequence and Hebrew.
TEXT = "Cafe\u0301 \u65e5\u672c\u8a9e \U0001F680 \U0001F469\u200d\U0001F4BB \u05e9\u05dc\u05d5\u05dd"
PADDED = "  " + TEXT + "  "
# Window points at 1440 x 900.
PROMPT, DRY_PASS = (145, 321), (98, 386)
TITLE, BODY, TAGS, WRITE_NOTE = (800, 421), (800, 470), (800, 545), (770, 587)
WORKSPACE_NAME = (200, 234)
FIRST_NOTE_TITLE = (730, 203, 200, 22)  # x, y, w, h of the first row's title in the notes list


def paste(app, text):
    """Puts `text` on the clipboard (xclip stays behind as its owner) and pastes it."""
    p = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=app.display.env)
    p.communicate(text.encode(), timeout=10)
    app.key("ctrl+v")


def workspace(home):
    with open(os.path.join(home, "workspace.json"), encoding="utf-8") as f:
        return json.load(f)


def crop(path, box, out):
    x, y, w, h = box
    subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", out], check=True)
    return out


class MultiScript(unittest.TestCase):
    def test_fields_keep_every_character(self):
        home = tempfile.mkdtemp(prefix="orv-gui-")
        self.addCleanup(shutil.rmtree, home, True)

        def workbench(app):
            app.click(*PROMPT)
            paste(app, PADDED)
            # Typed through the window system: xdotool remaps a spare key for each character the
            # keyboard lacks, and the first remapped key can reach the window before the new
            # mapping does, so a letter goes first and only the emoji after it is checked.
            app.type(" \u03a9\U0001F600")
            app.click(*DRY_PASS)
            app.screenshot("multiscript_workbench")
        gui.run_window(SIZE, ["--screen", "workbench"], workbench, home=home)
        prompts = [r["prompt"] for r in workspace(home)["runs"]]
        mine = [p for p in prompts if p.startswith(TEXT + "   ")]
        self.assertEqual(len(mine), 1, prompts)
        self.assertTrue(mine[0].endswith("\U0001F600"), mine[0])

        def brain(app):
            app.click(*TITLE)
            paste(app, PADDED)
            app.click(*BODY)
            paste(app, PADDED)
            app.click(*TAGS)
            paste(app, TEXT + ", \u03a9")
            app.click(*WRITE_NOTE)
            app.move_to(1430, 10)
            app.screenshot("multiscript_brain")
        gui.run_window(SIZE, ["--screen", "brain"], brain, home=home)
        notes = [n for n in workspace(home)["notes"] if n["title"] == TEXT]
        self.assertEqual(len(notes), 1, [n["title"] for n in workspace(home)["notes"]])
        self.assertEqual(notes[0]["body"], PADDED)
        self.assertEqual(notes[0]["tags"], [TEXT, "\u03a9"])

        def settings(app):
            app.click(*WORKSPACE_NAME)
            app.key("ctrl+a")
            paste(app, TEXT)
            app.click(700, 140)  # off the field
            app.screenshot("multiscript_settings")
        gui.run_window(SIZE, ["--screen", "settings"], settings, home=home)
        self.assertEqual(workspace(home)["name"], TEXT)

    def test_a_cjk_and_emoji_title_is_drawn_with_real_glyphs(self):
        d = gui.Display(SIZE[0] + 16, SIZE[1] + 16)
        try:
            first = gui.App(d, "--screen", "brain")
            seeded = gui.copy_folder(first.home)
            self.assertEqual(first.close(), 0)
        finally:
            d.close()
        self.addCleanup(shutil.rmtree, seeded, True)

        def home_titled(title):
            home = gui.copy_folder(seeded)
            self.addCleanup(shutil.rmtree, home, True)
            ws = workspace(home)
            note = next(n for n in ws["notes"] if n["title"] == "Orvelant")
            note["title"] = title
            with open(os.path.join(home, "workspace.json"), "w", encoding="utf-8") as f:
                json.dump(ws, f, ensure_ascii=False)
            return home

        shots = {}
        for name, title in (("real", "\u65e5\u672c\u8a9e\u306e\u899a\u66f8 \U0001F680"),
                            ("boxes", "\u25a1\u25a1\u25a1\u25a1\u25a1 \u25a1")):
            def shot(app, name=name):
                app.move_to(1430, 10)
                shots[name] = app.screenshot(f"multiscript_title_{name}")
            gui.run_window(SIZE, ["--screen", "brain"], shot, home=home_titled(title))
        work = tempfile.mkdtemp(prefix="orv-crop-")
        self.addCleanup(shutil.rmtree, work, True)
        real = crop(shots["real"], FIRST_NOTE_TITLE, os.path.join(work, "real.png"))
        boxes = crop(shots["boxes"], FIRST_NOTE_TITLE, os.path.join(work, "boxes.png"))
        self.assertFalse(gui.uniform(real), "the title row shows nothing")
        self.assertFalse(gui.same_picture(real, boxes), "the CJK title is drawn as boxes")


if __name__ == "__main__":
    unittest.main()
