"""What the user typed and what the window said it keeps, in the real window: the window's copy
after another writer broke workspace.json is written at the next save and at close; "Save note"
over an agent's change of the open note asks which text to keep; a note deleted elsewhere is
written again; opening another note, "New" and the close control ask before unsaved text goes.
Every outcome is read back from workspace.json."""
import glob
import json
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402
from agent_live_test import Agent  # noqa: E402
from multiscript_input_test import map_keys  # noqa: E402

SIZE = (1440, 900)
CLOSE_AT = (1440 - 12 - 22, 8 + 17)  # the close control at the title row's right end
BODY_HINT = "Write the idea. [[A title]] draws an edge."
UNSAVED = "The editor holds text that is not saved."
CONFLICT = "Another writer changed this note since you opened it. Keep their text, or save yours in its place?"
CHANGED = "Another writer changed this note; the editor keeps your edits."
DELETED = "This note is no longer in the workspace; the editor keeps its text, and Save note writes it again."
AT_CLOSE = "The note editor holds text that is not saved."
SAVE_REPLACES = "Another writer changed this note since you opened it; saving puts your text in its place."
DRAFT_BACK = "The editor holds the text it had when the window was stopped; it is not saved yet."


def spaced(text):
    """A kicker's text as the window draws it: upper case, a thin space after every character."""
    return "".join(c + "\u2009" for c in text.upper()).strip()


def workspace(home):
    with open(os.path.join(home, "workspace.json"), encoding="utf-8") as f:
        return json.load(f)


def body_of(home, title):
    return next((n["body"] for n in workspace(home)["notes"] if n["title"] == title), None)


def titles(home):
    return [n["title"] for n in workspace(home)["notes"]]


def replace_file(path, text):
    """Another program's atomic save of a file."""
    tmp = path + ".other"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


class Window:
    """One window on its own display and data folder, closed by the test's own means."""

    def __init__(self, test, home=None, wm=False):
        self.display = gui.Display(SIZE[0] + 16, SIZE[1] + 16, wm=wm)
        test.addCleanup(self.display.close)
        self.app = gui.App(self.display, "--screen", "brain", home=home)
        test.addCleanup(self.app.close)
        self.home = self.app.home
        self.body_at = self.app.find(BODY_HINT).center

    def row(self, title):
        """The note list's row of `title`: in the editor column, above the kicker."""
        kicker = self.app.find(spaced("edit note") if self.app.shows(spaced("edit note")) else spaced("new note"))
        hits = [t for t in self.app.texts() if t.text == title and t.x0 >= kicker.x0 - 1 and t.y1 < kicker.y0]
        assert hits, f"no list row {title!r}"
        return hits[0]

    def open(self, title):
        self.app.click(*self.row(title).center)
        self.app.find(spaced("edit note"))

    def type_in_body(self, text):
        """Types at the end of the body field, which stays where the empty editor showed it
        while no notice shows above the fields."""
        assert not any(self.app.shows(n) for n in (CHANGED, DELETED)), "a notice moved the fields"
        self.app.click(*self.body_at)
        self.app.key("ctrl+End")
        map_keys(self.display, text)
        self.app.type(text)

    def wait_exit(self, timeout=60):
        return self.app.proc.wait(timeout=timeout)


def agent_writes_doctrine(home, body):
    """An agent's brain_write over the seeded note "Doctrine"."""
    agent = Agent(home)
    try:
        agent.call("brain_write", {"id": "note_seed_5", "title": "Doctrine", "body": body})
    finally:
        agent.close()


def wait_file(condition, what):
    return gui.wait_for(condition, timeout=30, what=what)


