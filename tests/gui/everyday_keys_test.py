"""The window as it is used every day, in the real window: each screen opens at its own top
whichever way it is reached, PageUp, PageDown, Home and End scroll a screen, Tab and Shift+Tab
walk a screen's fields and a prompt's choices, Enter and Esc answer prompts, Esc leaves a cell's
page; and the small things a lived-in folder shows (a pack's "+N" count, a muted preset's word,
the installed cells' rows, the sync notice, a pipeline's name, a pasted lone CR)."""
import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402
from multiscript_input_test import paste  # noqa: E402
from unsaved_note_test import spaced  # noqa: E402

RESET = "Reset to the sample workspace"
CLEAR = "Clear run history"
PRESET = "mission-complete"  # a preset the sample workspace installs


def read_json(home, name):
    with open(os.path.join(home, name), encoding="utf-8") as f:
        return json.load(f)


def crop(path, box):
    """The pixels of `box` (x0, y0, x1, y1) of a screenshot, as rows of RGB triples."""
    x0, y0, x1, y1 = (int(round(v)) for v in box)
    out = subprocess.run(["convert", path, "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    w = x1 - x0
    px = [tuple(out[i:i + 3]) for i in range(0, len(out), 3)]
    return [px[r * w:(r + 1) * w] for r in range(len(px) // w)]


def installed_rows_centred(test, app):
    """On Settings: each installed cell's name shares the middle of its "Remove" button."""
    app.reveal("Remove")
    _, _, w, h = app.geometry()
    removes = [t for t in app.texts() if t.text == "Remove" and t.in_view(w, h)]
    test.assertTrue(removes)
    for r in removes:
        names = [t for t in app.texts() if t.x1 < r.x0 and t.y0 < r.y1 and t.y1 > r.y0 and t.x0 > 30]
        test.assertTrue(names, r)
        test.assertLessEqual(abs((names[0].y0 + names[0].y1) / 2 - (r.y0 + r.y1) / 2), 1.0, (names[0], r))


class ScreensAndPrompts(unittest.TestCase):
    """One window at 1024 x 768 on the sample workspace."""

    def at_top(self, app, eyebrow):
        """The screen's header shows: the screen is at its top."""
        app.find(spaced(eyebrow), timeout=10)

    def scrolled(self, app, eyebrow):
        app.let_pass(2)
        self.assertFalse(app.shows(spaced(eyebrow)), f"{eyebrow}: still at its top")

    def test_each_screen_opens_at_its_top_and_the_keys_scroll_and_answer(self):
        def steps(app):
            home = app.home
            _, _, w, _ = app.geometry()
            app.away()
            self.at_top(app, "workstation")

            # Settings: PageDown reaches the reset card; Home and End go to the ends.
            app.key("g", "m")
            self.at_top(app, "workspace")
            for _ in range(30):
                if app.shows(RESET):
                    break
                app.key("Next")
            app.find(RESET)
            self.scrolled(app, "workspace")
            app.screenshot("keys_settings_reset_1024")
            app.key("Home")
            self.at_top(app, "workspace")
            app.key("End")
            app.find(RESET)

            # The two-step removals: Enter takes "Cancel" until Tab marks the confirm button;
            # Esc cancels.
            before = read_json(home, "workspace.json")
            self.assertTrue(before["runs"])
            app.click_text(RESET)
            app.find("Confirm reset")
            app.screenshot("keys_settings_confirm_1024")
            app.key("Return")
            app.wait_gone("Confirm reset")
            app.click_text(CLEAR)
            app.find("Confirm clear")
            app.key("Escape")
            app.wait_gone("Confirm clear")
            time.sleep(0.5)
            self.assertEqual(read_json(home, "workspace.json")["runs"], before["runs"])
            app.click_text(CLEAR)
            app.key("Tab")
            app.key("Return")
            gui.wait_for(lambda: read_json(home, "workspace.json")["runs"] == [], what="the runs cleared")
            self.assertEqual(read_json(home, "workspace.json")["notes"], before["notes"], "no reset")

            # The installed cells' names share the middle of their "Remove" buttons.
            app.key("Home")
            installed_rows_centred(self, app)
            app.screenshot("keys_settings_installed_1024")
            app.key("End")

            # Every way of changing screen opens the next one at its own top: g and a letter,
            app.key("g", "c")
            self.at_top(app, "packs")
            app.key("End")
            self.scrolled(app, "packs")
            # the palette,
            app.key("ctrl+k")
            app.find("Integrations")
            app.type("conn")
            app.click_text("Connect")
            self.at_top(app, "transport")
            app.key("End")
            self.scrolled(app, "transport")
            # the jump menu,
            app.move_to(w // 2, 36)
            app.find("Runs")
            app.click_text("Runs")
            self.at_top(app, "history")
            app.away()
            # and the history keys, to a screen never scrolled; a screen scrolled before keeps
            # its own offset.
            app.key("bracketleft")
            self.scrolled(app, "transport")
            app.key("bracketleft", "bracketleft", "bracketleft")
            self.at_top(app, "workstation")
            app.key("bracketright")
            self.scrolled(app, "workspace")
            app.find(RESET)

            # A cell's page, opened from a preset's row on Settings, opens at its top; Esc goes
            # back to the list, and the next cell's page opens at its top too.
            app.key("Home")
            app.reveal("Mission Complete")
            _, _, w, h = app.geometry()
            for t in [t for t in app.texts() if t.text == "Mission Complete" and t.in_view(w, h)]:
                app.click(*t.center)
                if app.shows("Mute preset"):
                    break
            app.find("back")
            app.key("End")
            app.find(spaced("doctrine"))
            app.let_pass(2)
            self.assertFalse(app.shows("back"), "the long page scrolled")
            app.key("Escape")
            self.at_top(app, "catalogue")
            app.key("Return")
            app.find("back")
            app.screenshot("keys_cell_page_1024")

            # The pages of cells share one offset, which goes back to the top for another cell:
            # a long page turned down with the wheel, then another long page from the search.
            def open_from_search(name):
                app.key("Escape")
                self.at_top(app, "catalogue")
                app.key("slash")
                app.key("ctrl+a")
                app.type(name)
                # The row, below the search field that holds the same words.
                field = app.find(name)
                _, _, w, h = app.geometry()
                row = gui.wait_for(lambda: next((t for t in app.texts() if t.text == name and t.y0 > field.y1
                                                 and t.in_view(w, h)), None), what=f"the row of {name}")
                app.click(*row.center)
                app.find("back", in_view=False)
                app.let_pass(2)
                return app.find(name, in_view=False), app.find("back", in_view=False)

            first, back = open_from_search("Completion Gate")
            self.assertTrue(app.shows("back") and app.shows("Completion Gate"), "a cell's page at its top")
            app.wheel(w // 2, 500, 10)
            app.let_pass(2)
            self.assertFalse(app.shows("back") or app.shows("Completion Gate"), "the long page turned down")
            second, second_back = open_from_search("Blocked-Path Finder")
            self.assertEqual((second.y0, second_back.y0), (first.y0, back.y0), "the next cell opens at its top")
            app.find(spaced("doctrine"), in_view=False)
            app.screenshot("keys_next_cell_page_top_1024")

        gui.run_window((1024, 768), ["--screen", "overview"], steps)


class FieldsAndSmallThings(gui.HostedSuite):
    """One window at 1440 x 900, linked by the keyboard to the hosted stand-in."""

    def test_tab_walks_the_fields_and_what_lands_on_disk(self):
        def steps(app):
            home = app.home
            # The Brain: Tab from the title to the body to the tags, Shift+Tab back; a lone CR
            # pasted into the body is a line break.
            app.click_text("Title")
            app.type("Alpha")
            app.key("Tab")
            paste(app, "a\rb")
            app.key("Tab")
            app.type("one, two")
            app.key("shift+Tab", "shift+Tab")
            app.type("Gamma")
            app.screenshot("keys_brain_fields_1440")
            app.click_text("Write note")
            note = gui.wait_for(lambda: next((n for n in read_json(home, "workspace.json")["notes"]
                                              if n["title"] == "Gamma"), None), what="the note on disk")
            self.assertEqual(note["body"], "a\nb")
            self.assertEqual(note["tags"], ["one", "two"])

            # A pipeline saved unlinked keeps its name without the outer spaces.
            app.key("Escape")
            app.key("g", "p")
            app.click_text("New pipeline")
            name = app.find("Release")
            app.click(*name.center)
            app.key("ctrl+a")
            app.type("  Local one  ")
            app.click_text("Save pipeline")
            gui.wait_for(lambda: any(p["name"] == "Local one" for p in read_json(home, "control.json")["pipelines"]),
                         what="the trimmed name in control.json")

            # The Workspace: the token, Tab, the address; the link lands in credentials.json.
            app.key("g", "a")
            app.click_text("orv_ws_\u2026")
            app.type(gui.HOSTED_TOKEN)
            app.key("Tab")
            app.type(self.hosted.base)
            app.screenshot("keys_workspace_fields_1440")
            app.click_text("Link workspace")
            creds = gui.wait_for(lambda: os.path.exists(os.path.join(home, "credentials.json")) and
                                 read_json(home, "credentials.json"), what="credentials.json")
            self.assertEqual(creds.get("base"), self.hosted.base)
            self.assertNotIn(gui.HOSTED_TOKEN, json.dumps(creds), "the token is stored protected")
            self.assertTrue(self.hosted.sent("GET", "/api/me"))
            # One pipeline and one run, in the singular.
            app.find("\u00b7 1 pipeline \u00b7 1 run", exact=False)

            # A linked save sends the name trimmed and says it so.
            app.key("g", "p")
            app.click_text("New pipeline")
            app.click(*app.find("Release", nth=1 if len([t for t in app.texts() if t.text == "Release"]) > 1
                                else 0).center)
            app.key("ctrl+a")
            app.type("  Hosted one  ")
            app.click_text("Save pipeline")
            app.find("Hosted one saved")
            sent = [r.get("body") or {} for r in self.hosted.sent("POST", "/pipelines")]
            self.assertIn("Hosted one", [b.get("name") for b in sent])

            # Collections: the "+N" count of the "Learning Loop" card moves to the next line whole.
            app.key("g", "c")
            card = app.reveal("Learning Loop")
            more = [t for t in app.texts() if t.text.startswith("+") and t.text[1:].isdigit()
                    and t.y0 > card.y0 and abs(t.x0 - card.x0) < 600]
            self.assertTrue(more)
            t = app.reveal(more[0].text)
            self.assertLess(t.y1 - t.y0, 16, "one line")
            shot = app.screenshot("keys_collections_more_1440")
            rows = crop(shot, (t.x0, t.y0, t.x1, t.y1))
            background = rows[0][0]
            inked = [r for r, row in enumerate(rows) if any(px != background for px in row)]
            self.assertTrue(inked, "the count is drawn")
            # The "+" and the digits share one line: ink spans the text's whole width.
            cols = [c for c in range(len(rows[0])) if any(rows[r][c] != background for r in inked)]
            self.assertGreater(cols[-1] - cols[0], (t.x1 - t.x0) * 0.6)

            # A preset that is installed (the sample's "Mission Complete") and then muted reads as
            # out on its own page, as the status line and the manifest count it.
            self.assertIn(PRESET, [i["skillId"] for i in read_json(home, "workspace.json")["installed"]])
            app.key("g", "m")
            installed_rows_centred(self, app)
            app.screenshot("keys_settings_installed_1440")
            app.key("Home")
            app.reveal("Mission Complete")
            _, _, w, h = app.geometry()
            for t in [t for t in app.texts() if t.text == "Mission Complete" and t.in_view(w, h)]:
                app.click(*t.center)  # the presets card's row opens the page; the installed card's does not
                if app.shows("Mute preset"):
                    break
            app.find("active")
            app.click_text("Mute preset")
            app.find("Unmute preset")
            app.find("option")
            self.assertFalse(app.shows("active"))
            gui.wait_for(lambda: PRESET in read_json(home, "workspace.json")["mutedPresets"], what="the mute on disk")
            app.screenshot("keys_muted_preset_1440")

        gui.run_window((1440, 900), ["--screen", "brain"], steps)


if __name__ == "__main__":
    unittest.main()
