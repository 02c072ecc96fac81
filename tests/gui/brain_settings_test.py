"""The Brain and Settings screens in the real window: Brain on the sample notes at two widths,
Settings under every built-in theme, and the theme editor open."""
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
SIZE = (1440, 900)
# A corner of the window outside the rounded panel, where only the background shows, and a
# spot of the page under the Identity card, where the first surface shows.
BACKGROUND_AT = (1430, 890)
SURFACE_AT = (373, 518)
NEW_THEME_AT = (775, 416)  # "New theme" under the theme cards


def builtin_colours():
    """Theme id to (background, first surface), read from the built-in theme table itself."""
    with open(os.path.join(ROOT, "src", "store", "theme_def.cpp")) as f:
        text = f.read()
    pattern = r'\{"(\w+)", "[^"]*",\s*"[^"]*",\s*"(#[0-9A-Fa-f]{6})",\s*"(#[0-9A-Fa-f]{6})"'
    return {m.group(1): (m.group(2).upper(), m.group(3).upper()) for m in re.finditer(pattern, text)}


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                         capture_output=True, text=True, check=True).stdout.strip()
    return "#" + out[:6].upper()


def sample_home(display):
    """A data folder holding the sample workspace the program writes on its first start."""
    app = gui.App(display, "--screen", "brain", home=None)
    home = gui.copy_folder(app.home)
    if app.close() != 0:
        raise AssertionError("the first start did not close cleanly")
    return home


def workspace(home):
    with open(os.path.join(home, "workspace.json")) as f:
        return json.load(f)


def with_theme(home, theme):
    path = os.path.join(home, "workspace.json")
    with open(path) as f:
        ws = json.load(f)
    ws["appearance"]["theme"] = theme
    ws["appearance"]["accent"] = theme
    with open(path, "w") as f:
        json.dump(ws, f)


class Shots(unittest.TestCase):
    def run_app(self, size, home, screen, steps):
        """Runs `steps` on a fresh window over `home`, a throwaway copy it removes afterwards."""
        self.addCleanup(shutil.rmtree, home, True)
        d = gui.Display(size[0] + 16, size[1] + 16)
        try:
            app = gui.App(d, "--screen", screen, home=home)
            try:
                d.run("xdotool", "mousemove", "0", "0")
                steps(app)
            finally:
                self.assertEqual(app.close(), 0)
        finally:
            d.close()

    def test_brain_and_settings(self):
        d = gui.Display(SIZE[0] + 16, SIZE[1] + 16)
        try:
            home = sample_home(d)
        finally:
            d.close()
        self.assertTrue(os.path.exists(os.path.join(home, "workspace.json")))
        self.run_app(SIZE, gui.copy_folder(home), "brain", lambda app: app.screenshot("brain_wide"))
        self.run_app((900, 900), gui.copy_folder(home), "brain", lambda app: app.screenshot("brain_narrow"))

        colours = builtin_colours()
        self.assertEqual(sorted(colours), ["ember", "ice", "phosphor", "ulmere"])
        for theme, (background, surface) in colours.items():
            seeded = gui.copy_folder(home)
            with_theme(seeded, theme)

            def shot(app, theme=theme, background=background, surface=surface):
                path = app.screenshot(f"settings_{theme}")
                self.assertEqual(pixel(path, *BACKGROUND_AT), background, theme)
                self.assertEqual(pixel(path, *SURFACE_AT), surface, theme)
            self.run_app(SIZE, seeded, "settings", shot)

        def editor(app):
            app.click(*NEW_THEME_AT)
            app.move_to(1430, 10)
            app.screenshot("settings_theme_editor")
            # A saved theme's delete asks: Esc and Enter keep it ("Cancel" comes first), Tab
            # marks "Confirm delete" and Enter takes it.
            app.click_text("Save theme")
            gui.wait_for(lambda: workspace(app.home)["appearance"]["customThemes"], what="the theme saved")
            for keys in (["Escape"], ["Return"]):
                app.click_text("Delete")
                app.find("Confirm delete")
                app.key(*keys)
                app.wait_gone("Confirm delete")
                self.assertTrue(workspace(app.home)["appearance"]["customThemes"])
            app.click_text("Delete")
            app.key("Tab", "Return")
            gui.wait_for(lambda: not workspace(app.home)["appearance"]["customThemes"], what="the theme deleted")
        self.run_app(SIZE, gui.copy_folder(home), "settings", editor)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
