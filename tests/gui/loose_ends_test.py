"""The window's loose ends, each in the real window with the case that showed it: names from data
that fit their place, messages that belong to their moment and their screen, the Integrations
review in view, names aligned to the left, controls that answer, and a sidecar Stop that never
holds up a pass."""
import json
import os
import shutil
import signal
import stat
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402
import catalogue_screens_test  # noqa: E402
import controls_test  # noqa: E402
import ovix_test  # noqa: E402
import pipelines_screens_test  # noqa: E402

TOKEN = gui.HOSTED_TOKEN
KINDS = [("context", "Load contract"), ("validate", "Validate"), ("skill", "Run skill"), ("browser", "Browser check"),
         ("review", "Review"), ("approval", "Approval gate"), ("deliver", "Deliver")]
ELLIPSIS = "\u2026"
# 10,000 characters in three scripts and an emoji, as a user who pasted a document might name a thing.
LONG = ("Quarterly review \u0394\u03b9\u03ac\u03b8\u03b5\u03c3\u03b7 \u041e\u0431\u0437\u043e\u0440 \U0001F680 " * 400)[:10000]


def write_json(home, name, value):
    with open(os.path.join(home, name), "w") as f:
        json.dump(value, f)


def read_json(home, name):
    with open(os.path.join(home, name)) as f:
        return json.load(f)


def away(app):
    app.away()


def on_line(app, text, beside, exact=True):
    """The text `text` drawn on the same line as `beside`."""
    _, _, w, h = app.geometry()
    hits = [t for t in app.texts() if (t.text == text if exact else text in t.text) and t.in_view(w, h)
            and abs(t.center[1] - beside.center[1]) < 12]
    return hits[0] if hits else None


def right_of(app, part, beside):
    """The nearest text holding `part` to the right of `beside`, on its line."""
    _, _, w, h = app.geometry()
    hits = [t for t in app.texts() if part in t.text and t.in_view(w, h) and t.x0 > beside.x1
            and abs(t.center[1] - beside.center[1]) < 12]
    return min(hits, key=lambda t: t.x0) if hits else None


def one_line_high(t, slack=8):
    return t.y1 - t.y0 < 24 + slack