class KeptCopy(unittest.TestCase):
    def test_the_windows_copy_is_written_at_the_next_save_and_at_close_after_a_broken_file(self):
        w = Window(self)
        home, app = w.home, w.app
        path = os.path.join(home, "workspace.json")
        seeded = titles(home)

        # Broken while the window runs: the next save (a note written) writes the whole copy.
        broken = '{"schemaVersion": 2, "notes": ['
        with open(path, "w") as f:
            f.write(broken)
        app.find("unsaved", exact=False, timeout=30)
        app.click_text("Title")
        app.type("After the break")
        app.click_text("Write note")
        wait_file(lambda: os.path.getsize(path) > len(broken) and "After the break" in titles(home),
                  "the window's copy at the next save")
        self.assertEqual(titles(home)[:len(seeded)], seeded)
        kept = []
        for name in glob.glob(os.path.join(home, "workspace.corrupt-*.json")):
            with open(name) as f:
                kept.append(f.read())
        self.assertIn(broken, kept)

        # Broken again, cut to nothing: with no change pending the close writes the copy.
        with open(path, "w"):
            pass
        app.find("unsaved", exact=False, timeout=30)
        app.screenshot("kept_copy_unsaved_after_broken_file")
        app.click_text("New")
        app.click(*CLOSE_AT)
        self.assertEqual(w.wait_exit(), 0)
        self.assertEqual(titles(home), seeded + ["After the break"])


class Conflict(unittest.TestCase):
    def test_save_note_asks_after_an_agents_write_and_each_choice_is_what_lands(self):
        w = Window(self)
        home, app = w.home, w.app
        w.open("Doctrine")

        # Keep the other text: the agent's body stays in the file and comes into the editor.
        w.type_in_body(" mine")
        agent_writes_doctrine(home, "Agent text \u00e9\u6f22")
        app.find(CHANGED, timeout=30)
        app.click_text("Save note")
        app.find(CONFLICT)
        app.screenshot("conflict_prompt")
        self.assertEqual(body_of(home, "Doctrine"), "Agent text \u00e9\u6f22")
        app.click_text("Keep the other text")
        app.find("Save note")
        app.wait_gone(CONFLICT)
        self.assertEqual(body_of(home, "Doctrine"), "Agent text \u00e9\u6f22")

        # Save my text: typed after the agent's text (now in the editor), over its next write.
        w.type_in_body(" and mine \U0001F9E0")
        agent_writes_doctrine(home, "Agent again")
        app.find(CHANGED, timeout=30)
        app.click_text("Save note")
        app.find(CONFLICT)
        # By the keyboard: Esc keeps editing, Enter takes the default, "Save my text".
        app.key("Escape")
        app.wait_gone(CONFLICT)
        app.click_text("Save note")
        app.find(CONFLICT)
        app.key("Return")
        wait_file(lambda: body_of(home, "Doctrine") == "Agent text \u00e9\u6f22 and mine \U0001F9E0",
                  "my text in the file")
        app.wait_gone(CONFLICT)

        # Closing over a third write: the close prompt says what saving does, and saves mine.
        w.type_in_body(" last")
        agent_writes_doctrine(home, "Agent last")
        app.find(CHANGED, timeout=30)
        app.click(*CLOSE_AT)
        app.find(SAVE_REPLACES)
        app.screenshot("close_prompt_conflict")
        app.click_text("Save and close")
        self.assertEqual(w.wait_exit(), 0)
        self.assertEqual(body_of(home, "Doctrine"), "Agent text \u00e9\u6f22 and mine \U0001F9E0 last")

    def test_a_note_deleted_elsewhere_is_written_again_on_save(self):
        w = Window(self)
        home, app = w.home, w.app
        w.open("Dynamic island")
        w.type_in_body(" kept")
        ws = workspace(home)
        ws["notes"] = [n for n in ws["notes"] if n["title"] != "Dynamic island"]
        ws["revision"] += 1
        replace_file(os.path.join(home, "workspace.json"), json.dumps(ws))
        app.find(DELETED, timeout=30)
        app.screenshot("note_deleted_elsewhere")
        app.click_text("Save note")
        wait_file(lambda: (body_of(home, "Dynamic island") or "").endswith(" kept"), "the note written again")


