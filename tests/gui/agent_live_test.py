"""An agent works on the window's data folder while the window is open: what its MCP server
saves shows in the window without input to it; and the idea graph of a large brain is laid out
without holding up the window's passes."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

SIZE = (1440, 900)
# The Brain editor at 1440 × 900: the Title field and the "Write note" button.
TITLE_AT = (1037, 432)
WRITE_NOTE_AT = (771, 599)
BODY_AT = (1037, 480)
# A window short enough that the Brain page scrolls; scrolled to its end, the same two.
SHORT = (1440, 600)
SCROLLED_TITLE_AT = (1055, 325)
SCROLLED_WRITE_NOTE_AT = (767, 492)


def counters(app):
    """The figures of the latest pass the window published on its test channel."""
    return app.figures()


class Agent:
    """An MCP server process on the folder, as an agent client starts it."""

    def __init__(self, home):
        env = dict(os.environ, ORVELANT_HOME=home)
        env.pop("WENDIMOOR_HOME", None)
        self.proc = subprocess.Popen([gui.BINARY, "--mcp"], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.next_id = 1
        self.request("initialize", {"protocolVersion": "2024-11-05", "capabilities": {},
                                    "clientInfo": {"name": "gui-test", "version": "1"}})
        self.proc.stdin.write(json.dumps({"jsonrpc": "2.0", "method": "notifications/initialized"}) + "\n")
        self.proc.stdin.flush()

    def request(self, method, params):
        self.next_id += 1
        self.proc.stdin.write(json.dumps({"jsonrpc": "2.0", "id": self.next_id, "method": method,
                                          "params": params}) + "\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def call(self, name, arguments):
        answer = self.request("tools/call", {"name": name, "arguments": arguments})
        assert not answer["result"]["isError"], answer
        return answer["result"]["content"][0]["text"]

    def close(self):
        self.proc.stdin.close()
        assert self.proc.wait(timeout=20) == 0


def notes_on_disk(home):
    with open(os.path.join(home, "workspace.json")) as f:
        return [n["title"] for n in json.load(f)["notes"]]


class AgentLoop(threading.Thread):
    """An agent routing tasks and writing notes without a pause until stopped; remembers the
    titles of the notes it was told were written."""

    def __init__(self, home):
        super().__init__(daemon=True)
        self.agent = Agent(home)
        self.halt = threading.Event()
        self.written = []
        self.error = None

    def run(self):
        try:
            while not self.halt.is_set():
                self.agent.call("route_task", {"task": "add a cache in front of the billing service",
                                               "install": False})
                title = f"Agent loop note {len(self.written)}"
                self.agent.call("brain_write", {"title": title, "body": "written while the user works"})
                self.written.append(title)
        except Exception as e:  # noqa: BLE001 - reported by stop()
            self.error = e

    def stop(self):
        self.halt.set()
        self.join(timeout=60)
        self.agent.close()
        if self.error:
            raise self.error


def large_brain_home(n):
    home = tempfile.mkdtemp(prefix="orv-gui-")
    notes = [{"id": f"note_{i}", "title": f"Note {i}", "body": f"leans on [[Note {(i * 7 + 1) % n}]]",
              "tags": [], "createdAt": 1700000000000 + i, "updatedAt": 1700000000000 + i}
             for i in range(n)]
    ws = {"schemaVersion": 2, "revision": 1, "name": "Large brain", "createdAt": 1700000000000,
          "installed": [], "runs": [], "notes": notes}
    with open(os.path.join(home, "workspace.json"), "w") as f:
        json.dump(ws, f)
    return home


def write_note_in_window(app, title, title_at=TITLE_AT, button_at=WRITE_NOTE_AT):
    app.click(*title_at)
    app.type(title)
    app.click(*button_at)


class AgentLive(unittest.TestCase):
    def test_an_agents_saves_show_without_input(self):
        def steps(app):
            app.display.run("xdotool", "mousemove", "0", "0")
            start = counters(app)
            self.assertEqual(start["disk_reads"], 0)
            agent = Agent(app.home)
            try:
                agent.call("brain_write", {"title": "Written by the agent", "body": "From an MCP client."})
                gui.wait_for(lambda: counters(app)["notes"] == start["notes"] + 1, timeout=30,
                             what="the agent's note in the window")
                app.screenshot("agent_live_brain")
                app.key("g", "o")
                before = app.screenshot("agent_live_overview_before")
                calls = counters(app)["agent_calls_24h"]
                for name, args in [("list_categories", {}), ("search_skills", {"query": "cache"}),
                                   ("brain_graph", {}), ("workspace_manifest", {}), ("presets", {})]:
                    agent.call(name, args)
                gui.wait_for(lambda: counters(app)["agent_calls_24h"] == calls + 5, timeout=30,
                             what="five more agent calls in the window")
                app.display.run("xdotool", "mousemove", "0", "0")
                after = app.screenshot("agent_live_overview_after")
                self.assertFalse(gui.same_picture(before, after))
            finally:
                agent.close()
            app.key("g", "g")
            write_note_in_window(app, "Typed in the window")
            titles = gui.wait_for(lambda: "Typed in the window" in notes_on_disk(app.home) and notes_on_disk(app.home),
                                  timeout=30, what="the typed note on disk")
            self.assertIn("Written by the agent", titles)
            app.screenshot("agent_live_both_notes")

            # The agent rewrites the open note while the user edits it: the edits stay, with a notice.
            with open(os.path.join(app.home, "workspace.json")) as f:
                typed = next(n for n in json.load(f)["notes"] if n["title"] == "Typed in the window")
            app.click(*BODY_AT)
            app.type("still typing")
            before = app.screenshot("agent_live_editing")
            reads = counters(app)["disk_reads"]
            agent = Agent(app.home)
            try:
                agent.call("brain_write", {"id": typed["id"], "title": typed["title"], "body": "Rewritten by the agent"})
            finally:
                agent.close()
            app.wait_pass(lambda p: p["disk_reads"] > reads and p.settled, what="the agent's rewrite read in")
            self.assertFalse(gui.same_picture(before, app.screenshot("agent_live_rewritten")), "the notice")
            app.move_to(1430, 10)
            app.screenshot("agent_live_rewritten")
        gui.run_window(SIZE, ["--screen", "brain"], steps)

    def test_settings_hold_while_an_agent_writes_in_a_loop(self):
        """Renames, theme picks, the density and a mute on Settings, each with an agent's tool
        calls saving all the while: workspace.json holds every last choice after the close, and
        every note the agent was told it wrote."""
        loop = {}
        home = tempfile.mkdtemp(prefix="orv-gui-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)

        def steps(app):
            probe = Agent(app.home)
            try:
                preset = json.loads(probe.call("presets", {}))["presets"][0]
            finally:
                probe.close()
            loop["preset"] = preset["id"]
            loop["agent"] = AgentLoop(app.home)
            loop["agent"].start()
            gui.wait_for(lambda: len(loop["agent"].written) >= 2, timeout=60, what="the agent's loop going")
            for i in range(3):
                name_field = app.reveal(f"Renamed {i}" if i else "Orvelant Lab")
                app.click(*name_field.center)
                app.display.run("xdotool", "key", "--window", app.window, "ctrl+a")
                app.type(f"Renamed {i + 1}")
                app.find(f"Renamed {i + 1}")
            for theme in ["Ice", "Ember", "Ulmere"]:
                app.click(*app.reveal(theme).center)
                time.sleep(0.3)  # a few of the agent's saves between the picks
            app.click(*app.reveal("Compact").center)
            app.screenshot("settings_during_agent_loop")
            app.click(*app.reveal(preset["name"]).center)
            app.click(*app.reveal("Mute preset").center)
            app.find("Unmute preset")
            app.key("g", "m")
            app.reveal("Renamed 3")
            written = len(loop["agent"].written)
            gui.wait_for(lambda: len(loop["agent"].written) >= written + 3, timeout=60,
                         what="more of the agent's saves after the last choice")
            loop["agent"].stop()
        gui.run_window(SIZE, ["--screen", "settings"], steps, home=home)

        with open(os.path.join(home, "workspace.json")) as f:
            ws = json.load(f)
        self.assertEqual(ws["name"], "Renamed 3")
        self.assertEqual(ws["appearance"]["theme"], "ulmere")
        self.assertEqual(ws["appearance"]["accent"], "violet")
        self.assertEqual(ws["appearance"]["density"], "compact")
        self.assertIn(loop["preset"], ws.get("mutedPresets", []))
        titles = {n["title"] for n in ws["notes"]}
        self.assertFalse([t for t in loop["agent"].written if t not in titles])

    def test_a_large_brain_scrolls_and_writes_without_holding_up_passes(self):
        home = large_brain_home(2000)

        def steps(app):
            app.display.run("xdotool", "mousemove", "0", "0")
            first = app.wait_progress(lambda c: c["layout_pending"] == 0 and c["layout_runs"] >= 1, ("layout_steps",),
                                      what="the first layout")
            top = app.screenshot("large_brain_top")
            app.wheel(700, 400, 10)  # to the end of the page
            app.display.run("xdotool", "mousemove", "0", "0")
            scrolled = app.screenshot("large_brain_scrolled")
            self.assertFalse(gui.same_picture(top, scrolled))
            after_scroll = counters(app)
            self.assertEqual(after_scroll["layout_runs"], first["layout_runs"])
            self.assertGreater(after_scroll["passes"], first["passes"])

            write_note_in_window(app, "One more idea", SCROLLED_TITLE_AT, SCROLLED_WRITE_NOTE_AT)
            # While the new layout is made on its worker, the window keeps drawing passes.
            done = app.wait_progress(lambda c: c["layout_runs"] > first["layout_runs"] and c["layout_pending"] == 0,
                                     ("layout_steps",), what="the layout after Write note")
            self.assertEqual(done["layout_runs"], first["layout_runs"] + 1)
            self.assertGreaterEqual(done["passes_during_layout"], 3)
            self.assertIn("One more idea", notes_on_disk(app.home))
            app.screenshot("large_brain_written")
        gui.run_window(SHORT, ["--screen", "brain"], steps, home=home)


if __name__ == "__main__":
    unittest.main()
