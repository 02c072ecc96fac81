"""What the user writes in any script reaches the stored files byte for byte, pasted or typed
through the window system, and a note's title in CJK and emoji is drawn with real glyphs."""
import ctypes
import ctypes.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

SIZE = (1440, 900)
# Latin with a combining mark, CJK, an emoji, a joined sequence and Hebrew.
TEXT = "Cafe\u0301 \u65e5\u672c\u8a9e \U0001F680 \U0001F469\u200d\U0001F4BB \u05e9\u05dc\u05d5\u05dd"
PADDED = "  " + TEXT + "  "
TYPED = " \u03a9\U0001F600"
# Window points at 1440 x 900.
PROMPT, DRY_PASS = (145, 321), (98, 386)
TITLE, BODY, TAGS, WRITE_NOTE = (800, 421), (800, 470), (800, 545), (770, 587)
WORKSPACE_NAME = (200, 234)
CONTRACT_FRONTEND, SAVE_CONTRACT = (200, 440), (80, 920)  # in a window 1000 high
NEW_PIPELINE, PIPELINE_NAME, SAVE_PIPELINE = (78, 173), (150, 413), (1337, 415)
SYNC_WORKSPACE = (102, 445)
FIRST_NOTE_TITLE = (730, 203, 200, 22)  # x, y, w, h of the first row's title in the notes list


def paste(app, text):
    """Puts `text` on the clipboard (xclip stays behind as its owner) and pastes it."""
    p = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=app.display.env)
    p.communicate(text.encode(), timeout=10)
    # xclip takes the selection from a child it forks: paste only once the clipboard holds the text.
    gui.wait_for(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=app.display.env,
                                        capture_output=True).stdout == text.encode(), what="the clipboard")
    app.key("ctrl+v")


def map_keys(display, text):
    """Gives every character of `text` a key of its own on the display's keyboard, as a user's
    layout would. Without it xdotool remaps a spare key for each such character as it types,
    and a key that reaches the window after the mapping moved on is lost."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.name.encode())
    assert dpy, "no display"
    lo, hi = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(dpy, ctypes.byref(lo), ctypes.byref(hi))
    per = ctypes.c_int()
    count = hi.value - lo.value + 1
    table = x11.XGetKeyboardMapping(dpy, lo.value, count, ctypes.byref(per))
    free = [lo.value + i for i in range(count) if all(table[i * per.value + j] == 0 for j in range(per.value))]
    wanted = sorted({c for c in text if ord(c) > 0x7E})
    assert len(free) >= len(wanted), "not enough spare keys"
    for keycode, ch in zip(free, wanted):
        keysym = (ctypes.c_ulong * 1)(ord(ch) if ord(ch) <= 0xFF else 0x01000000 | ord(ch))
        x11.XChangeKeyboardMapping(dpy, keycode, 1, keysym, 1)
    x11.XSync(dpy, 0)
    x11.XCloseDisplay(dpy)
    time.sleep(0.3)


def stretch(app, height):
    """Makes the window taller than the program's own first size, so a whole screen shows."""
    app.display.run("xdotool", "windowmove", app.window, "0", "0")
    app.display.run("xdotool", "windowsize", app.window, str(SIZE[0]), str(height))
    gui.wait_for(lambda: app.geometry()[3] == height, what="the taller window")
    app.settle()


def control(home):
    with open(os.path.join(home, "control.json"), encoding="utf-8") as f:
        return json.load(f)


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
            # Typed through the window system: a letter outside the first bake and an emoji.
            map_keys(app.display, TYPED)
            app.type(TYPED)
            app.click(*DRY_PASS)
            app.screenshot("multiscript_workbench")
        gui.run_window(SIZE, ["--screen", "workbench"], workbench, home=home)
        prompts = [r["prompt"] for r in workspace(home)["runs"]]
        self.assertIn(TEXT + "  " + TYPED, prompts)

        def brain(app):
            app.click(*TITLE)
            paste(app, PADDED)
            app.click(*BODY)
            map_keys(app.display, PADDED)
            app.type(PADDED)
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

    def test_collections_pack_name(self):
        home = tempfile.mkdtemp(prefix="orv-gui-")
        self.addCleanup(shutil.rmtree, home, True)

        def collections(app):
            stretch(app, 2600)
            # The pack form is found by its labels: the catalogue above it may change its height.
            create = app.find("Create pack")
            chips = [t for t in app.texts() if t.y0 > create.y1 + 10 and t.y1 < 2560]
            app.click(*min(chips, key=lambda t: (t.y0, t.x0)).center)
            app.click(*app.find("Pack name").center)
            paste(app, PADDED)
            app.click(*create.center)
        gui.run_window((SIZE[0], 2600), ["--screen", "collections"], collections, home=home)
        self.assertEqual([p["name"] for p in workspace(home)["customPacks"]], [TEXT])

    def test_hosted_fields_reach_the_workspace_and_the_files(self):
        work = tempfile.mkdtemp(prefix="orv-gui-hosted-")
        self.addCleanup(shutil.rmtree, work, True)
        hosted = gui.HostedStandin(work)
        self.addCleanup(hosted.close)
        home = os.path.join(work, "home")
        os.makedirs(home)
        gui.linked_home(hosted.base, home)

        def received(method, target):
            return [e["body"] for e in hosted.requests() if e["method"] == method and e["target"] == target]

        gui.run_window(SIZE, ["--screen", "workspace"], lambda app: app.click(*SYNC_WORKSPACE), home=home)
        self.assertEqual(control(home)["account"]["projectId"], "p1")

        def contract(app):
            stretch(app, 1000)
            app.click(*CONTRACT_FRONTEND)
            app.key("ctrl+a")
            paste(app, PADDED)
            app.click(*SAVE_CONTRACT)
            app.screenshot("multiscript_contract")
        gui.run_window((SIZE[0], 1000), ["--screen", "contract"], contract, home=home)
        sent = received("PUT", "/api/projects/p1/contract")
        self.assertEqual(len(sent), 1)
        self.assertEqual(sent[0]["contract"]["frontend"], PADDED)
        self.assertEqual(control(home)["contract"]["frontend"], PADDED)

        def pipelines(app):
            app.click(*NEW_PIPELINE)
            app.click(*PIPELINE_NAME)
            app.key("ctrl+a")
            paste(app, PADDED)
            app.click(*SAVE_PIPELINE)
            app.screenshot("multiscript_pipelines")
        gui.run_window(SIZE, ["--screen", "pipelines"], pipelines, home=home)
        sent = received("POST", "/api/projects/p1/pipelines")
        self.assertEqual([b["name"] for b in sent], [TEXT])
        self.assertIn(TEXT, [p["name"] for p in control(home)["pipelines"]])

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
