"""Every kind of control the screens use, driven in the real window with the pointer and the
keyboard (xdotool under Xvfb). Each suite shares one window and checks what its clicks did where
it lands: the stand-in hosted workspace's request log, workspace.json, control.json or the texts
the window drew (the map it writes for tests). Screenshots go to the build folder."""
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

TOKEN = gui.HOSTED_TOKEN


def body_of(request):
    body = request["body"]
    return json.loads(body) if isinstance(body, str) else body


def step(sid, kind, name, config):
    return {"id": sid, "kind": kind, "name": name, "config": config}


# The stand-in's own seeded project, cached as a sync would have left it, with a catalogue of step
# kinds and skills for the builder's combo boxes.
def linked_control(base):
    return {
        "schemaVersion": 1,
        "account": {"linked": True, "name": "Ada", "plan": "team", "projectId": "p1", "projectName": "Shop",
                    "revision": 4, "base": base, "tokenPreview": "tok-gui-"},
        "contract": {"summary": "An online shop"},
        "pipelines": [{"id": "pl-release", "name": "Release", "trigger": "manual", "updated_at": 1700000000000,
                       "steps": [step("s1", "validate", "Validate", {"checks": ["lint", "test"]}),
                                 step("s2", "review", "Review", {}),
                                 step("s3", "approval", "Owner approval", {"target": "production"}),
                                 step("s4", "deliver", "Deliver", {})]}],
        "schedules": [{"id": "sc1", "projectId": "p1", "pipelineId": "pl-release", "cron": "0 3 * * *",
                       "label": "Nightly release", "enabled": True, "nextRun": 1700000900000}],
        "runs": [], "approvals": [],
        "catalog": {
            "skills": [{"id": "release-notes", "name": "Release notes", "family": "delivery"},
                       {"id": "security-review", "name": "Security review", "family": "security"}],
            "stepKinds": [{"key": "validate", "name": "Validate"}, {"key": "skill", "name": "Skill"},
                          {"key": "approval", "name": "Approval"}, {"key": "browser", "name": "Browser check"}]},
        "updated_at": 1700000000000,
    }


def linked_home(base):
    home = gui.linked_home(base)
    with open(os.path.join(home, "control.json"), "w") as f:
        json.dump(linked_control(base), f)
    return home


def read_json(home, name):
    with open(os.path.join(home, name)) as f:
        return json.load(f)


def select_all_and_type(app, text):
    app.display.run("xdotool", "key", "--window", app.window, "ctrl+a")
    app.type(text)


