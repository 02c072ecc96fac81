"""The Connect and Workbench screens in the real window: the clipboard after "Copy", the
connection test against this very binary, and a dry pass."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import tomllib
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

# Window points of the Workbench at 1440 x 900: its prompt field and its button. The Connect
# screen's buttons are found by their labels.
PROMPT = (145, 321)
AGENT = os.path.join(os.path.dirname(__file__), "..", "interop", "snippet_agent.mjs")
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
        keys = tempfile.mkdtemp(prefix="orv-gui-keys-")
        app = gui.App(self.display, "--screen", "connect", env={"XDG_CONFIG_HOME": keys})
        try:
            self.display.run("xdotool", "mousemove", "0", "0")
            app.screenshot("connect_top")
            # The window's folders come from the environment: the agent's server gets the same.
            env = {"ORVELANT_HOME": app.home, "XDG_CONFIG_HOME": keys}

            # Codex's row, below the others now that the snippets carry the variables.
            codex = app.reveal("Codex")
            app.click(*self.copy_beside(app, codex).center)
            app.move_to(700, 870)
            app.screenshot("connect_codex_copied")
            expected = (f'[mcp_servers.orvelant]\ncommand = "{toml_string(self.exe)}"\nargs = ["--mcp"]\n'
                        f'env = {{ ORVELANT_HOME = "{toml_string(app.home)}", XDG_CONFIG_HOME = "{toml_string(keys)}" }}')
            self.assertEqual(self.clipboard(), expected)
            self.assertEqual(tomllib.loads(self.clipboard())["mcp_servers"]["orvelant"],
                             {"command": self.exe, "args": ["--mcp"], "env": env})

            cursor = app.reveal("Cursor")
            app.click(*self.copy_beside(app, cursor).center)
            app.move_to(700, 870)
            app.screenshot("connect_cursor_copied")
            server = json.loads(self.clipboard())["mcpServers"]["orvelant"]
            self.assertEqual(server, {"command": self.exe, "args": ["--mcp"], "env": env})
            self.register_and_write(self.clipboard(), app)

            button = app.reveal("Test connection")
            app.move_to(700, 870)
            before = app.screenshot("connect_before_test")
            app.click(*button.center)
            app.move_to(700, 870)
            # The line appears once the child has answered; the card grows by one line.
            gui.wait_for(lambda: not gui.same_picture(before, app.screenshot("connect_handshake")),
                         timeout=30, step=0.3, what="the handshake line")
        finally:
            self.assertEqual(app.close(), 0)
            shutil.rmtree(keys, ignore_errors=True)

    @staticmethod
    def copy_beside(app, label):
        """The "Copy" button on the row of a client's label."""
        middle = (label.y0 + label.y1) / 2
        return next(t for t in app.texts() if t.text == "Copy" and abs((t.y0 + t.y1) / 2 - middle) < 14)

    def register_and_write(self, snippet, app):
        """The snippet registered with a client that passes no environment of its own: the
        agent's note lands in the window's folder, and the window shows it."""
        work = tempfile.mkdtemp(prefix="orv-gui-agent-")
        try:
            with open(os.path.join(work, "snippet.json"), "w", encoding="utf-8") as f:
                f.write(snippet)
            done = subprocess.run(["node", AGENT, os.path.join(work, "snippet.json")],
                                  env={"PATH": os.environ["PATH"], "HOME": work},
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertFalse(json.loads(done.stdout)["note"]["isError"], done.stdout)
            with open(os.path.join(app.home, "workspace.json"), encoding="utf-8") as f:
                self.assertIn("Note from the agent", [n["title"] for n in json.load(f)["notes"]])
            self.assertFalse(os.path.exists(os.path.join(work, ".local")))
        finally:
            shutil.rmtree(work, ignore_errors=True)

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