class DataFitsItsPlace(gui.HostedSuite):
    work_prefix = "orv-gui-loose-"

    def test_a_long_pack_name_is_cut_before_its_count_and_shows_whole_on_hover(self):
        home = catalogue_screens_test.seeded_home()
        workspace = read_json(home, "workspace.json")
        workspace["customPacks"][0]["name"] = LONG
        write_json(home, "workspace.json", workspace)

        def steps(app):
            away(app)
            app.reveal(LONG[:16], exact=False)
            name = gui.wait_for(lambda: [t for t in app.texts() if t.text.startswith(LONG[:16]) and one_line_high(t)],
                                what="the pack's name")[0]
            self.assertTrue(name.text.endswith(ELLIPSIS), name)
            self.assertTrue(one_line_high(name), name)
            count = gui.wait_for(lambda: on_line(app, " active", name, exact=False), what="the pack's count")
            self.assertLessEqual(name.x1, count.x0, "the name stops before its count")
            app.screenshot("loose_long_pack_name")
            app.move_to(*name.center)
            _, _, w, h = app.geometry()
            # The toolkit places a tooltip from its size in the pass before: it settles inside.
            gui.wait_for(lambda: [t for t in app.texts() if t.text.startswith(LONG[:16])
                                  and len(t.text) > len(name.text) + 100 and 0 <= t.y0 and t.y1 <= h + 2],
                         what="the whole name in a tooltip inside the window")
            app.screenshot("loose_long_pack_name_hover")
            self.assertEqual(read_json(home, "workspace.json")["customPacks"][0]["name"], LONG, "the name is kept")

        try:
            gui.run_window((1440, 900), ["--screen", "collections"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_a_long_project_name_is_cut_in_its_row_and_its_notice_stays_two_lines(self):
        created = urllib.request.Request(
            self.hosted.base + "/api/projects", method="POST",
            data=json.dumps({"name": LONG, "description": ""}).encode(),
            headers={"Authorization": "Bearer " + TOKEN, "Content-Type": "application/json"})
        with urllib.request.urlopen(created, timeout=10):
            pass
        home = controls_test.linked_home(self.hosted.base)

        def steps(app):
            app.click_text("Sync")
            row = app.find(LONG[:30], exact=False)
            self.assertTrue(row.text.endswith(ELLIPSIS), row)
            counts = gui.wait_for(lambda: on_line(app, " waiting", row, exact=False), what="the row's counts")
            self.assertLess(row.x1, counts.x0, "the name stops before the counts")
            app.click(*row.center)
            notice = app.find("switched to " + LONG[:20], exact=False)
            self.assertTrue(notice.text.endswith(ELLIPSIS), notice)
            self.assertLess(notice.y1 - notice.y0, 2 * 16 + 4, "two lines at most")
            _, _, w, _ = app.geometry()
            self.assertLess(notice.x1, w, notice)
            kv = app.find(LONG[:30], exact=False, nth=0)
            self.assertLess(kv.y1 - kv.y0, 3 * 18, "the account's project row: three lines at most")
            app.screenshot("loose_long_project_name")

        try:
            gui.run_window((1440, 900), ["--screen", "workspace"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)


class MessagesBelongToTheirMoment(gui.HostedSuite):
    work_prefix = "orv-gui-loose-"

    def test_unlink_takes_the_sync_failure_with_it(self):
        home = controls_test.linked_home("http://127.0.0.1:1")  # nothing listens there

        def steps(app):
            app.click_text("Sync workspace")
            failure = app.find("127.0.0.1:1", exact=False)
            app.click_text("Unlink")
            app.find("Link workspace")
            app.find("workspace unlinked; local cache kept")
            self.assertFalse(app.shows(failure.text), "the old failure went with the link")
            app.screenshot("loose_unlinked_clean")

        try:
            gui.run_window((1440, 900), ["--screen", "workspace"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_the_contract_footer_shows_its_newest_message_only(self):
        home = controls_test.linked_home("http://127.0.0.1:1")

        def footer(app):
            save = app.find("Save contract", exact=False)
            _, _, w, h = app.geometry()
            return [t for t in app.texts() if t.y0 > save.y1 and t.in_view(w, h) and t.x0 < w / 2
                    and t.y1 < h - 40]  # above the status line

        def steps(app):
            app.reveal("Save contract", exact=False)
            app.click_text("Sync from workspace")
            failure = app.find("127.0.0.1:1", exact=False)
            # Unlinking on Workspace: its notice is Workspace's, and the failure was the link's.
            app.key("g", "a")
            app.click_text("Unlink")
            app.find("workspace unlinked; local cache kept")
            app.key("g", "t")
            app.reveal("Save contract", exact=False)
            self.assertFalse(app.shows(failure.text))
            self.assertFalse(app.shows("workspace unlinked; local cache kept"), "Workspace's notice stays there")
            app.click_text("Save contract", exact=False)
            app.find("contract saved locally; link a workspace to share it")
            texts = [t.text for t in footer(app)]
            self.assertEqual(texts, ["contract saved locally; link a workspace to share it"], texts)
            app.screenshot("loose_contract_footer")

        try:
            gui.run_window((1440, 900), ["--screen", "contract"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_a_decision_notice_shows_on_approvals_not_on_workspace(self):
        posted = urllib.request.Request(
            self.hosted.base + "/api/projects/p1/approvals", method="POST",
            data=json.dumps({"action": "Ship the loose ends", "target": "production"}).encode(),
            headers={"Authorization": "Bearer " + TOKEN, "Content-Type": "application/json"})
        with urllib.request.urlopen(posted, timeout=10):
            pass
        home = controls_test.linked_home(self.hosted.base)

        def steps(app):
            app.click_text("Sync")  # the approval comes in with the project
            app.key("g", "v")
            card = app.reveal("Ship the loose ends", exact=False)
            reject = min((t for t in app.texts() if t.text == "Reject" and t.y0 > card.y0), key=lambda t: t.y0)
            app.click(*reject.center)
            app.find("rejected \u00b7 the run stopped")
            app.screenshot("loose_notice_on_approvals")
            app.key("g", "a")
            app.find("Unlink")
            self.assertFalse(app.shows("rejected \u00b7 the run stopped"), "the notice stays on Approvals")

        try:
            gui.run_window((1440, 900), ["--screen", "workspace"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)


class Integrations(gui.HostedSuite):
    work_prefix = "orv-gui-loose-"

    def test_review_opens_in_view_cards_span_the_page_and_counts_agree(self):
        home = gui.linked_home(self.hosted.base)

        def steps(app):
            app.click_text("Sync workspace")
            app.key("g", "i")
            mail = app.find("Mail")
            app.find("1 scope \u00b7 low risk", exact=False)
            self.assertFalse(any("1 scopes" in t.text for t in app.texts()))
            _, _, w, h = app.geometry()
            dots = [t for t in app.texts() if t.text == "Review" and t.in_view(w, h)]
            self.assertGreater(dots[-1].x1, w * 0.8, "a lone card reaches across the page")
            app.screenshot("loose_integrations_cards")
            app.click(*dots[-1].center)
            connect = app.find("Connect with these scopes")  # in view: the page moved to it
            self.assertTrue(connect.in_view(w, h))
            app.find("1 scope requested", exact=False)
            app.screenshot("loose_integrations_review")
            self.assertLess(mail.y0, h)

        try:
            gui.run_window((1440, 900), ["--screen", "workspace"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)


class Alignment(unittest.TestCase):

    def test_names_in_lists_start_at_one_left_edge(self):
        every = [{"id": "pl-every", "name": "Every kind", "trigger": "manual",
                  "steps": pipelines_screens_test.EVERY_KIND, "updated_at": pipelines_screens_test.T}]
        home = pipelines_screens_test.seeded(pipelines_screens_test.THREE)

        def lefts(app, names):
            return {round(app.reveal(n).x0) for n in names}

        def steps(app):
            # The run detail's step names.
            app.click_text("Inspect run", nth=0)
            self.assertEqual(len(lefts(app, ["Load the contract", "Approve production"])), 1)
            app.screenshot("loose_run_detail_left")
            # The schedule rows' pipeline names ("Release" and "Nightly QA").
            app.key("g", "p")
            app.reveal("Nightly release \u00b7 next", exact=False)
            app.reveal("Weekday QA \u00b7 next", exact=False)
            rows = [app.find("Nightly release \u00b7 next", exact=False), app.find("Weekday QA \u00b7 next", exact=False)]
            names = [on_line(app, "Release", rows[0]), on_line(app, "Nightly QA", rows[1])]
            self.assertTrue(all(names), names)
            self.assertEqual(len({round(n.x0) for n in names}), 1, names)
            app.screenshot("loose_schedules_left")

        try:
            gui.run_window((1440, 900), ["--screen", "approvals"], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

        home = pipelines_screens_test.seeded(every)
        control = read_json(home, "control.json")
        control["catalog"]["stepKinds"] = [{"key": k, "name": n} for k, n in KINDS]
        write_json(home, "control.json", control)

        def kinds(app):
            app.click_text("Edit")
            box = app.reveal("Validate", exact=True)
            app.click(*box.center)
            _, _, w, h = app.geometry()
            names = [n for _, n in KINDS]
            app.screenshot("loose_step_kinds")
            # Every kind in view below the box at once: none needs a scroll.
            gui.wait_for(lambda: set(names) <= {t.text for t in app.texts() if t.in_view(w, h)},
                         what="all seven kinds without a scroll")
            app.screenshot("loose_step_kinds")
            app.key("Escape")

        try:
            gui.run_window((1440, 900), ["--screen", "pipelines"], kinds, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_theme_editor_labels_start_at_one_left_edge(self):
        def steps(app):
            app.click(*app.reveal("New theme").center)
            names = ("background", "surface 1", "surface 2", "surface 3", "surface 4", "text", "muted text",
                     "faint text", "hairline", "hairline strong", "accent", "second accent")
            labels = [app.reveal(n) for n in names]
            # One left edge per column, whatever the label's length.
            self.assertLessEqual(len({round(t.x0) for t in labels}), 3, labels)
            app.screenshot("loose_theme_editor_left")

        gui.run_window((1440, 900), ["--screen", "settings"], steps)


class EveryControlAnswers(unittest.TestCase):

    def test_a_failed_opener_says_so(self):
        folder = tempfile.mkdtemp(prefix="orv-gui-opener-")
        opener = os.path.join(folder, "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nexit 4\n")
        os.chmod(opener, stat.S_IRWXU)

        def steps(app):
            app.click_text("Open the website")
            error = app.find("the program that opens web addresses ended with code 4", exact=False)
            button = app.find("Open the website")
            self.assertLess(error.y0 - button.y1, 80, "beside the button")
            app.screenshot("loose_opener_failed")

        try:
            gui.run_window((1440, 900), ["--screen", "overview"], steps,
                           env={"PATH": folder + ":" + os.environ["PATH"]})
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_empty_names_say_why_nothing_was_created(self):
        def pack(app):
            app.click(*app.reveal("Create pack").center)
            app.find("Name the pack", exact=False)
            app.screenshot("loose_create_pack_empty")
            self.assertEqual(read_json(app.home, "workspace.json").get("customPacks", []), [])

        gui.run_window((1440, 900), ["--screen", "collections"], pack)

        home = gui.linked_home("http://127.0.0.1:1")
        write_json(home, "control.json", controls_test.linked_control("http://127.0.0.1:1"))

        def project(app):
            app.click(*app.reveal("Create project").center)
            app.find("Name the project to create it.")
            app.screenshot("loose_create_project_empty")
            app.click_text("Project name")
            app.type("Mobile")
            app.wait_gone("Name the project to create it.")

        try:
            gui.run_window((1440, 900), ["--screen", "workspace"], project, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_the_switch_label_toggles_and_esc_closes_the_picker_without_a_change(self):
        def steps(app):
            label = app.reveal("Reduce motion")
            app.click(*label.center)
            gui.wait_for(lambda: read_json(app.home, "workspace.json")["appearance"].get("reduceMotion"),
                         what="reduced motion saved")
            app.click(*app.reveal("New theme").center)
            row = app.reveal("background")
            before = right_of(app, "#", row)
            app.click(int(row.x0) + 118 + 8 + 9, row.center[1])  # the colour button right of the label
            app.screenshot("loose_picker_open")
            # A click inside the picker's square changes the colour; Esc takes the change back.
            app.click(int(row.x0) + 118 + 8 + 60, row.center[1] + 90)
            changed = gui.wait_for(lambda: (lambda t: t and t.text != before.text and t)(right_of(app, "#", row)),
                                   what="the colour to change")
            self.assertNotEqual(changed.text, before.text)
            app.key("Escape")
            gui.wait_for(lambda: (right_of(app, "#", row) or changed).text == before.text,
                         what="the colour to come back")
            app.screenshot("loose_picker_closed")

        gui.run_window((1440, 900), ["--screen", "settings"], steps)


class OvixStop(unittest.TestCase):

    def test_stop_shows_stopping_while_a_sidecar_that_ignores_sigterm_ends(self):
        before = set(ovix_test.sidecars())
        ours = set()
        folder = tempfile.mkdtemp(prefix="orv-gui-wrapper-")
        self.addCleanup(shutil.rmtree, folder, True)

        def steps(app):
            nonlocal ours
            log = os.path.join(app.home, "ovix.log")
            app.click_text("Start sidecar")
            ours = gui.wait_for(lambda: set(ovix_test.sidecars()) - before, what="the sidecar to start")
            group = os.getpgid(next(iter(ours)))
            gui.wait_for(lambda: os.path.exists(log) and "ignoring SIGTERM" in open(log).read(),
                         what="the sidecar's line in ovix.log")
            app.find("managed \u00b7 running")
            # A pass draws "stopping" only while the child runs its grace period out (half a
            # second): no settling after the click, and the text map is read as fast as it comes.
            app.click_text("Stop", wait=False)
            gui.wait_for(lambda: any(t.text == "stopping" for t in app.texts()), timeout=5, step=0.005,
                         what="the text 'stopping'")
            app.screenshot("loose_ovix_stopping")
            app.find("not started", timeout=10)
            gui.wait_for(lambda: not (set(ovix_test.sidecars()) & ours), timeout=10, what="the sidecar to end")
            gui.wait_for(lambda: not ovix_test.group_members(group), timeout=10, what="its whole group to end")

        try:
            # Through a wrapper that the stop's SIGTERM ends at once: the stand-in it started is
            # the one that ignores SIGTERM.
            gui.run_window((1440, 900), ["--screen", "ovix"], steps,
                           env={"ORVELANT_OVIX_SERVE": ovix_test.wrapper(folder), "OVIX_STANDIN": "ignore-term"})
        finally:
            for pid in set(ovix_test.sidecars()) & ours:
                os.kill(pid, signal.SIGKILL)


if __name__ == "__main__":
    unittest.main()