class Suite(gui.HostedSuite):
    work_prefix = "orv-gui-controls-"

    def below(self, app, text, under):
        """The copy of `text` drawn below the text `under` (a combo's entry below its box)."""
        def look():
            _, _, w, h = app.geometry()
            hits = [t for t in app.texts() if t.text == text and t.y0 >= under.y1 - 1 and t.in_view(w, h)]
            return hits[0] if hits else None
        return gui.wait_for(look, what=f"{text!r} below {under!r}")

    def pick(self, app, box_text, entry, shot=None, nth=0):
        """Opens the combo box showing `box_text`, checks the popup lies in the window under the
        box, and clicks `entry`; the popup closes and the box shows the entry."""
        box = app.click_text(box_text, nth=nth)
        item = self.below(app, entry, box)
        self.assertLess(item.x1 - item.x0, 600, "an entry as wide as the popup, not the window")
        if shot:
            app.move_to(item.center[0], item.center[1])
            self.assertFalse(gui.uniform(app.screenshot(shot)))
        app.click(*item.center)
        gui.wait_for(lambda: not any(t.text == entry and t.y0 > box.y1 + 2 for t in app.texts()),
                     what="the popup to close")
        return box

    def test_combos_fields_check_boxes_and_errors_on_pipelines(self):
        home = linked_home(self.hosted.base)

        def steps(app):
            app.click_text("Edit")
            # The trigger: open, Esc closes without a change, then pick "schedule".
            box = app.click_text("manual")
            self.below(app, "schedule", box)
            self.assertTrue(app.shows("Add step"), "the rest of the screen is still drawn")
            app.screenshot("controls_combo_open")
            app.key("Escape")
            app.wait_gone("schedule")
            self.assertTrue(app.shows("manual"))
            self.pick(app, "manual", "schedule")
            app.find("schedule")

            # The add-step kind, every hosted kind by name; the new step is selected.
            box = app.click_text("Validate")
            for name in ("Skill", "Approval", "Browser check"):
                self.below(app, name, box)
            app.key("Escape")
            app.wait_gone("Browser check")
            self.pick(app, "Validate", "Skill", shot="controls_combo_step_kind")
            app.click_text("Add step")
            app.find("skill", exact=False)
            # The step's skill, then its form applied.
            app.reveal("Security review")
            self.pick(app, "Security review", "Release notes \u00b7 delivery")
            app.find("Release notes")
            app.click_text("Apply step")
            # The approval step's risk.
            app.click(*app.reveal("Owner approval", exact=False).center)
            app.reveal("high")
            self.pick(app, "high", "medium")
            app.click(*app.reveal("Save pipeline").center)
            saved = gui.wait_for(lambda: self.hosted.sent("PATCH", "/pipelines/pl-release"), what="the save")
            body = body_of(saved[-1])
            self.assertEqual(body["trigger"], "schedule")
            kinds = {s["kind"]: s for s in body["steps"]}
            self.assertEqual(kinds["skill"]["config"]["skill"], "release-notes")
            self.assertEqual(kinds["approval"]["config"]["risk"], "medium")

            # The schedules card: its pipeline combo, the cron field, the error beside its button.
            gui.wait_for(lambda: not any(t.text == "Save pipeline" for t in app.texts()), what="the builder to close")
            app.reveal("Add schedule")
            box = app.find("Release", nth=-1)
            app.click(*box.center)
            self.below(app, "Release", box)
            app.key("Escape")
            app.click_text("0 9 * * *")
            select_all_and_type(app, "every day")
            add = app.click_text("Add schedule")
            error = app.find("invalid cron expression (400)")
            self.assertLess(abs(error.y0 - add.y1), 80, "the error shows beside the action")
            app.screenshot("controls_schedule_error")
            app.click_text("every day")
            select_all_and_type(app, "0 6 * * *")
            app.click_text("Add schedule")
            posted = gui.wait_for(lambda: [r for r in self.hosted.sent("POST", "/schedules")
                                           if body_of(r)["cron"] == "0 6 * * *"], what="the schedule")
            self.assertEqual(body_of(posted[0])["pipelineId"], "pl-release")
            app.wait_gone("invalid cron expression (400)")

            # The check box of the first schedule row.
            row = app.find("Nightly release \u00b7 next", exact=False)
            app.click(int(row.x0) - 160 - 2 * 8 - 9, row.center[1])
            patch = gui.wait_for(lambda: self.hosted.sent("PATCH", "/schedules/sc1"), what="the toggle")
            self.assertEqual(body_of(patch[-1]), {"enabled": False})

            # The chosen pipeline deleted: the combo falls back and "Add schedule" sends nothing.
            app.click_text("Delete")
            gui.wait_for(lambda: self.hosted.sent("DELETE", "/pipelines/pl-release"), what="the delete")
            app.find("choose a pipeline")
            before = len(self.hosted.requests())
            app.click_text("Add schedule")
            app.find("Choose a pipeline first.")
            app.screenshot("controls_schedule_pipeline_gone")
            self.assertEqual(len(self.hosted.requests()), before)

        try:
            gui.run_window((1440, 900), ["--screen", "pipelines"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_link_form_password_field_and_its_address(self):
        def steps(app):
            # The URL field starts with the address a link without one would use.
            app.find(self.hosted.base)
            app.screenshot("controls_link_form_address")
            app.click_text("orv_ws_\u2026")
            app.type(TOKEN)
            app.find("*" * len(TOKEN))
            self.assertFalse(app.shows(TOKEN), "a password field never shows what was typed")
            # The link and the sync after it run on the window's thread, which draws nothing until
            # the hosted workspace has answered: the link's /api/me, then the sync's /api/me,
            # /api/catalog and project, each of which may take the client's 30 s overall.
            before = app.figures()
            app.click_text("Link workspace", wait=False)
            app.after_input(before, timeout=4 * 30 + 10, buttons=2)
            try:
                gui.wait_for(lambda: os.path.exists(os.path.join(app.home, "credentials.json")), what="the link")
            except AssertionError:
                app.screenshot("controls_link_failed")
                raise AssertionError("no link; the window shows: " + " | ".join(t.text for t in app.texts()) +
                                     "; the stand-in had: " + " ".join(r["method"] + " " + r["target"]
                                                                        for r in self.hosted.requests()))
            self.assertTrue(self.hosted.sent("GET", "/api/me"))
            self.assertTrue(read_json(app.home, "control.json")["account"]["linked"])

        gui.run_window((1440, 900), ["--screen", "workspace"], steps, env={"ORVELANT_CLOUD": self.hosted.base})


    def test_errors_show_beside_their_action_until_its_next_success(self):
        """Per screen: an action that fails, then the same action again, this time going through."""
        import urllib.request
        # A standalone approval the stand-in holds, beside one it never had.
        posted = urllib.request.Request(
            self.hosted.base + "/api/projects/p1/approvals", method="POST",
            data=json.dumps({"action": "Ship it", "target": "production"}).encode(),
            headers={"Authorization": "Bearer " + TOKEN, "Content-Type": "application/json"})
        with urllib.request.urlopen(posted, timeout=10) as answer:
            real = json.loads(answer.read())["approvals"][-1]["id"]
        sidecar_dir = tempfile.mkdtemp(prefix="orv-gui-path-")  # on PATH; empty until the retry

        def approvals(control):
            control["approvals"] = [
                {"id": "ap-gone", "runId": "", "action": "Rotate keys", "status": "pending"},
                {"id": real, "runId": "", "action": "Ship it", "status": "pending"}]

        def projects(control):
            control["projects"] = [{"id": "p1", "name": "Shop"}, {"id": "p-gone", "name": "Gone"}]

        def decide(app, first):
            return app.click_text("Approve", nth=0 if first else 1)

        def switch_then_create(app, first):
            if first:
                app.click_text("Gone")
            else:
                app.click_text("Project name")
                app.type("Mobile")
                app.click_text("Create project")
            return app.find("Create project")

        def start_sidecar(app, first):
            if not first:
                shutil.copy(os.environ["ORV_OVIX_SERVE_BINARY"], os.path.join(sidecar_dir, "ovix-serve"))
            return app.click_text("Start sidecar")

        ovix_env = {"PATH": sidecar_dir + ":" + os.environ["PATH"], "OVIX_STANDIN": "idle"}
        cases = [("approvals", approvals, decide, "approval not found (404)", None),
                 ("workspace", projects, switch_then_create, "project not found (404)", None),
                 ("ovix", None, start_sidecar, "ovix-serve was not found beside the project or on PATH", ovix_env)]
        for screen, cache, act, error_text, env in cases:
            with self.subTest(screen):
                home = linked_home(self.hosted.base)
                if cache:
                    control = read_json(home, "control.json")
                    cache(control)
                    with open(os.path.join(home, "control.json"), "w") as f:
                        json.dump(control, f)

                def beside(app, action):
                    _, _, w, h = app.geometry()
                    return [t for t in app.texts() if t.text == error_text and t.in_view(w, h)
                            and 0 <= t.y0 - action.y1 < 80]

                def steps(app):
                    action = act(app, True)
                    gui.wait_for(lambda: beside(app, action), what="the error beside its action, in view")
                    app.screenshot(f"controls_error_beside_{screen}")
                    act(app, False)
                    gui.wait_for(lambda: not beside(app, action), what="the error to go after the success")

                try:
                    gui.run_window((1280, 800), ["--screen", screen], steps, home=home, env=env)
                finally:
                    shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(sidecar_dir, ignore_errors=True)


def hub_rows(app):
    """The Skill Hub's rows, top to bottom, as the name text of each (the leftmost text of a line
    that ends in the status column)."""
    texts = app.texts()
    ends = {}
    for t in texts:
        ends[round(t.x1)] = ends.get(round(t.x1), 0) + 1
    status_x1 = max(ends, key=ends.get)
    lines = {}
    for t in texts:
        lines.setdefault(round(t.y0 / 4), []).append(t)
    rows = []
    for line in lines.values():
        if any(round(t.x1) == status_x1 for t in line) and len(line) >= 3:
            rows.append(min(line, key=lambda t: t.x0))
    return sorted(rows, key=lambda t: t.y0)


def spaced(text):
    """A kicker's text: upper case, a thin space after every character."""
    return "\u2009".join(text.upper())


CELLS = spaced(" cells")


def away(app):
    app.away()


class Catalogue(unittest.TestCase):
    """The keyboard-driven list, the search field, pills, wheel scrolling, the palette and the jump
    menu, in one window of 1100 x 700."""

    def test_lists_fields_pills_palette_and_jump_menu(self):
        def steps(app):
            away(app)
            _, _, w, h = app.geometry()
            # J moves the highlight down past the visible rows; the list follows it.
            first = hub_rows(app)
            self.assertGreater(len(first), 20)
            app.key(*["j"] * 18)
            target = first[18].text
            row = gui.wait_for(lambda: [t for t in app.texts() if t.text == target and t.in_view(w, h)],
                               what="the highlighted row in view")[0]
            self.assertFalse(first[18].in_view(w, h), "the row lay below the fold before")
            app.screenshot("controls_hub_highlight_followed")
            app.key("Return")
            app.find(target.rstrip("\u2026"), exact=False)
            self.assertTrue(row)
            app.click(*app.reveal("back").center)
            every = app.reveal(CELLS, exact=False).text

            # The search field and the family pills narrow the list; "Clear filters" (found with
            # the wheel) widens it again.
            app.click(*app.reveal("Search 21,505 cells  ( / )").center)
            app.type("readout glossary")
            narrowed = gui.wait_for(lambda: next((t for t in app.texts() if CELLS in t.text and t.text != every), None),
                                    what="the narrowed count")
            def count(text):
                return int("".join(c for c in text.replace("\u2009", "").split()[0] if c.isdigit()))
            self.assertLess(count(narrowed.text), count(every))
            app.display.run("xdotool", "key", "--window", app.window, "ctrl+a", "BackSpace")
            away(app)
            app.find(every)
            app.click_text("Security")
            narrowed = app.find(CELLS, exact=False)
            self.assertNotEqual(narrowed.text, every)
            self.assertTrue(all("security" in t.text.lower() or "Security" in t.text for t in hub_rows(app)[:1]) or
                            narrowed.text != every)
            app.click_text("active only")
            gui.wait_for(lambda: app.find(CELLS, exact=False).text not in (every, narrowed.text),
                         what="the pill to narrow the list further")
            clear = app.reveal("Clear filters")
            app.click(*clear.center)
            app.reveal(CELLS, exact=False)
            app.find(every)

            # The palette: typing narrows it, a click opens the screen.
            app.display.run("xdotool", "key", "--window", app.window, "ctrl+k")
            app.find("Integrations")
            app.type("brai")
            app.click_text("Brain")
            app.find("Write note")
            # Down walks the highlight to the last row; the list scrolls to keep it in view.
            app.display.run("xdotool", "key", "--window", app.window, "ctrl+k")
            app.find("Integrations")
            away(app)
            app.key(*["Down"] * 13)
            app.find("Ovix")
            app.screenshot("controls_palette_last_row")
            app.key("Escape")
            app.wait_gone("Integrations")

            # The jump menu opens while the pointer rests on the bar; a click picks a screen.
            bar = app.find("Brain", nth=0)
            app.move_to(w // 2, 36)
            app.find("Runs")
            app.screenshot("controls_jump_menu")
            app.click_text("Runs")
            app.find("Every execution, newest first.", exact=False)
            self.assertTrue(bar)

        gui.run_window((1100, 700), ["--screen", "skills"], steps)


def same_line(app, label):
    """The texts on the line of `label`, left to right."""
    t = app.find(label)
    return sorted((u for u in app.texts() if abs(u.center[1] - t.center[1]) <= 4), key=lambda u: u.x0)


class Screens(unittest.TestCase):
    """Pills, the colour picker and the swatches on Settings, the multi-line fields of Brain and
    Workbench, the recent-work row of Overview and the chips of Connect, in one window."""

    def test_settings_brain_workbench_overview_connect(self):
        prompt = ("Review the retry logic of the payment webhook handler and list every path where a "
                  "duplicate charge could slip through unnoticed, with the test that would catch each one, "
                  "the log line that would show it in production and the owner who has to sign off the fix")
        body = ("A long thought that keeps going well past the width of the field, so that it has to wrap "
                "onto further lines instead of running off to the right")

        def steps(app):
            ws = lambda: read_json(app.home, "workspace.json")  # noqa: E731

            # Brain: single-line title, multi-line body that wraps once it is left.
            app.click_text("Title")
            app.type("Wrapped idea")
            app.click_text("Write the idea. [[A title]] draws an edge.")
            app.type(body, delay=12)
            app.click_text("Wrapped idea")
            shown = app.find(body)
            self.assertGreater(shown.y1 - shown.y0, 20, "the body wraps onto further lines (one is 12.5 high)")
            app.screenshot("controls_note_body_wrapped")
            app.click_text("Write note")
            gui.wait_for(lambda: any(n["title"] == "Wrapped idea" and n["body"] == body for n in ws()["notes"]),
                         what="the note saved")

            # Workbench: a cell pill, the outlined multi-line prompt, a dry pass.
            app.key("g", "w")
            app.click_text("Rust")
            app.click_text("What should this cell reason about?")
            app.type(prompt, delay=12)
            app.click_text("Workbench", nth=0)
            app.find(prompt)
            app.screenshot("controls_workbench_prompt")
            app.click_text("Time a dry pass")
            gui.wait_for(lambda: any(r.get("prompt") == prompt for r in ws()["runs"]), what="the run recorded")

            # Overview: the long prompt stops with "…" before the duration.
            app.key("g", "o")
            row = app.reveal(prompt[:40], exact=False)
            self.assertTrue(row.text.endswith("\u2026"), row.text)
            after = [t for t in same_line(app, row.text) if t.x0 > row.x1]
            self.assertTrue(after, "the duration stands after the prompt")
            self.assertLess(row.x1, after[0].x0)
            app.screenshot("controls_overview_recent_work")

            # Connect: every resource the server serves, counted and shown.
            app.display.run("xdotool", "key", "--window", app.window, "ctrl+k")
            app.find("Integrations")
            app.type("connect")
            app.click_text("Connect")
            uris = ["orvelant://manifest", "orvelant://presets", "orvelant://guide", "orvelant://brain",
                    "orvelant://contract", "orvelant://integrations", "orvelant://pipelines"]
            for uri in uris:
                app.reveal(uri)
            app.reveal(spaced("resources"))
            self.assertIn("7", [t.text for t in same_line(app, spaced("resources"))])
            app.screenshot("controls_connect_resources")

            # Settings: a pill.
            app.key("g", "m")
            app.click(*app.reveal("Compact").center)
            gui.wait_for(lambda: ws()["appearance"]["density"] == "compact", what="the density saved")
            # The colour picker of a new theme's "surface 1" token; its swatch shows on the card.
            app.click(*app.reveal("New theme").center)
            def token_hex():
                label = app.find("surface 1")
                return next(t for t in same_line(app, "surface 1") if t.text.startswith("#") and t.x0 > label.x1)
            hex_text = token_hex()
            before = hex_text.text
            app.screenshot("controls_theme_swatch")
            button = (int(hex_text.x0) - 27, hex_text.center[1])
            app.click(*button)
            app.click(button[0] + 40, button[1] + 180)  # low in the picker's square: a dark colour
            gui.wait_for(lambda: token_hex().text != before, what="the picked colour")
            app.screenshot("controls_colour_picker")
            app.click(*app.find("surface 1").center)  # closes the picker
            picked = token_hex().text
            app.click(*app.reveal("Save theme").center)
            gui.wait_for(lambda: any(th["surface1"].upper() == picked for th in ws()["appearance"]["customThemes"]),
                         what="the theme saved with the picked colour")

        gui.run_window((1100, 800), ["--screen", "brain"], steps)


class Ovix(unittest.TestCase):
    def test_a_megabyte_line_and_the_executable_lookup(self):
        home = tempfile.mkdtemp(prefix="orv-gui-")
        path_dir = tempfile.mkdtemp(prefix="orv-gui-path-")
        with open(os.path.join(home, "ovix.log"), "w") as f:
            f.write("started\n" + "x" * (1 << 20) + "\nready\n")

        def steps(app):
            app.find("ready")
            rows = [t for t in app.texts() if "xxxx" in t.text]
            self.assertEqual(len(rows), 1, "one row for the line")
            self.assertTrue(rows[0].text.endswith("\u2026"))
            _, _, w, h = app.geometry()
            self.assertTrue(rows[0].in_view(w, h))
            app.screenshot("controls_ovix_long_line")
            self.assertEqual(same_line(app, spaced("executable"))[-1].text, "not found")
            serve = os.path.join(path_dir, "ovix-serve")
            with open(serve, "w") as f:
                f.write("#!/bin/sh\n")
            os.chmod(serve, 0o755)
            app.let_pass(8)  # none of them looks again
            self.assertEqual(same_line(app, spaced("executable"))[-1].text, "not found")
            app.key("g", "o")
            app.key("g", "l")
            gui.wait_for(lambda: same_line(app, spaced("executable"))[-1].text == serve, what="the new lookup")

        try:
            gui.run_window((1440, 900), ["--screen", "ovix"], steps, home=home,
                           env={"PATH": path_dir + ":/usr/bin:/bin"})
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(path_dir, ignore_errors=True)


class Window(unittest.TestCase):
    def test_an_outside_resize_below_the_minimum_is_undone(self):
        def steps(app):
            app.display.run("xdotool", "windowsize", app.window, "500", "400")
            gui.wait_for(lambda: app.geometry()[2:] == (800, 600), what="the minimum size back")
            app.find("Overview", nth=0)
            app.screenshot("controls_window_minimum")
        gui.run_window((1440, 900), [], steps)

    def test_a_title_strip_drag_moves_the_window_with_the_pointer(self):
        def steps(app):
            x, y, _, _ = app.geometry()
            start = (x + 400, y + 22)  # the drag strip, clear of the command bar
            app.display.run("xdotool", "mousemove", str(start[0]), str(start[1]))
            time.sleep(0.3)
            app.display.run("xdotool", "mousedown", "1")
            for i in range(1, 16):
                app.display.run("xdotool", "mousemove", str(start[0] + 10 * i), str(start[1] + 6 * i))
                time.sleep(0.03)
            time.sleep(0.3)
            app.display.run("xdotool", "mouseup", "1")
            gui.wait_for(lambda: abs(app.geometry()[0] - (x + 150)) <= 2 and abs(app.geometry()[1] - (y + 90)) <= 2,
                         timeout=10, what=f"the window moved by (150, 90) from {(x, y)}, now {app.geometry()[:2]}")
            app.screenshot("controls_window_dragged")
        gui.run_window((1440, 900), [], steps, wm=True)


if __name__ == "__main__":
    unittest.main()
