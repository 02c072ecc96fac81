"""The Connect and Workbench screens in the real window: the clipboard after "Copy", the
connection test against this very binary, and a dry pass."""
import json
import os
import shutil
import sys
import tempfile
import tomllib
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

# Window points of the Workbench at 1440 x 900: its prompt field and its button. The Connect
# screen's buttons are found by their labels.
PROMPT = (145, 321)
DRY_PASS = (98, 386)


def toml_string(text):
    out = ""
    for ch in text:
        c = ord(ch)
        if ch == '"':
            out += '\\"'
        elif ch == "\\":
            out += "\\\\"
        elif c < 0x20 or c == 0x7F:
            out += {"\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r"}.get(ch, f"\\u{c:04X}")
        else:
            out += ch
    return out


class Shots(unittest.TestCase):
    def setUp(self):
        self.display = gui.Display(1440 + 16, 900 + 16)
        self.exe = os.path.realpath(gui.BINARY)

    def tearDown(self):
        self.display.close()

    def clipboard(self):
        return self.display.run("xclip", "-o", "-selection", "clipboard")

    def test_connect(self):
        app = gui.App(self.display, "--screen", "connect")
        try:
            self.display.run("xdotool", "mousemove", "0", "0")
            app.screenshot("connect_top")

            app.click_text("Copy", nth=3)  # Codex: the fourth snippet
            app.move_to(700, 870)
            app.screenshot("connect_codex_copied")
            expected = f'[mcp_servers.orvelant]\ncommand = "{toml_string(self.exe)}"\nargs = ["--mcp"]'
            self.assertEqual(self.clipboard(), expected)
            self.assertEqual(tomllib.loads(self.clipboard())["mcp_servers"]["orvelant"],
                             {"command": self.exe, "args": ["--mcp"]})

            app.click_text("Copy", nth=1)  # Cursor: the second
            app.move_to(700, 870)
            before = app.screenshot("connect_cursor_copied")
            server = json.loads(self.clipboard())["mcpServers"]["orvelant"]
            self.assertEqual(server, {"command": self.exe, "args": ["--mcp"]})

            app.click_text("Test connection")
            app.move_to(700, 870)
            # The line appears once the child has answered; the card grows by one line.
            gui.wait_for(lambda: not gui.same_picture(before, app.screenshot("connect_handshake")),
                         timeout=30, step=0.3, what="the handshake line")
        finally:
            self.assertEqual(app.close(), 0)

    def test_workbench(self):
        home = tempfile.mkdtemp(prefix="orv-gui-")
        try:
            app = gui.App(self.display, "--screen", "workbench", home=home)
            try:
                self.display.run("xdotool", "mousemove", "0", "0")
                app.screenshot("workbench_before_pass")
                app.click(*PROMPT)
                app.type("  two words  ")
                app.click(*DRY_PASS)
                app.move_to(700, 870)
                app.screenshot("workbench_after_pass")
            finally:
                self.assertEqual(app.close(), 0)
            with open(os.path.join(home, "workspace.json")) as f:
                runs = json.load(f)["runs"]
            mine = [r for r in runs if r.get("prompt") == "two words"]
            self.assertEqual(len(mine), 1, runs)
            self.assertEqual((mine[0]["skillName"], mine[0]["status"], mine[0]["source"]),
                             ("Mission Complete", "success", "workspace"))
        finally:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
