"""More of the window's loose ends, each in the real window with the case that showed it: a
contract edit saved after the stored contract changed, a click on a field's frame followed at
once by typing, a pasted list in a one-line field, a sidecar started through a wrapper, errors
that go with the link, texts from data bounded in the idea graph, an untouched note that never
asks, and the small ones (counts, an empty licence, Ctrl+Shift+Z, tooltip margins, a cut CJK
title). What landed is read from workspace.json, control.json, the stand-in's request log or the
screen's pixels."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402
import catalogue_screens_test  # noqa: E402
import controls_test  # noqa: E402
import ovix_test  # noqa: E402
import pipelines_screens_test  # noqa: E402
from agent_live_test import Agent  # noqa: E402
from loose_ends_test import read_json, write_json  # noqa: E402
from multiscript_input_test import paste  # noqa: E402
from unsaved_note_test import spaced  # noqa: E402

ELLIPSIS = "\u2026"
UNSAVED = "The editor holds text that is not saved."
WARNING = "The stored contract changed since you began editing; saving puts this copy in its place."
UNREACHABLE = "Could not reach http://127.0.0.1:1"
# 10,000 characters, with spaces and without, as a pasted document might make a title.
LONG = ("Quarterly review of the whole shop and its suppliers " * 200)[:10000]
SOLID = ("Q" * 10000)


def note(nid, title, body="", tags=()):
    return {"id": nid, "title": title, "body": body, "tags": list(tags), "stub": False, "source": "workspace",
            "createdAt": 1700000000000, "updatedAt": 1700000000000}


def brain_home(notes):
    home = tempfile.mkdtemp(prefix="orv-gui-")
    write_json(home, "workspace.json", {"schemaVersion": 2, "revision": 1, "name": "Loose ends",
                                        "createdAt": 1700000000000, "installed": [], "runs": [], "notes": notes})
    return home


def grab(app, box):
    """The pixels of a box of the window, as raw RGB bytes, one byte a channel."""
    x, y, w, h = (int(v) for v in box)
    return subprocess.run(["import", "-window", app.window, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                          env=app.display.env, capture_output=True, check=True).stdout


def one_colour(pixels):
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3)}) == 1


def click_and_type_at_once(app, x, y, text):
    """A click and the typing right after it, in one xdotool run: nothing waits in between."""
    wx, wy, _, _ = app.geometry()
    app.move_to(x, y)
    before = app.figures()
    app.display.run("xdotool", "mousemove", str(wx + x), str(wy + y), "click", "1",
                    "type", "--window", app.window, "--delay", "1", text)
    app.after_input(before, buttons=2, chars=len(text))


def list_row(app, text, exact=True):
    """The note list's row of `text` (the notes card is the right column; the graph the left)."""
    _, _, w, _ = app.geometry()
    return gui.wait_for(lambda: [t for t in app.texts() if (t.text == text if exact else text in t.text)
                                 and t.x0 > w / 2], what=f"the list row {text!r}")[0]


def shot_pixels(path, box):
    """The pixels of a box of a screenshot, as raw RGB bytes."""
    x, y, w, h = (int(v) for v in box)
    return subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout


def on_frame(hint):
    """A point of a field's frame left of and above its text line: the hint's top left, moved
    out past the line's start."""
    return int(hint.x0) - 5, int(hint.y0) - 6


