"""The catalogue screens (Overview, Skill Hub, a preset's page, Runs, Collections) in the real
window, wide and narrow, over a data folder with some installs, runs and a pack of its own."""
import json
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

# The window is 16 pixels narrower and shorter than the screen it opens on.
SIZES = {"1440": (1440 + 16, 900 + 16), "1024": (1024 + 16, 768 + 16)}
ACTIVE_ONLY = {"1440": (1209, 173), "1024": (793, 173)}  # the hub's "active only" pill


def seeded_home():
    now = int(time.time() * 1000)
    minute = 60_000
    runs = []
    for i, (cell, name, status, ms) in enumerate([
            ("deep-research", "Deep Research", "success", 41_200),
            ("chain-of-draft", "Chain of Draft", "success", 8_300),
            ("screenshot-reader", "Screenshot Reader", "failed", 2_100),
            ("signal-or-noise", "Signal or Noise", "success", 15_750),
            ("deep-research", "Deep Research", "success", 37_900)]):
        runs.append({"id": f"run-{i}", "skillId": cell, "skillName": name, "prompt": "Summarise the findings",
                     "status": status, "durationMs": ms, "tokens": 1200 + 310 * i, "completion": 90 - 7 * i,
                     "createdAt": now - (i * 47 + 5) * minute, "source": "workbench"})
    workspace = {
        "schemaVersion": 2, "revision": 3, "name": "Field notes", "createdAt": now - 9 * 24 * 60 * minute,
        "installed": [{"skillId": c, "installedAt": now - 3 * 24 * 60 * minute}
                      for c in ("deep-research", "chain-of-draft", "screenshot-reader", "signal-or-noise")],
        "mutedPresets": ["injection-scout"],
        "runs": runs, "notes": [],
        "customPacks": [{"id": "pack-mine", "name": "Morning review", "description": "What I open first.",
                         "skillIds": ["deep-research", "chain-of-draft"], "hue": 200, "updatedAt": now - minute,
                         "custom": True}],
        "mcpCalls": 12, "mcpCallTimes": [now - k * 37 * minute for k in range(12)],
    }
    home = tempfile.mkdtemp(prefix="orv-gui-")
    with open(os.path.join(home, "workspace.json"), "w") as f:
        json.dump(workspace, f)
    return home


class Shots(unittest.TestCase):
    def setUp(self):
        self.home = seeded_home()

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def on_screen(self, width, screen, steps):
        d = gui.Display(*SIZES[width])
        try:
            # The pointer starts mid-screen, and a row it hovers stays the highlighted one.
            d.run("xdotool", "mousemove", "0", "0")
            app = gui.App(d, "--screen", screen, home=self.home)
            try:
                _, _, w, _ = app.geometry()
                self.assertEqual(w, int(width))
                steps(app)
            finally:
                self.assertEqual(app.close(), 0)
        finally:
            d.close()

    def shot(self, app, name):
        path = app.screenshot(name)
        self.assertFalse(gui.uniform(path), name)
        return path

    def test_screens_at_both_widths(self):
        for width in SIZES:
            for screen in ("overview", "hub", "runs", "collections"):
                self.on_screen(width, screen, lambda app, s=screen: self.shot(app, f"catalogue_{s}_{width}"))

            def preset(app, width=width):
                # Active cells are the presets and the installs; the first of them by name is a
                # preset, and Enter opens the highlighted row.
                app.click(*ACTIVE_ONLY[width])
                app.display.run("xdotool", "mousemove", "0", "0")
                listed = self.shot(app, f"catalogue_hub_active_{width}")
                app.key("Return")
                page = self.shot(app, f"catalogue_preset_{width}")
                self.assertFalse(gui.same_picture(listed, page), "Enter opened the highlighted row")
            self.on_screen(width, "hub", preset)
        with open(os.path.join(self.home, "workspace.json")) as f:
            self.assertEqual(len(json.load(f)["installed"]), 4)  # looking changes nothing


if __name__ == "__main__":
    unittest.main()
