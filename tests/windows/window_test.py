"""The Windows program's window under Wine on Xvfb: every screen reached by keys and pointer and
photographed, a combo box opened and an entry picked, a note in CJK and emoji written through the
clipboard into the prefix's own data folder, the window dragged by its title strip and resized
by its edge grips, ended by a stop request, and closed by its close control.

ORVELANT_EXE names orvelant-native.exe and ORVELANT_WINE_RUN the script that runs it under Wine
(it makes the tests' Wine prefix, which each display here copies into a prefix of its own).
"""
import getpass
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "gui"))
import gui  # noqa: E402
import wine_prefix  # noqa: E402

EXE = os.environ["ORVELANT_EXE"]
WINE_RUN = os.environ["ORVELANT_WINE_RUN"]
WINE = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else shutil.which("wine64")
SERVER = "/usr/lib/wine/wineserver" if os.path.exists("/usr/lib/wine/wineserver") else shutil.which("wineserver")
CACHE = os.environ.get("ORVELANT_DEPS_CACHE") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "orvelant")
# The tests' shared prefix, where the run script makes it.
TEMPLATE = os.environ.get("WINEPREFIX") or os.path.join(CACHE, "wine-prefix")

# The screens a "g" key sequence opens, by the letter after it; Connect has none and is reached
# by the pointer from the Overview.
SCREENS = [("overview", "o", "Overview"), ("workspace", "a", "Workspace"), ("contract", "t", "Contract"),
           ("integrations", "i", "Integrations"), ("pipelines", "p", "Pipelines"), ("approvals", "v", "Approvals"),
           ("skills", "s", "Skill Hub"), ("brain", "g", "Brain"), ("collections", "c", "Collections"),
           ("workbench", "w", "Workbench"), ("runs", "r", "Runs"), ("settings", "m", "Settings"),
           ("ovix", "l", "Ovix")]
TEXT = "\u65e5\u672c\u8a9e\u306e\u30e1\u30e2 \U0001F680 \ud55c\uad6d\uc5b4"


class Prefix:
    """A Wine prefix of one display's own: a copy of the tests' prefix (the system's files
    linked, not copied), with no data folder yet, and its own Wine server."""

    def __init__(self):
        subprocess.run([WINE_RUN, EXE, "--version"], check=True, capture_output=True, timeout=600)
        self.path = tempfile.mkdtemp(prefix="orv-wine-")
        wine_prefix.copy_prefix(TEMPLATE, self.path)
        self.data = os.path.join(self.path, "drive_c", "users", getpass.getuser(), "AppData", "Roaming", "Orvelant")
        shutil.rmtree(self.data, ignore_errors=True)
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        for k in ("ORVELANT_HOME", "WENDIMOOR_HOME"):
            self.env.pop(k, None)

    def workspace(self):
        with open(os.path.join(self.data, "workspace.json"), encoding="utf-8") as f:
            return json.load(f)

    def close(self):
        subprocess.run([SERVER, "-k"], env=self.env, capture_output=True)
        subprocess.run([SERVER, "-w"], env=self.env, capture_output=True, timeout=60)
        shutil.rmtree(self.path, ignore_errors=True)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class WineApp(gui.App):
    """The .exe's window under Wine; its data folder is the prefix's own."""

    def __init__(self, display, prefix, *args, exe=EXE, env=None):
        self.display = display
        self.prefix = prefix
        self.home = prefix.data
        self.own_home = False
        self.channel_dir = tempfile.mkdtemp(prefix="orv-gui-channel-")
        self.channel_path = os.path.join(self.channel_dir, "channel.txt")
        env = dict(prefix.env, DISPLAY=display.name, ORVELANT_TEST_CHANNEL=windows_path(self.channel_path),
                   **(env or {}))
        self.stderr = tempfile.TemporaryFile()
        self.started = time.monotonic()
        self.proc = subprocess.Popen([WINE, exe, *args], env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.window = gui.wait_for(self._find, timeout=180, what="the window named Orvelant")
        self.settle(timeout=120)
        self.first_frame_s = time.monotonic() - self.started

    def returned(self, code):
        """The exit code the program returned, given its process's status `code`. Once the last
        thread of a process has ended, Wine's server kills what is left of it after about half a
        second; the teardown of the system's libraries that runs then (the GL driver's among them)
        can outlast that on a busy machine, and the status is SIGKILL although the program had
        returned. The window writes the code it returns beside its test channel: with that file,
        a SIGKILL status gives way to it; without, a SIGKILL stays what it was."""
        if code != -signal.SIGKILL:
            return code
        try:
            with open(self.channel_path + ".exit", encoding="utf-8") as f:
                returned = int(f.read())
        except (OSError, ValueError):
            return code
        sys.stderr.write(f"the program returned {returned}; Wine's server then ended what was left of its process\n")
        return returned

    def close_by_control(self, timeout=60):
        """Clicks the title bar's close control and gives the exit code."""
        _, _, w, _ = self.geometry()
        self.click(w - 34, 25)
        try:
            code = self.returned(self.proc.wait(timeout=timeout))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("the window did not close from its close control")
        # What the program (and Wine, where a test asks it to trace) wrote.
        self.stderr.seek(0)
        self.said = self.stderr.read().decode(errors="replace")
        if code != 0:
            # What the program said of its end, and its crash log, before the prefix goes.
            said = self.said
            crash = os.path.join(self.prefix.data, "crash.log")
            if os.path.exists(crash):
                with open(crash, encoding="utf-8", errors="replace") as f:
                    said += "\ncrash.log:\n" + f.read()
            sys.stderr.write(f"the window ended with {code}; it said:\n{said}\n")
        self.stderr.close()
        shutil.rmtree(self.channel_dir, ignore_errors=True)
        return code


def paste(app, text):
    """Puts `text` on the X clipboard (xclip stays behind as its owner) and pastes it: Wine hands
    it to the program as the Windows clipboard's Unicode text."""
    p = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=app.display.env)
    p.communicate(text.encode(), timeout=10)
    time.sleep(0.3)
    app.key("ctrl+v")