class Ask(unittest.TestCase):
    def test_opening_another_note_asks_and_each_answer_holds(self):
        w = Window(self)
        home, app = w.home, w.app
        doctrine = body_of(home, "Doctrine")
        w.open("Doctrine")
        w.type_in_body(" edited")
        app.click(*w.row("Dynamic island").center)
        app.find(UNSAVED)
        app.screenshot("ask_on_another_note")
        app.click_text("Keep editing")
        app.wait_gone(UNSAVED)
        app.find("Save note")

        app.click(*w.row("Dynamic island").center)
        app.click_text("Discard")
        app.wait_gone(UNSAVED)
        self.assertEqual(body_of(home, "Doctrine"), doctrine)

        # "Dynamic island" is open now: edits there are saved by the answer on the way out.
        w.type_in_body(" saved on the way")
        app.click(*w.row("Doctrine").center)
        app.click_text("Save")
        wait_file(lambda: (body_of(home, "Dynamic island") or "").endswith(" saved on the way"),
                  "the edits saved on the way out")
        self.assertEqual(body_of(home, "Doctrine"), doctrine)

        # The keyboard answers too: Esc keeps editing, Tab marks "Discard", Enter takes the
        # marked answer, "Save" until Tab moves the mark.
        island = body_of(home, "Dynamic island")
        w.type_in_body(" kept by Esc")
        app.click(*w.row("Dynamic island").center)
        app.find(UNSAVED)
        app.key("Escape")
        app.wait_gone(UNSAVED)
        app.find("Save note")
        app.click(*w.row("Dynamic island").center)
        app.find(UNSAVED)
        app.key("Tab")
        app.screenshot("ask_discard_marked")
        app.key("Return")
        app.wait_gone(UNSAVED)
        self.assertEqual(body_of(home, "Doctrine"), doctrine)
        w.type_in_body(" saved by Enter")
        app.click(*w.row("Doctrine").center)
        app.find(UNSAVED)
        app.key("Return")
        wait_file(lambda: body_of(home, "Dynamic island") == island + " saved by Enter", "the edits Enter saved")

    def test_new_asks_and_each_answer_holds(self):
        w = Window(self)
        home, app = w.home, w.app
        reasoning = body_of(home, "Reasoning cells")
        w.open("Reasoning cells")
        w.type_in_body(" one")
        app.click_text("New")
        app.find(UNSAVED)
        app.screenshot("ask_on_new")
        app.click_text("Keep editing")
        app.find(spaced("edit note"))
        app.click_text("New")
        app.click_text("Discard")
        app.find(spaced("new note"))
        self.assertEqual(body_of(home, "Reasoning cells"), reasoning)

        w.open("Reasoning cells")
        w.type_in_body(" two")
        app.click_text("New")
        app.click_text("Save")
        app.find(spaced("new note"))
        wait_file(lambda: body_of(home, "Reasoning cells") == reasoning + " two", "the edits saved by New")

    def test_the_close_control_asks_and_each_answer_holds(self):
        # "Keep editing" is clicked, then Esc; "Save and close", the default, is Enter's.
        for answer in ("Keep editing", "Discard and close", "Save and close"):
            with self.subTest(answer=answer):
                w = Window(self)
                home, app = w.home, w.app
                app.click_text("Title")
                map_keys(w.display, "Closing thought \u0905\u0915")
                app.type("Closing thought \u0905\u0915")
                app.click(*CLOSE_AT)
                app.find(AT_CLOSE)
                if answer == "Keep editing":
                    app.screenshot("close_prompt")
                if answer == "Save and close":
                    app.key("Return", taken=False)
                else:
                    app.click_text(answer)
                if answer == "Keep editing":
                    app.wait_gone(AT_CLOSE)
                    app.click(*CLOSE_AT)
                    app.find(AT_CLOSE)
                    app.key("Escape")
                    app.wait_gone(AT_CLOSE)
                    time.sleep(1)
                    self.assertIsNone(app.proc.poll())
                    app.click(*CLOSE_AT)
                    app.click_text("Discard and close")
                self.assertEqual(w.wait_exit(), 0)
                self.assertEqual("Closing thought \u0905\u0915" in titles(home), answer == "Save and close")

    def test_the_window_managers_close_asks_too_and_an_untitled_note_is_not_lost_to_save(self):
        w = Window(self, wm=True)
        app = w.app
        app.click(*w.body_at)
        app.type("a body without a title")
        app.key("alt+F4", taken=False)
        app.find(AT_CLOSE)
        app.click_text("Save and close")
        app.find("Give the note a title to save it.")
        app.screenshot("close_prompt_needs_title")
        time.sleep(1)
        self.assertIsNone(app.proc.poll())
        app.click_text("Discard and close")
        self.assertEqual(w.wait_exit(), 0)


