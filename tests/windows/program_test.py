"""The Windows program under Wine, driven over its standard streams as an agent client drives it.

ORVELANT_EXE names orvelant-native.exe and ORVELANT_WINE_RUN the script that runs it under Wine.
"""
import json
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

import wine_prefix

EXE = os.environ["ORVELANT_EXE"]
WINE_RUN = os.environ["ORVELANT_WINE_RUN"]
SERVER = "/usr/lib/wine/wineserver" if os.path.exists("/usr/lib/wine/wineserver") else shutil.which("wineserver")
# The tests' shared prefix, as the run script makes it.
TEMPLATE = os.environ.get("WINEPREFIX") or os.path.join(
    os.environ.get("ORVELANT_DEPS_CACHE") or os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "orvelant"),
    "wine-prefix")


def run(*args, home, stdin=b"", timeout=120, program=EXE, env=None):
    """Runs the program under Wine and gives its exit code and output. The output goes to files,
    not pipes: a Wine background process that the program starts (the desktop's, when it opens a
    window) takes its standard handles with it and can outlive it by minutes while other Wine
    programs run, so a reader waiting for a pipe to close would wait for that process instead."""
    env = dict(os.environ if env is None else env, ORVELANT_HOME=home, ORVELANT_OVIX_URL="http://127.0.0.1:9")
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run([WINE_RUN, program, *args], input=stdin, stdout=out, stderr=err, env=env, timeout=timeout)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(done.args, done.returncode, out.read(), err.read())


def rpc(messages):
    return b"".join(json.dumps(m, ensure_ascii=False).encode() + b"\n" for m in messages)