class WindowSuite(unittest.TestCase):
    """One display and one prefix for the class; a window per test."""

    @classmethod
    def setUpClass(cls):
        cls.d = gui.Display()
        cls.prefix = Prefix()

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()
        cls.d.close()

    def away(self, app):
        app.display.run("xdotool", "mousemove", "0", "0")
        time.sleep(0.2)


class Screens(WindowSuite):
    def test_every_screen_by_keys_and_connect_by_pointer(self):
        app = WineApp(self.d, self.prefix)
        print(f"first frame under Wine after {app.first_frame_s:.2f} s", file=sys.stderr)
        try:
            # The first size from the desktop's work area, as on Linux for this screen.
            self.assertEqual(app.geometry(), (240, 90, 1440, 900))
            for name, letter, title in SCREENS:
                app.key("g", letter)
                app.find(title)
                self.away(app)
                self.assertFalse(gui.uniform(app.screenshot(f"windows-{name}")))
            app.key("g", "o")
            app.click_text("Open Connect")
            app.find("Connect")
            app.find("--mcp", exact=False)
            self.away(app)
            app.screenshot("windows-connect")
            # Back through the history with the key, as on Linux.
            app.key("bracketleft")
            app.find("Open Connect")
        finally:
            self.assertEqual(app.close_by_control(), 0)


class KeptPrograms(WindowSuite):
    def test_a_second_start_takes_the_renderers_programs_and_its_first_atlas_back(self):
        counts = []
        for _ in range(2):
            app = WineApp(self.d, self.prefix)
            try:
                f = app.figures()
                counts.append((f["programs_kept"], f["programs_built"], f["atlas_kept"]))
            finally:
                self.assertEqual(app.close_by_control(), 0)
        self.assertEqual(sum(counts[0][:2]), 3)
        self.assertEqual(counts[1], (3, 0, 1))


