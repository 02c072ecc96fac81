"""A data folder on a file system that fills up, in the real window: a note written there does
not reach the disk, the screen in view says so, the close control keeps the window open with the
reason, and once space is freed the note lands in workspace.json and the window closes.

The file system is a small tmpfs that the test mounts, which needs root (CI runs the tests as
root); elsewhere the test is skipped with the reason."""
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

SIZE = (1440, 900)
CLOSE_AT = (1440 - 12 - 22, 8 + 17)  # the close control at the title row's right end
STAYS_OPEN = "The window stays open: the last save did not reach the disk."
FAILED = "could not save the workspace: "


def can_mount():
    return os.geteuid() == 0 and shutil.which("mount") is not None


def titles(home):
    with open(os.path.join(home, "workspace.json"), encoding="utf-8") as f:
        return [n["title"] for n in json.load(f)["notes"]]


def fill(folder):
    """Writes a file until the file system has no room left; gives its path."""
    path = os.path.join(folder, "filler")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while os.write(fd, b"\0" * 4096) > 0:
            pass
    except OSError:
        pass
    finally:
        os.close(fd)
    return path


@unittest.skipUnless(can_mount(), "mounting a small file system needs root")
class FullDisk(unittest.TestCase):
    def setUp(self):
        self.mount = tempfile.mkdtemp(prefix="orv-gui-full-")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", self.mount], check=True)
        self.addCleanup(os.rmdir, self.mount)
        self.addCleanup(subprocess.run, ["umount", "-l", self.mount], check=False)
        self.home = os.path.join(self.mount, "data")
        os.makedirs(self.home)

    def note_on_a_full_disk(self, title):
        """A window on Brain whose "Write note" of `title` met the full disk; gives the window,
        the titles the file held before and the file that filled the disk."""
        display = gui.Display(SIZE[0] + 16, SIZE[1] + 16)
        self.addCleanup(display.close)
        app = gui.App(display, "--screen", "brain", home=self.home)
        self.addCleanup(app.close)
        before = titles(self.home)
        filler = fill(self.mount)
        app.click_text("Title")
        app.type(title)
        app.click_text("Write note")
        return app, before, filler

    def test_the_close_control_waits_for_the_note_and_it_lands_once_space_is_freed(self):
        app, before, filler = self.note_on_a_full_disk("Written on a full disk")
        # The screen in view says that the save failed, and why.
        reason = app.find(FAILED, exact=False, timeout=30)
        app.screenshot("full_disk_status_line")
        self.assertNotIn("Written on a full disk", titles(self.home))

        # The close control keeps the window open and says why; trying again while the disk is
        # still full keeps it open.
        app.click(*CLOSE_AT)
        app.find(STAYS_OPEN, timeout=30)
        app.find(FAILED, exact=False)
        app.screenshot("full_disk_close_prompt")
        app.click_text("Try again")
        app.find(STAYS_OPEN)
        self.assertIsNone(app.proc.poll())
        # Esc keeps working; Enter takes the default, "Try again".
        app.key("Escape")
        app.wait_gone(STAYS_OPEN)
        app.click(*CLOSE_AT)
        app.find(STAYS_OPEN, timeout=30)
        app.key("Return")
        app.find(STAYS_OPEN)
        self.assertIsNone(app.proc.poll())
        self.assertNotIn("Written on a full disk", titles(self.home))
        self.assertTrue(reason.text.startswith(FAILED))

        # Space freed: the window's next try writes the note, and the close it waited for goes ahead.
        os.remove(filler)
        self.assertEqual(app.proc.wait(timeout=60), 0)
        self.assertEqual(titles(self.home), before + ["Written on a full disk"])
        for name in os.listdir(self.home):
            self.assertNotIn(".tmp", name)

    def test_a_signal_over_a_failed_save_says_what_was_not_saved_and_exits_with_1(self):
        # A crash log that holds a line already has room for another in its page of the disk.
        crash_log = os.path.join(self.home, "crash.log")
        with open(crash_log, "w") as f:
            f.write("earlier\n")
        app, before, filler = self.note_on_a_full_disk("Stopped on a full disk")
        app.find(FAILED, exact=False, timeout=30)
        app.proc.send_signal(signal.SIGTERM)
        self.assertEqual(app.proc.wait(timeout=60), 1)
        app.stderr.seek(0)
        said = app.stderr.read().decode()
        self.assertIn("orvelant: stopped by SIGTERM; not saved: could not save the workspace: ", said)
        self.assertIn("No space left on device", said)
        with open(crash_log, encoding="utf-8") as f:
            self.assertEqual(f.read(), "earlier\n" + said.removeprefix("orvelant: "))
        # Nothing half-written is left behind, and the file that was there still reads.
        os.remove(filler)
        self.assertEqual(titles(self.home), before)
        for name in os.listdir(self.home):
            self.assertNotIn(".tmp", name)


if __name__ == "__main__":
    unittest.main()