def kept_draft(home):
    path = os.path.join(home, "note-draft.json")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class Stopped(unittest.TestCase):
    """A signal closes the window as "Save and close" would, with nobody asked: the editor's text
    lands in workspace.json, or in the kept draft that the next start puts back in the editor."""

    def stop(self, w, sig):
        w.app.proc.send_signal(sig)
        self.assertEqual(w.wait_exit(), 0)
        w.app.stderr.seek(0)
        self.assertEqual(w.app.stderr.read(), b"")

    def restart(self, home):
        display = gui.Display(SIZE[0] + 16, SIZE[1] + 16)
        self.addCleanup(display.close)
        app = gui.App(display, "--screen", "brain", home=home)
        self.addCleanup(app.close)
        return app

    def test_sigterm_writes_a_titled_new_note(self):
        w = Window(self)
        home = w.home
        w.app.click_text("Title")
        map_keys(w.display, "Stopped thought \u0905\u0915")
        w.app.type("Stopped thought \u0905\u0915")
        w.type_in_body("typed before the stop")
        self.stop(w, signal.SIGTERM)
        self.assertEqual(body_of(home, "Stopped thought \u0905\u0915"), "typed before the stop")
        self.assertIsNone(kept_draft(home))
        # The next start lists it as a stored note, and nothing comes back into the editor.
        app = self.restart(home)
        app.find("Stopped thought \u0905\u0915")
        app.find(BODY_HINT)
        self.assertFalse(app.shows(DRAFT_BACK))

    def test_sigint_keeps_an_untitled_text_that_the_next_start_puts_back(self):
        w = Window(self)
        home = w.home
        seeded = titles(home)
        w.type_in_body("no title yet")
        self.stop(w, signal.SIGINT)
        self.assertEqual(titles(home), seeded)
        self.assertEqual(kept_draft(home)["body"], "no title yet")

        app = self.restart(home)
        app.find("no title yet")
        app.find(DRAFT_BACK)
        app.find("back in the Brain editor", exact=False)
        app.screenshot("stopped_draft_back")
        # Written once it has a title; the kept draft then goes.
        app.click_text("Title")
        app.type("Named after the stop")
        app.click_text("Write note")
        wait_file(lambda: body_of(home, "Named after the stop") == "no title yet", "the note written")
        wait_file(lambda: kept_draft(home) is None, "the kept draft removed")

    def test_sighup_over_an_agents_change_keeps_both_texts(self):
        w = Window(self)
        home = w.home
        w.open("Doctrine")
        w.type_in_body(" mine")
        agent_writes_doctrine(home, "Agent text")
        w.app.find(CHANGED, timeout=30)
        self.stop(w, signal.SIGHUP)
        # The agent's text is not written over; the user's waits in the kept draft.
        self.assertEqual(body_of(home, "Doctrine"), "Agent text")
        draft = kept_draft(home)
        self.assertTrue(draft["body"].endswith(" mine"), draft)
        self.assertEqual(draft["note"], "note_seed_5")

        # The next start knows the note changed under the text: saving asks which to keep.
        app = self.restart(home)
        app.find(CHANGED)
        app.click_text("Save note")
        app.find(CONFLICT)
        app.click_text("Save my text")
        wait_file(lambda: body_of(home, "Doctrine") == draft["body"], "my text in the file")
        wait_file(lambda: kept_draft(home) is None, "the kept draft removed")


if __name__ == "__main__":
    unittest.main()