class Registered(WindowSuite):
    AGENT = os.path.join(os.path.dirname(__file__), "..", "interop", "snippet_agent.mjs")

    def test_the_connect_snippet_starts_the_agents_server_on_the_windows_folder(self):
        """The Cursor snippet, copied from the window, registered with a client that passes no
        environment of its own: the agent's note lands in the window's folder, not in the one
        the client's fixed environment would give."""
        if not shutil.which("node"):
            self.skipTest("node is not installed")
        home = tempfile.mkdtemp(prefix="orv-wine-home-")
        work = tempfile.mkdtemp(prefix="orv-wine-agent-")
        try:
            app = WineApp(self.d, self.prefix, "--screen", "connect", env={"ORVELANT_HOME": windows_path(home)})
            try:
                app.click_text("Copy", nth=1)
                clip = lambda: self.d.run("xclip", "-o", "-selection", "clipboard", check=False)
                snippet = gui.wait_for(lambda: clip() if '"mcpServers"' in (clip() or "") else None,
                                       what="the snippet on the clipboard")
            finally:
                self.assertEqual(app.close_by_control(), 0)
            server = json.loads(snippet)["mcpServers"]["orvelant"]
            self.assertEqual(server["env"], {"ORVELANT_HOME": windows_path(home)})
            with open(os.path.join(work, "snippet.json"), "w", encoding="utf-8") as f:
                f.write(snippet)
            # Wine itself needs its prefix; the program gets what the client passes.
            launcher = ["env", "WINEPREFIX=" + self.prefix.path, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", WINE]
            fixed = {"PATH": os.environ["PATH"], "HOME": work}
            done = subprocess.run(["node", self.AGENT, os.path.join(work, "snippet.json"), *launcher], env=fixed,
                                  capture_output=True, text=True, timeout=300)
            self.assertEqual(done.returncode, 0, done.stderr)
            answers = json.loads(done.stdout)
            self.assertFalse(answers["note"]["isError"], answers)
            with open(os.path.join(home, "workspace.json"), encoding="utf-8") as f:
                titles = [n["title"] for n in json.load(f)["notes"]]
            self.assertIn("Note from the agent", titles)
            other = os.path.join(self.prefix.data, "workspace.json")
            if os.path.exists(other):
                with open(other, encoding="utf-8") as f:
                    self.assertNotIn("Note from the agent", [n["title"] for n in json.load(f)["notes"]])
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(work, ignore_errors=True)


class Combo(WindowSuite):
    def test_the_trigger_combo_opens_and_an_entry_is_picked(self):
        os.makedirs(self.prefix.data, exist_ok=True)
        base = "http://127.0.0.1:9"
        with open(os.path.join(self.prefix.data, "credentials.json"), "w") as f:
            json.dump({"token": gui.HOSTED_TOKEN, "base": base}, f)
        sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "gui"))
        import controls_test  # the linked workspace's cached project, as the Linux test uses it
        with open(os.path.join(self.prefix.data, "control.json"), "w") as f:
            json.dump(controls_test.linked_control(base), f)
        app = WineApp(self.d, self.prefix, "--screen", "pipelines")
        try:
            app.click_text("Edit")
            box = app.click_text("manual")
            gui.wait_for(lambda: any(t.text == "schedule" and t.y0 >= box.y1 - 1 for t in app.texts()),
                         what="the combo's entries below it")
            app.screenshot("windows-combo-open")
            entry = next(t for t in app.texts() if t.text == "schedule" and t.y0 >= box.y1 - 1)
            app.click(*entry.center)
            gui.wait_for(lambda: not any(t.text == "manual" for t in app.texts()), what="the picked entry")
            app.find("schedule")
            self.away(app)
            app.screenshot("windows-combo-picked")
        finally:
            self.assertEqual(app.close_by_control(), 0)
            for name in ("credentials.json", "control.json"):
                with_path = os.path.join(self.prefix.data, name)
                if os.path.exists(with_path):
                    os.remove(with_path)


class Note(WindowSuite):
    TITLE, BODY, WRITE_NOTE = (800, 421), (800, 470), (770, 587)

    def test_a_cjk_and_emoji_note_reaches_workspace_json(self):
        app = WineApp(self.d, self.prefix, "--screen", "brain")
        try:
            app.click(*self.TITLE)
            # Pasted once: a chord whose Ctrl comes up in the pass after its V must still paste.
            paste(app, TEXT)
            app.find(TEXT, exact=False)
            app.click(*self.BODY)
            app.type("typed under wine 42")
            app.find("typed under wine 42", exact=False)
            # A line break that is a lone CR is one as much as CR LF is.
            paste(app, "\rsecond line")
            app.find("second line", exact=False)
            app.click(*self.WRITE_NOTE)
            gui.wait_for(lambda: any(n["title"] == TEXT for n in self.prefix.workspace()["notes"]),
                         timeout=30, what="the note in workspace.json")
            app.find(TEXT, exact=False)
            self.away(app)
            app.screenshot("windows-brain-note")
        finally:
            self.assertEqual(app.close_by_control(), 0)
        notes = [n for n in self.prefix.workspace()["notes"] if n["title"] == TEXT]
        self.assertEqual(len(notes), 1)
        self.assertEqual(notes[0]["body"], "typed under wine 42\nsecond line")
        # The file itself holds the characters as UTF-8, not escaped or in a code page.
        with open(os.path.join(self.prefix.data, "workspace.json"), "rb") as f:
            self.assertIn(TEXT.encode("utf-8"), f.read())