class ContractAfterAnAgentsPush(gui.HostedSuite):
    work_prefix = "orv-gui-more-"

    def test_save_after_the_warning_goes_out_against_the_synced_revision_and_keeps_the_edit(self):
        hosted = gui.HostedStandin(tempfile.mkdtemp(prefix="orv-gui-more-hosted-", dir=self.work))
        self.addCleanup(hosted.close)
        home = controls_test.linked_home(hosted.base)

        def steps(app):
            app.reveal("Add a permanent rule")
            app.click_text("Add a permanent rule")
            app.type("Keep it small")
            app.click_text("Add")
            app.find("Keep it small")
            agent = Agent(home)  # the agent pushes its contract change: the hosted revision moves on
            try:
                agent.call("project_contract", {"updates": {"summary": "Written by the agent"}})
            finally:
                agent.close()
            pushed = hosted.sent("PUT", "/contract")
            self.assertEqual([r["status"] for r in pushed], [200])
            app.key("g", "a")
            app.click_text("Sync workspace")
            synced = read_json(home, "control.json")["account"]["revision"]
            app.key("g", "t")
            app.reveal("Save contract", exact=False)
            app.find(WARNING)
            app.screenshot("more_contract_warning")
            app.click_text("Save contract", exact=False)
            app.find("contract saved to the workspace")
            last = hosted.sent("PUT", "/contract")[-1]
            body = controls_test.body_of(last)
            self.assertEqual((last["status"], body["revision"]), (200, synced))
            self.assertIn("Keep it small", body["contract"]["rules"])
            stored = read_json(home, "control.json")
            self.assertIn("Keep it small", stored["contract"]["rules"])
            self.assertEqual(stored["account"]["revision"], synced + 1)
            app.wait_gone(WARNING)

        try:
            gui.run_window((1440, 900), ["--screen", "contract"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)


class FieldInput(unittest.TestCase):

    def test_a_click_on_a_fields_frame_and_typing_at_once_keeps_every_character(self):
        def hub(app):
            hint = app.find("Search 21,505 cells  ( / )")
            click_and_type_at_once(app, *on_frame(hint), "kit")
            app.find("kit")
            app.screenshot("more_hub_search_typed")

        gui.run_window((1440, 900), ["--screen", "hub"], hub)

        home = catalogue_screens_test.seeded_home()

        def collections(app):
            hint = app.reveal("Pack name")
            # The builder's chips lie under its field: one cell in the new pack's selection.
            chip = gui.wait_for(lambda: [t for t in app.texts() if t.text == "Deep Research" and 0 < t.y0 - hint.y1 < 120],
                                what="the builder's chip")[0]
            app.click(*chip.center)
            hint = app.find("Pack name")
            click_and_type_at_once(app, *on_frame(hint), "kit")
            app.click_text("Create pack (1)")
            packs = gui.wait_for(lambda: [p for p in read_json(home, "workspace.json")["customPacks"]
                                          if p["name"] != "Morning review"], what="the new pack")
            self.assertEqual(packs[0]["name"], "kit")
            self.assertEqual(packs[0]["description"], "1 cell selected in this workspace.")
            card = app.reveal("kit")
            count = gui.wait_for(lambda: [t for t in app.texts() if t.text.endswith(" installed here \u00b7 1 cell")
                                          and t.y0 > card.y0], what="the card's count")
            self.assertTrue(count)
            app.screenshot("more_collections_one_cell")

        try:
            gui.run_window((1440, 900), ["--screen", "collections"], collections, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_a_pasted_line_break_or_tab_becomes_one_space_and_ctrl_shift_z_redoes(self):
        def steps(app):
            app.click_text("Title")
            paste(app, "line one\nline two\tTabbed\r\nend")
            app.key("ctrl+z")  # the paste undone, then done again
            app.wait_gone("line one", exact=False)
            app.key("ctrl+shift+z")
            app.find("line one line two Tabbed end")
            app.click_text("Write note")
            gui.wait_for(lambda: "line one line two Tabbed end" in
                         [n["title"] for n in read_json(app.home, "workspace.json")["notes"]],
                         what="the pasted title on disk")
            app.screenshot("more_pasted_title")

        gui.run_window((1440, 900), ["--screen", "brain"], steps)


class SidecarGroup(unittest.TestCase):

    def test_stop_and_close_end_every_process_the_wrapped_sidecar_started(self):
        folder = tempfile.mkdtemp(prefix="orv-gui-wrapper-")
        self.addCleanup(shutil.rmtree, folder, True)
        wrapper = ovix_test.wrapper(folder)
        groups = []

        def started(app, before):
            app.click_text("Start sidecar")
            server = gui.wait_for(lambda: set(ovix_test.sidecars()) - before, what="the wrapped server")
            pgid = os.getpgid(next(iter(server)))
            self.assertNotEqual(pgid, os.getpgid(0), "a group of its own")
            groups.append(pgid)
            log = os.path.join(app.home, "ovix.log")
            gui.wait_for(lambda: os.path.exists(log) and "ignoring SIGTERM" in open(log).read(),
                         what="the server's line in ovix.log")
            self.assertGreaterEqual(len(ovix_test.group_members(pgid)), 2, "the wrapper and its server")
            app.find("managed \u00b7 running")
            return pgid

        def steps(app):
            pgid = started(app, set(ovix_test.sidecars()))
            app.click_text("Stop")
            app.find("not started", timeout=10)
            gui.wait_for(lambda: not ovix_test.group_members(pgid), timeout=10, what="the group to end after Stop")
            started(app, set(ovix_test.sidecars()))

        try:
            gui.run_window((1440, 900), ["--screen", "ovix"], steps,
                           env={"ORVELANT_OVIX_SERVE": wrapper, "OVIX_STANDIN": "ignore-term"})
            # run_window saw the window close with 0: the second group went with it.
            gui.wait_for(lambda: not ovix_test.group_members(groups[-1]), timeout=10, what="the group to end with the close")
        finally:
            for pgid in groups:
                for pid in ovix_test.group_members(pgid):
                    os.kill(pid, signal.SIGKILL)


class LinkErrors(unittest.TestCase):

    def test_sync_failures_show_where_clicked_and_unlink_takes_every_link_error(self):
        control = pipelines_screens_test.control(pipelines_screens_test.THREE)
        control["account"]["linked"] = True
        home = gui.linked_home("http://127.0.0.1:1")  # nothing listens there
        write_json(home, "control.json", control)

        def error_below(app, button):
            failure = app.find(UNREACHABLE, exact=False)
            self.assertGreater(failure.y0, button.y1)
            self.assertLess(failure.y0 - button.y1, 40, "under the button that was clicked")
            return failure

        def steps(app):
            sync = app.find("Sync")
            app.click(*sync.center)
            error_below(app, sync)
            app.screenshot("more_pipelines_sync_failed")
            run = app.find("Run")
            app.click(*run.center)
            # The newest failure shows where its action is: on the card, no longer under Sync.
            gui.wait_for(lambda: [t for t in app.texts() if UNREACHABLE in t.text and t.y0 > sync.y1 + 40],
                         what="the run's failure on its card")
            self.assertEqual(len([t for t in app.texts() if UNREACHABLE in t.text]), 1)
            app.key("g", "v")
            sync = app.find("Sync")
            app.click(*sync.center)
            error_below(app, sync)
            app.screenshot("more_approvals_sync_failed")
            approve = app.reveal("Approve")
            app.click(*approve.center)
            gui.wait_for(lambda: len([t for t in app.texts() if UNREACHABLE in t.text]) == 2,
                         what="the decision's failure on its card")
            app.key("g", "a")
            app.click_text("Unlink")
            app.find("workspace unlinked; local cache kept")
            for screen, key in (("Pipelines", "p"), ("Approvals", "v")):
                app.key("g", key)
                app.find(screen)
                app.let_pass(2)
                self.assertFalse(app.shows(UNREACHABLE, exact=False), screen)
            app.screenshot("more_approvals_after_unlink")

        try:
            gui.run_window((1440, 900), ["--screen", "pipelines"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)


class BrainBounds(unittest.TestCase):

    def test_long_titles_are_cut_in_the_graph_whole_on_hover_and_the_backlinks_stay_short(self):
        notes = [note("n_long", LONG, "About [[Target]]."), note("n_solid", SOLID, "Also [[Target]]."),
                 note("n_target", "Target", "Linked from two long titles.")]
        home = brain_home(notes)

        def graph_labels(app):
            caption = app.find(" nodes \u00b7 ", exact=False)
            return caption, [t for t in app.texts() if (t.text.startswith(LONG[:12]) or t.text.startswith("QQQQ"))
                             and t.cy1 <= caption.cy1 + 1 and abs(t.cx0 - (caption.x0 - 10)) < 2]

        def steps(app):
            app.away()
            caption, labels = graph_labels(app)
            self.assertEqual(len(labels), 2, labels)
            _, _, w, h = app.geometry()
            for label in labels:
                self.assertTrue(label.text.endswith(ELLIPSIS), label)
                self.assertLessEqual(label.x1 - label.x0, 170, label)
                self.assertTrue(label.in_view(w, h), f"{label} inside the graph's area")
            app.screenshot("more_graph_long_labels")
            # A node sits right above or below its label (unless the label was moved in from the
            # area's side): the pointer on it shows the whole title.
            def tooltip_of(label):
                for dy in (-16, 14, 16, -14):
                    app.move_to(label.center[0], label.center[1] + dy)
                    tips = [t for t in app.texts() if t.text[:12] == label.text[:12]
                            and len(t.text) > len(label.text) + 100]
                    if tips:
                        return tips[0]
                return None
            self.assertTrue(any(tooltip_of(label) for label in labels), "the whole title on hover")
            app.screenshot("more_graph_label_hover")
            app.away()
            app.click(*list_row(app, "Target").center)
            kicker = app.find(spaced("backlinks"))
            line = gui.wait_for(lambda: [t for t in app.texts() if t.y0 > kicker.y1 and LONG[:12] in t.text],
                                what="the backlinks line")[0]
            self.assertTrue(line.text.endswith(ELLIPSIS), line)
            self.assertLess(line.y1 - line.y0, 3 * 18, "three lines at most")
            app.screenshot("more_backlinks_bounded")
            self.assertEqual(read_json(home, "workspace.json")["notes"][0]["title"], LONG, "the title is kept")

        try:
            gui.run_window((1440, 900), ["--screen", "brain"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_the_graph_caption_stays_readable_over_five_thousand_nodes(self):
        home = tempfile.mkdtemp(prefix="orv-gui-")
        notes = [note(f"note_{i}", f"Idea {i}", f"It follows [[Idea {(i * 7 + 1) % 5000}]].") for i in range(5000)]
        write_json(home, "workspace.json", {"schemaVersion": 2, "revision": 1, "name": "Big", "createdAt": 1700000000000,
                                            "installed": [], "runs": [], "notes": notes})

        def steps(app):
            app.away()
            app.wait_pass(lambda p: p["graph_parts"] >= 1, timeout=120, what="the graph's first picture")
            caption = app.find(" nodes \u00b7 ", exact=False)
            # The strips just above and left of the caption's text, clear of the plate's rounded
            # corners, are the plate's own colour.
            above = grab(app, (caption.x0 + 2, caption.y0 - 3, caption.x1 - caption.x0 - 4, 2))
            left = grab(app, (caption.x0 - 3, caption.y0 + 2, 3, caption.y1 - caption.y0 - 4))
            self.assertTrue(one_colour(above) and one_colour(left), "nothing of the graph shows through")
            app.screenshot("more_graph_caption_5000")

        try:
            gui.run_window((1440, 900), ["--screen", "brain"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_a_note_only_opened_never_asks_though_its_stored_title_has_outer_spaces(self):
        notes = [note("n_padded", "  Padded title ", "Written by hand.", ["a,b"]), note("n_other", "Other note")]
        home = brain_home(notes)

        def steps(app):
            before = read_json(home, "workspace.json")
            app.click(*list_row(app, "Padded title", exact=False).center)
            app.find(spaced("edit note"))
            app.click(*list_row(app, "Other note").center)
            app.find(spaced("edit note"))
            app.let_pass(2)
            self.assertFalse(app.shows(UNSAVED), "nothing to save")
            app.click_text("New")
            app.find(spaced("new note"))
            self.assertFalse(app.shows(UNSAVED))
            self.assertEqual(read_json(home, "workspace.json")["notes"], before["notes"], "nothing written")

        try:
            gui.run_window((1440, 900), ["--screen", "brain"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)


class SmallOnes(unittest.TestCase):

    def test_one_step_reads_in_the_singular_on_pipeline_cards_and_runs(self):
        control = pipelines_screens_test.control(pipelines_screens_test.THREE)
        one = dict(control["runs"][1], id="run-one", pipelineName="Canary", pipelineId="pl-canary",
                   steps=[{"id": "c1", "ordinal": 1, "name": "Canary in one region", "kind": "deploy-canary",
                           "status": "passed", "detail": ""}])
        control["runs"].append(one)
        home = tempfile.mkdtemp(prefix="orv-gui-")
        write_json(home, "control.json", control)

        def steps(app):
            app.reveal("manual \u00b7 1 step")
            self.assertFalse(any("1 steps" in t.text for t in app.texts()))
            app.key("g", "r")
            app.reveal("manual \u00b7 1 step")
            self.assertFalse(any("1 steps" in t.text for t in app.texts()))
            app.screenshot("more_runs_one_step")

        try:
            gui.run_window((1440, 900), ["--screen", "pipelines"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_an_empty_licence_reads_as_a_dash(self):
        def steps(app):
            app.click_text("Search 21,505 cells  ( / )")
            app.type("pull request description reviewer")  # the row's own name differs in case
            # An imported cell whose source names no licence; the page is sorted by name, so its
            # row may sit below the fold.
            row = app.reveal("Pull Request Description Reviewer")
            app.click(*row.center)
            key = app.reveal(spaced("licence"))
            value = gui.wait_for(lambda: [t for t in app.texts() if t.x0 > key.x1 and abs(t.center[1] - key.center[1]) < 12],
                                 what="the licence row's value")
            self.assertEqual([t.text for t in value], ["\u2014"])
            app.screenshot("more_cell_licence_dash")

        gui.run_window((1440, 900), ["--screen", "hub"], steps)

    def test_a_tooltip_keeps_its_margin_and_a_cut_cjk_title_its_ellipsis(self):
        cjk = "\u6f22\u5b57\u306e\u9577\u3044\u984c\u540d" * 12
        home = brain_home([note("n_cjk", cjk, "A title in Han and kana."), note("n_short", "Short")])

        def steps(app):
            app.away()
            kicker = app.find(spaced("new note"))
            row = gui.wait_for(lambda: [t for t in app.texts() if t.text.startswith(cjk[:3]) and t.y1 < kicker.y0],
                               what="the CJK row")[0]
            _, _, w, h = app.geometry()
            self.assertTrue(row.text.endswith(ELLIPSIS), row)
            self.assertTrue(row.in_view(w, h), f"{row}: its ellipsis inside the row's clip")
            app.screenshot("more_cjk_row")

        try:
            gui.run_window((1440, 900), ["--screen", "brain"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

        home = catalogue_screens_test.seeded_home()
        workspace = read_json(home, "workspace.json")
        workspace["customPacks"][0]["name"] = LONG
        write_json(home, "workspace.json", workspace)

        def tooltip(app):
            app.away()
            name = app.reveal(LONG[:16], exact=False)
            app.move_to(*name.center)
            tip = gui.wait_for(lambda: [t for t in app.texts() if t.text.startswith(LONG[:16])
                                        and len(t.text) > len(name.text) + 100], what="the tooltip")[0]
            path = app.screenshot("more_tooltip_margin")
            tip = gui.wait_for(lambda: [t for t in app.texts() if t.text.startswith(LONG[:16])
                                        and len(t.text) > len(name.text) + 100], what="the tooltip")[0]
            # Left of and above the tooltip's text: its own fill, no edge and nothing behind it.
            left = shot_pixels(path, (tip.x0 - 6, tip.y0 + 2, 5, 10))
            above = shot_pixels(path, (tip.x0, tip.y0 - 5, 40, 4))
            self.assertTrue(one_colour(left) and one_colour(above), f"a margin inside the tooltip at {tip}")

        try:
            gui.run_window((1440, 900), ["--screen", "collections"], tooltip, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
