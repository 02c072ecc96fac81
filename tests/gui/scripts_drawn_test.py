"""Every script a user writes is drawn with glyphs of its own, and emoji in colour: notes, pack
names and the workspace name in the status line (monospaced), each row compared pixel for pixel
with the same row written as boxes."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

SIZE = (1440, 900)
NOTE_ROWS = 5  # the note list's rows wholly in view at this size
BOX = "\u25a1"
# Four letters of each script (no marks that join the letter before them).
SCRIPTS = {
    "latin": "\u0141\u011f\u0150\u0175",
    "greek": "\u03a9\u03b1\u03b2\u03b3",
    "cyrillic": "\u0416\u0434\u0444\u044f",
    "hebrew": "\u05e9\u05dc\u05d5\u05dd",
    "arabic": "\u0628\u062a\u062b\u062c",
    "devanagari": "\u0915\u0916\u0917\u0918",
    "bengali": "\u0995\u0996\u0997\u0998",
    "thai": "\u0e01\u0e02\u0e04\u0e07",
    "hangul": "\ud55c\uad6d\uc5b4\uae00",
    "cjk": "\u65e5\u672c\u8a9e\u5b57",
}
# An emoji of each Unicode version that has emoji shown as pictures, 1.1 to 15.0.
EMOJI = {
    "1.1": "\u231a", "4.0": "\u2615", "5.1": "\u2b50", "5.2": "\u26f5", "6.0": "\U0001F680",
    "6.1": "\U0001F600", "7.0": "\U0001F6EB", "8.0": "\U0001F914", "9.0": "\U0001F951",
    "10.0": "\U0001F9E0", "11.0": "\U0001F9EA", "12.0": "\U0001F9A9", "13.0": "\U0001FAC0",
    "14.0": "\U0001FAE0", "15.0": "\U0001FAE8",
}


def boxes(text):
    return BOX * len(text)


def read_workspace(home):
    with open(os.path.join(home, "workspace.json"), encoding="utf-8") as f:
        return json.load(f)


def write_workspace(home, ws):
    with open(os.path.join(home, "workspace.json"), "w", encoding="utf-8") as f:
        json.dump(ws, f, ensure_ascii=False)


def crop(path, box, out):
    x, y, w, h = box
    subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", out], check=True)
    return out


def coloured_pixels(path):
    """Pixels whose red, green and blue all differ, well apart (text and boxes are grey)."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    n = 0
    for i in range(0, len(raw) - 2, 3):
        r, g, b = raw[i], raw[i + 1], raw[i + 2]
        if max(r, g, b) - min(r, g, b) >= 30 and r != g and g != b and r != b:
            n += 1
    return n