class Close(WindowSuite):
    def test_the_controller_library_stays_loaded_until_the_process_ends(self):
        """The window library loads a game controller library at its start and frees it at its
        end. Wine's copy runs a thread that, as the library is freed, may still be in its code
        when the loader unmaps it: a close then ends with an access violation, once in a dozen
        closes or so. The window keeps it loaded, which the loader's trace shows every time."""
        app = WineApp(self.d, self.prefix, env={"WINEDEBUG": "+pid,+loaddll"})
        self.assertEqual(app.close_by_control(), 0)
        # The trace holds Wine's own services too: only the program's process counts.
        loaded = [line for line in app.said.splitlines() if os.path.basename(EXE) + '" at' in line]
        self.assertTrue(loaded, "no loader trace from the program")
        ours = loaded[0].split(":", 1)[0] + ":"
        controller = [line for line in app.said.splitlines() if line.startswith(ours) and "\\xinput" in line.lower()]
        self.assertTrue(any("Loaded L" in line for line in controller), controller)
        self.assertFalse(any("Unloaded module" in line for line in controller), controller)


class Drag(WindowSuite):
    def test_the_title_strip_moves_the_window_through_the_system_loop(self):
        app = WineApp(self.d, self.prefix)
        try:
            x, y, w, h = app.geometry()
            app.move_to(300, 20)
            self.d.run("xdotool", "mousedown", "1")
            time.sleep(0.2)
            for _ in range(10):
                self.d.run("xdotool", "mousemove_relative", "--", "10", "5")
                time.sleep(0.05)
            time.sleep(0.3)
            self.d.run("xdotool", "mouseup", "1")
            # The grabbed point stays under the pointer: the window moved by the pointer's travel.
            gui.wait_for(lambda: app.geometry() == (x + 100, y + 50, w, h), timeout=20, what="the moved window")
            app.screenshot("windows-dragged")
            # The window still takes clicks after the system's loop has ended.
            app.key("g", "r")
            app.find("Runs")
        finally:
            self.assertEqual(app.close_by_control(), 0)


