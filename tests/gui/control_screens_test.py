"""The Workspace, Contract and Integrations screens in the real window, against the stand-in
hosted workspace running as a process of its own."""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

TOKEN = gui.HOSTED_TOKEN
REVIEW_X, REVIEW_Y = 439, 430
REVIEW_TICK_X, REVIEW_TICK_Y = 57, 677


linked_home = gui.linked_home


class Shots(gui.HostedSuite):

    def run_app(self, size, home, screen, steps):
        gui.run_window(size, ["--screen", screen], steps, home=home)

    def test_screens(self):
        # A credentials.json this machine cannot read (a FIFO here) is said beside the link form,
        # nothing is sent, and linking again replaces the file.
        unreadable = tempfile.mkdtemp(prefix="orv-gui-unreadable-")
        credentials = os.path.join(unreadable, "credentials.json")
        os.mkfifo(credentials)

        def relink(app):
            app.find("credentials.json is not a regular file", exact=False)
            app.screenshot("workspace_unlinked_1440")
            self.assertEqual(self.hosted.sent("GET", "/api/me"), [])
            self.assertTrue(stat.S_ISFIFO(os.stat(credentials).st_mode))
            app.click_text("orv_ws_\u2026")
            app.type(TOKEN)
            app.click_text("Link workspace")
            app.find("Unlink")
            app.wait_gone("credentials.json is not a regular file", exact=False)
            self.assertTrue(self.hosted.sent("GET", "/api/me"))
            self.assertTrue(stat.S_ISREG(os.stat(credentials).st_mode))
        try:
            gui.run_window((1440, 900), ["--screen", "workspace"], relink, home=unreadable,
                           env={"ORVELANT_CLOUD": self.hosted.base})
        finally:
            shutil.rmtree(unreadable, ignore_errors=True)
        home = linked_home(self.hosted.base)
        try:
            def sync_wide(app):
                app.click(102, 445)  # "Sync workspace"
                path = app.screenshot("workspace_linked_1440")
                self.assertFalse(gui.uniform(path))
            self.run_app((1440, 900), home, "workspace", sync_wide)
            with open(os.path.join(home, "control.json")) as f:
                control = json.load(f)
            self.assertEqual(control["account"]["projectId"], "p1")  # the click synced

            self.run_app((900, 900), home, "workspace", lambda app: app.screenshot("workspace_linked_900"))
            self.run_app((1440, 900), home, "contract", lambda app: app.screenshot("contract_wide"))
            self.run_app((900, 900), home, "contract", lambda app: app.screenshot("contract_narrow"))

            def review(app):
                app.screenshot("integrations_cards")
                app.click(REVIEW_X, REVIEW_Y)  # "Review" on the first code-host card
                app.move_to(700, 500)
                app.display.run("xdotool", "click", "--repeat", "12", "--delay", "30", "5")  # scroll down
                app.click(REVIEW_TICK_X, REVIEW_TICK_Y)  # tick the first scope
                app.move_to(1000, 300)
                app.screenshot("integrations_review")
            self.run_app((1440, 900), home, "integrations", review)
        finally:
            shutil.rmtree(home, ignore_errors=True)

if __name__ == "__main__":
    unittest.main()