class ScriptsDrawn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A data folder the program seeded itself, which every window below starts from a copy of.
        d = gui.Display(SIZE[0] + 16, SIZE[1] + 16)
        try:
            first = gui.App(d, "--screen", "brain")
            cls.seeded = gui.copy_folder(first.home)
            assert first.close() == 0
        finally:
            d.close()
        cls.work = tempfile.mkdtemp(prefix="orv-scripts-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.seeded, True)
        shutil.rmtree(cls.work, True)

    def home_with(self, change):
        home = gui.copy_folder(self.seeded)
        self.addCleanup(shutil.rmtree, home, True)
        ws = read_workspace(home)
        change(ws)
        write_workspace(home, ws)
        return home

    def shoot(self, screen, change, texts, name, size=SIZE, where=lambda t: True):
        """Starts a window on `screen` over a data folder that `change` made, and returns its
        screenshot with the place (x, y, w, h) of each of `texts` (whole texts or parts of one)
        among the drawn texts that `where` accepts."""
        found = {}

        def steps(app):
            if size[1] > SIZE[1]:
                # Taller than the program's own first size, so a whole screen shows at once.
                app.display.run("xdotool", "windowmove", app.window, "0", "0")
                app.display.run("xdotool", "windowsize", app.window, str(size[0]), str(size[1]))
                gui.wait_for(lambda: app.geometry()[3] == size[1], what="the taller window")
                app.settle()
            app.move_to(size[0] - 10, 10)
            shot = app.screenshot(name)
            drawn = [t for t in app.texts() if t.in_view(*size) and where(t)]
            for text in texts:
                hit = next((t for t in drawn if text in t.text), None)
                self.assertIsNotNone(hit, f"{text!r} is not drawn in view on {screen}")
                found[text] = (int(hit.x0), int(hit.y0), int(hit.x1 - hit.x0) + 1, int(hit.y1 - hit.y0) + 1)
            found[None] = shot
        gui.run_window(size, ["--screen", screen], steps, home=self.home_with(change))
        return found.pop(None), found

    def compare_rows(self, real, box, pairs, what):
        """Each real text's row is unlike its boxed twin; returns the crops of the real rows."""
        (real_shot, real_at), (box_shot, box_at) = real, box
        crops = {}
        for label, (text, boxed) in pairs.items():
            rx, ry, rw, rh = real_at[text]
            bx, by, bw, bh = box_at[boxed]
            w, h = max(rw, bw) + 2, max(rh, bh) + 2
            a = crop(real_shot, (rx - 1, ry - 1, w, h), os.path.join(self.work, f"{what}-{label}-real.png"))
            b = crop(box_shot, (bx - 1, by - 1, w, h), os.path.join(self.work, f"{what}-{label}-boxes.png"))
            self.assertFalse(gui.uniform(a), f"{what}: the {label} row shows nothing")
            self.assertFalse(gui.same_picture(a, b), f"{what}: {label} is drawn as boxes")
            crops[label] = (a, b)
        return crops

    def notes_of(self, titles):
        def change(ws):
            base = ws["notes"][0]
            ws["notes"] = [dict(base, id=f"note_script_{i}", title=t, body=t, tags=[]) for i, t in enumerate(titles)]
        return change

    def note_rows(self, samples, name):
        """Each sample as a note title in the Brain's note list (as many at a time as the list
        shows), against a list of the same titles written as boxes."""
        in_list = lambda t: t.x0 > SIZE[0] / 2  # the idea graph draws the titles too, on the left
        boxed = [boxes(t) for t in samples.values()]
        box = self.shoot("brain", self.notes_of(boxed[:NOTE_ROWS]), sorted(set(boxed)), f"{name}_boxes",
                         where=in_list)
        crops = {}
        items = list(samples.items())
        for i in range(0, len(items), NOTE_ROWS):
            part = dict(items[i:i + NOTE_ROWS])
            titles = list(part.values())
            real = self.shoot("brain", self.notes_of(titles), titles, f"{name}_{i // NOTE_ROWS + 1}", where=in_list)
            crops.update(self.compare_rows(real, box, {k: (v, boxes(v)) for k, v in part.items()}, name))
        return crops

    def test_notes_in_every_script(self):
        self.note_rows(SCRIPTS, "scripts_notes")

    def test_emoji_of_every_version_in_colour(self):
        crops = self.note_rows(EMOJI, "scripts_emoji")
        for version, (drawn, boxed) in crops.items():
            self.assertGreater(coloured_pixels(drawn), 3, f"the emoji of Unicode {version} has no colour")
            self.assertEqual(coloured_pixels(boxed), 0, "the box row is expected in the text's own colour")

    def test_pack_names_in_every_script(self):
        names = list(SCRIPTS.values()) + ["".join(list(EMOJI.values())[-4:])]

        def packs_of(texts):
            def change(ws):
                ws["customPacks"] = [{"id": f"pack_script_{i}", "name": t, "description": "", "skillIds": [],
                                      "hue": 0, "updatedAt": 1700000000000 + i, "custom": True}
                                     for i, t in enumerate(texts)]
            return change
        tall = (SIZE[0], 3600)  # the custom packs follow the catalogue's
        real = self.shoot("collections", packs_of(names), names, "scripts_packs_real", size=tall)
        box = self.shoot("collections", packs_of([boxes(n) for n in names]), [boxes(names[0])],
                         "scripts_packs_boxes", size=tall)
        pairs = {f"pack {i}": (n, boxes(n)) for i, n in enumerate(names)}
        self.compare_rows(real, box, pairs, "pack")

    def test_workspace_name_in_the_monospaced_status_line(self):
        def named(name):
            return lambda ws: ws.__setitem__("name", name)
        box_name = boxes(SCRIPTS["latin"])
        box = self.shoot("overview", named(box_name), [box_name + "  \u00b7"], "scripts_status_boxes")
        samples = dict(SCRIPTS, emoji="".join(list(EMOJI.values())[-4:]))
        for script, text in samples.items():
            with self.subTest(script=script):
                real = self.shoot("overview", named(text), [text + "  \u00b7"], f"scripts_status_{script}")
                self.compare_rows(real, box, {script: (text + "  \u00b7", box_name + "  \u00b7")}, "status line")


if __name__ == "__main__":
    unittest.main()