class Resize(WindowSuite):
    def drag(self, app, x, y, dx, dy):
        """Presses at (x, y) of the window and moves the pointer by (dx, dy) in ten steps."""
        app.move_to(x, y)
        self.d.run("xdotool", "mousedown", "1")
        time.sleep(0.2)
        for _ in range(10):
            self.d.run("xdotool", "mousemove_relative", "--", str(dx // 10), str(dy // 10))
            time.sleep(0.05)
        time.sleep(0.3)
        self.d.run("xdotool", "mouseup", "1")

    def test_the_edge_grips_resize_the_window_through_the_system_loop(self):
        app = WineApp(self.d, self.prefix)
        try:
            x, y, w, h = app.geometry()
            # The lower right corner: the size follows the pointer, the window stays put.
            self.drag(app, w - 2, h - 2, -100, -50)
            gui.wait_for(lambda: app.geometry() == (x, y, w - 100, h - 50), timeout=20, what="the smaller window")
            # The left edge: that edge follows the pointer, the right edge stays.
            self.drag(app, 2, (h - 50) // 2, 60, 0)
            gui.wait_for(lambda: app.geometry() == (x + 60, y, w - 160, h - 50), timeout=20, what="the narrower window")
            app.screenshot("windows-resized")
            # The screen is laid out for the new size and still takes keys.
            app.key("g", "r")
            app.find("Runs")
        finally:
            self.assertEqual(app.close_by_control(), 0)


class Stop(WindowSuite):
    def test_a_stop_request_ends_the_window_cleanly(self):
        # A windowed program has no console to get Ctrl+C from: the system asks it to stop by
        # closing its window, as taskkill without /f does. The window leaves its loop, saves what
        # is unsaved and exits 0.
        app = WineApp(self.d, self.prefix)
        app.key("g", "r")
        app.find("Runs")
        subprocess.run([WINE, "taskkill", "/im", os.path.basename(EXE)], env=self.prefix.env, capture_output=True, timeout=120)
        try:
            code = app.returned(app.proc.wait(timeout=60))
        except subprocess.TimeoutExpired:
            app.proc.kill()
            app.proc.wait()
            raise AssertionError("the window did not end on the stop request")
        app.stderr.seek(0)
        self.assertEqual(code, 0, app.stderr.read().decode(errors="replace"))
        self.assertEqual(self.prefix.workspace()["name"], "Orvelant Lab")


HELPER = os.environ.get("ORVELANT_SESSION_HELPER")
WAITING = "waiting for another program to let go of workspace.json"


def helper(prefix, *args):
    """The helper program under Wine in the display's prefix, its output read line by line."""
    return subprocess.Popen([WINE, HELPER, *args], env=prefix.env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def note_bodies(prefix):
    return {n["title"]: n["body"] for n in prefix.workspace()["notes"]}


class SessionEnd(WindowSuite):
    """What the system tells a windowed program as the session ends: first the question (the
    window never holds the session up), then the end, after which the process may go at once.
    The window saves the editor's note before it answers the end."""

    def end_with_note(self, title, end):
        """Types a note's title and body in a window on Brain without writing it, runs `end`,
        and gives the window's exit code once it has ended."""
        app = WineApp(self.d, self.prefix, "--screen", "brain")
        try:
            app.click(*Note.TITLE)
            app.type(title)
            app.click(*Note.BODY)
            app.type("typed before the end")
            app.find("typed before the end", exact=False)
            end()
            # The save happened before the window answered the end.
            self.assertEqual(note_bodies(self.prefix).get(title), "typed before the end")
            return app.returned(app.proc.wait(timeout=60))
        finally:
            if app.proc.poll() is None:
                app.proc.kill()
                app.proc.wait()
            app.stderr.close()

    def test_wines_end_of_session_writes_the_editors_note(self):
        # Wine's own end of the session sends both messages to every window, then ends the
        # processes that are left: the exit code is Wine's.
        def wineboot():
            ended = subprocess.run([WINE, "wineboot", "--end-session"], env=self.prefix.env, capture_output=True,
                                   timeout=120)
            self.assertEqual(ended.returncode, 0, ended.stderr)
        self.end_with_note("session ended", wineboot)

    @unittest.skipUnless(HELPER, "ORVELANT_SESSION_HELPER names no helper program")
    def test_a_log_off_told_by_another_program_writes_the_note_and_the_window_then_ends(self):
        def log_off():
            ended = helper(self.prefix, "end-session", "logoff")
            out, err = ended.communicate(timeout=120)
            self.assertEqual(ended.returncode, 0, err)
            self.assertEqual(out.split(), ["may", "end:", "1", "ended"])
        self.assertEqual(self.end_with_note("logged off", log_off), 0)


@unittest.skipUnless(HELPER, "ORVELANT_SESSION_HELPER names no helper program")
class HeldFile(WindowSuite):
    def test_the_window_keeps_drawing_while_another_program_holds_workspace_json(self):
        app = WineApp(self.d, self.prefix, "--screen", "brain")
        release = os.path.join(tempfile.mkdtemp(prefix="orv-wine-release-"), "release")
        self.addCleanup(shutil.rmtree, os.path.dirname(release), True)
        holder = helper(self.prefix, "hold", windows_path(os.path.join(self.prefix.data, "workspace.json")),
                        windows_path(release))
        try:
            self.assertEqual(holder.stdout.readline().strip(), "held")
            app.click(*Note.TITLE)
            app.type("written while held")
            app.click(*Note.WRITE_NOTE, wait=False)
            # The status line says what the save waits for, and the window goes on drawing and
            # taking input meanwhile: its passes keep coming.
            app.find(WAITING, exact=False, timeout=60)
            passes = app.figures()["passes"]
            app.let_pass(40)
            app.click(*Note.BODY)
            app.type("more while held")
            self.assertGreaterEqual(app.figures()["passes"], passes + 40)
            self.assertNotIn("written while held", note_bodies(self.prefix))
            self.away(app)
            app.screenshot("windows-save-waits-for-holder")
        finally:
            with open(release, "w"):
                pass
            holder.communicate(timeout=60)
        # Once the holder lets go, the next pass's save writes the note and the wait is over.
        gui.wait_for(lambda: "written while held" in note_bodies(self.prefix), timeout=60,
                     what="the note in workspace.json after the release")
        app.wait_gone(WAITING, exact=False, timeout=60)
        app.click(*Note.WRITE_NOTE)
        gui.wait_for(lambda: note_bodies(self.prefix).get("written while held") == "more while held", timeout=60,
                     what="the body written after the release")
        self.assertEqual(app.close_by_control(), 0)


def sidecars():
    """Pids of the stand-in sidecars running under Wine."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as f:
                cmd = f.read()
            with open(f"/proc/{name}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if b"ovix-serve.exe" in cmd and state != "Z":
            found.append(int(name))
    return found


class Sidecar(WindowSuite):
    def test_the_standin_is_found_in_the_venv_started_logged_and_ended_with_a_killed_window(self):
        # The program in a folder of its own, the stand-in in the virtual environment beside it,
        # where the window looks first.
        folder = tempfile.mkdtemp(prefix="orv-wine-program-")
        self.addCleanup(shutil.rmtree, folder, True)
        exe = os.path.join(folder, "orvelant-native.exe")
        os.link(EXE, exe) if os.stat(EXE).st_dev == os.stat(folder).st_dev else shutil.copy2(EXE, exe)
        scripts = os.path.join(folder, ".venv-ovix", "Scripts")
        os.makedirs(scripts)
        shutil.copy2(os.environ["ORV_OVIX_SERVE_BINARY"], os.path.join(scripts, "ovix-serve.exe"))
        before = set(sidecars())
        app = WineApp(self.d, self.prefix, "--screen", "ovix", exe=exe)
        ours = set()
        try:
            app.find(".venv-ovix", exact=False)
            if not set(sidecars()) - before:
                app.click_text("Start sidecar")
            ours = gui.wait_for(lambda: set(sidecars()) - before, timeout=60, what="the sidecar to start")
            log = os.path.join(self.prefix.data, "ovix.log")
            def logged():
                if not os.path.exists(log):
                    return ""
                with open(log, errors="replace") as f:
                    return f.read()
            gui.wait_for(lambda: "ovix stand-in started" in logged(), timeout=30, what="the sidecar's output in ovix.log")
            # Both of its streams reach the log.
            gui.wait_for(lambda: "waiting to be ended" in logged(), timeout=10, what="its standard error in ovix.log")
            self.away(app)
            app.screenshot("windows-ovix-sidecar")
        finally:
            # Killed outright: the job the sidecar runs in ends it with the window.
            app.proc.kill()
            app.proc.wait()
            app.stderr.close()
        try:
            gui.wait_for(lambda: not (set(sidecars()) & ours), timeout=30, what="the sidecar to end with the window")
        finally:
            for pid in set(sidecars()) & ours:
                os.kill(pid, 9)

    def test_stop_ends_every_process_a_wrapper_started(self):
        # The sidecar as a wrapper often is: a batch file that starts the server and waits for it,
        # so the server is the window's grandchild. Stop ends both, after the same grace.
        folder = tempfile.mkdtemp(prefix="orv-wine-wrapper-")
        self.addCleanup(shutil.rmtree, folder, True)
        serve = os.path.join(folder, "ovix-serve.exe")
        shutil.copy2(os.environ["ORV_OVIX_SERVE_BINARY"], serve)
        wrapper = os.path.join(folder, "ovix-wrapper.bat")
        with open(wrapper, "w", newline="\r\n") as f:
            f.write(f'@echo off\n"{windows_path(serve)}"\n')
        before = set(sidecars())
        app = WineApp(self.d, self.prefix, "--screen", "ovix", env={"ORVELANT_OVIX_SERVE": windows_path(wrapper)})
        ours = set()
        try:
            for _ in range(2):
                app.click_text("Start sidecar")
                ours = gui.wait_for(lambda: set(sidecars()) - before, timeout=60, what="the wrapped server")
                app.find("managed \u00b7 running", timeout=30)
                app.click_text("Stop")
                app.find("not started", timeout=30)
                gui.wait_for(lambda: not (set(sidecars()) & ours), timeout=30, what="the server to end with Stop")
            self.away(app)
            app.screenshot("windows-ovix-wrapper-stopped")
        finally:
            self.assertEqual(app.close_by_control(), 0)
            for pid in set(sidecars()) & ours:
                os.kill(pid, 9)


if __name__ == "__main__":
    unittest.main(verbosity=2)