def initialize():
    return {"jsonrpc": "2.0", "id": 0, "method": "initialize",
            "params": {"protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "t", "version": "1"}}}


def call(id_, name, arguments):
    return {"jsonrpc": "2.0", "id": id_, "method": "tools/call", "params": {"name": name, "arguments": arguments}}


def answers(stdout):
    # Every line ends with a bare line feed: a CR before it would mean text-mode output.
    assert b"\r\n" not in stdout, stdout[:200]
    return {m["id"]: m for m in map(json.loads, stdout.decode().splitlines())}


def tool_text(answer):
    result = answer["result"]
    assert not result.get("isError"), result
    return result["content"][0]["text"]


class Modes(unittest.TestCase):
    def test_version_help_and_no_display(self):
        with tempfile.TemporaryDirectory() as home:
            version = run("--version", home=home)
            self.assertEqual((version.returncode, version.stdout), (0, b"Orvelant 0.1.0\n"))
            usage = run("--help", home=home)
            self.assertEqual(usage.returncode, 0)
            self.assertIn(b"workspace.json\n", usage.stdout)
            self.assertNotIn(b"\r", usage.stdout)
            # Without a display the window cannot open: a clear error, not a hang. In a prefix and
            # Wine server of its own, so that the desktop process it starts without a display is
            # ended with it and no other program of the tests meets it.
            prefix = tempfile.mkdtemp(prefix="orv-wine-nodisplay-")
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            env["WINEPREFIX"] = prefix
            try:
                wine_prefix.copy_prefix(TEMPLATE, prefix)
                window = run(home=home, env=env)
            finally:
                subprocess.run([SERVER, "-k"], env=env, capture_output=True)
                subprocess.run([SERVER, "-w"], env=env, capture_output=True, timeout=60)
                shutil.rmtree(prefix, ignore_errors=True)
            self.assertEqual(window.returncode, 1)
            self.assertIn(b"orvelant: window failed: ", window.stderr)


class Windowed(unittest.TestCase):
    def test_linked_for_the_window_subsystem(self):
        header = subprocess.run([os.environ["ORVELANT_OBJDUMP"], "-p", EXE], capture_output=True, check=True).stdout
        subsystem = [line.split() for line in header.decode().splitlines() if line.startswith("Subsystem")]
        self.assertEqual(subsystem, [["Subsystem", "00000002", "(Windows", "GUI)"]])

    def test_version_into_a_pipe(self):
        # As a shell's `orvelant-native --version | more`: the windowed program writes to the pipe
        # it was given.
        with tempfile.TemporaryDirectory() as home:
            env = dict(os.environ, ORVELANT_HOME=home)
            piped = subprocess.run([WINE_RUN, EXE, "--version"], capture_output=True, env=env, timeout=120)
            self.assertEqual((piped.returncode, piped.stdout), (0, b"Orvelant 0.1.0\n"))

    def test_with_no_standard_streams_output_is_dropped_and_the_exit_codes_stay(self):
        # As a start from the desktop: no input, output or error handle at all. Printing must
        # not fail (that would end with 101), and the MCP server meets the end of its input.
        with tempfile.TemporaryDirectory() as home:
            for args in (["--version"], ["--help"], ["--mcp"]):
                started = run(EXE, *args, home=home, program=os.environ["ORVELANT_START_WITHOUT_STREAMS"])
                self.assertEqual((started.returncode, started.stdout, started.stderr), (0, b"", b""), args)


class Notes(unittest.TestCase):
    def test_body_round_trips_byte_for_byte(self):
        # Line ends of both kinds, the byte that ends text-mode input, tabs, and text beyond the
        # basic plane, in a title and a body.
        body = "first\r\nsecond\nthird\r\n\x1a after the end mark\tand\ta tab\n\U0001F600 \U00020BB7 \u00e9\u4e2d"
        title = "Windows \U0001F9EA note"
        with tempfile.TemporaryDirectory() as home:
            wrote = run("--mcp", home=home, stdin=rpc([initialize(), call(1, "brain_write", {"title": title, "body": body})]))
            self.assertEqual(wrote.returncode, 0, wrote.stderr)
            note_id = json.loads(tool_text(answers(wrote.stdout)[1]))["id"]
            read = run("--mcp", home=home, stdin=rpc([initialize(), call(2, "brain_read", {"id": note_id})]))
            self.assertEqual(read.returncode, 0, read.stderr)
            note = json.loads(tool_text(answers(read.stdout)[2]))
            self.assertEqual(note["body"].encode(), body.encode())
            self.assertEqual(note["title"], title)
            with open(os.path.join(home, "workspace.json"), "rb") as f:
                stored = f.read()
            # LF line ends only: the body's CRs are escaped inside the JSON text.
            self.assertNotIn(b"\r", stored)
            self.assertFalse(stored.startswith(b"\xef\xbb\xbf"))
            self.assertIn(body, [n["body"] for n in json.loads(stored)["notes"]])


class Processes(unittest.TestCase):
    def test_four_servers_saving_at_once_lose_nothing(self):
        per_server = 15
        with tempfile.TemporaryDirectory() as home:
            # Seeded once, so the four start from the same file.
            self.assertEqual(run("--mcp", home=home, stdin=rpc([initialize()])).returncode, 0)
            results = {}

            def server(n):
                writes = [call(i + 1, "brain_write", {"title": f"server {n} note {i}", "body": f"from {n}: {i} \u2713"})
                          for i in range(per_server)]
                results[n] = run("--mcp", home=home, stdin=rpc([initialize(), *writes]), timeout=300)

            threads = [threading.Thread(target=server, args=(n,)) for n in range(4)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            for n, done in results.items():
                self.assertEqual(done.returncode, 0, done.stderr)
                got = answers(done.stdout)
                for i in range(per_server):
                    self.assertTrue(json.loads(tool_text(got[i + 1]))["ok"])
            with open(os.path.join(home, "workspace.json"), "rb") as f:
                titles = {n["title"] for n in json.loads(f.read())["notes"]}
            missing = [f"server {n} note {i}" for n in range(4) for i in range(per_server)
                       if f"server {n} note {i}" not in titles]
            self.assertEqual(missing, [])
            leftovers = [name for name in os.listdir(home) if ".tmp." in name or name.endswith(".lock")]
            self.assertEqual(leftovers, [])


if __name__ == "__main__":
    unittest.main()
