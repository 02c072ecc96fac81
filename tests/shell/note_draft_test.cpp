// The Brain editor's unsaved text and the window's close prompt: a close asks first while the
// editor holds text that is in no stored note, and does what the answer says.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.hpp"
#include "shell/chrome.hpp"
#include "shell/frame.hpp"
#include "shell/note_draft.hpp"
#include "store/workspace_json.hpp"
#include "ui_driver.hpp"
#ifndef _WIN32
// A full disk, made by a resource limit, which Windows lacks: the case that needs it is left out there.
#include "support/file_size_limit.hpp"
#endif

namespace orv {
namespace {

using testing::UiDriver;

const Note& seeded(const AppState& s, std::string_view id) {
  return *std::find_if(s.workspace.notes.begin(), s.workspace.notes.end(), [&](const Note& n) { return n.id == id; });
}

TEST(NoteDraft, UnsavedMeansTextThatNoStoredNoteHolds) {
  const struct {
    const char* what;
    bool open;  // "Doctrine" (body as seeded, tags "modes") is open, else a new note
    const char* title;
    const char* body;  // nullptr: as opened
    const char* tags;
    bool stored_gone;  // the open note was deleted elsewhere
    bool unsaved;
  } cases[] = {
      {"an empty new note", false, "", "", "", false, false},
      {"white space only", false, "  ", "\n ", " , ", false, false},
      {"a new note's tags alone", false, "", "", "idea", false, true},
      {"a new note's body without a title", false, "", "typed", "", false, true},
      {"the open note as stored", true, "Doctrine", nullptr, "modes", false, false},
      {"padding and empty tags a save would drop", true, " Doctrine ", nullptr, "modes, ,", false, false},
      {"a changed body", true, "Doctrine", "typed", "modes", false, true},
      {"a changed tag", true, "Doctrine", nullptr, "modes, more", false, true},
      {"an untouched note deleted elsewhere", true, "Doctrine", nullptr, "modes", true, true},
  };
  UiDriver d;
  d.start();
  AppState& s = d.state();
  const Note doctrine = seeded(s, "note_seed_5");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::none_of(s.workspace.notes.begin(), s.workspace.notes.end(), [](const Note& n) { return n.id == "note_seed_5"; })) {
      s.workspace.notes.edit().push_back(doctrine);
    }
    if (c.open) {
      open_note(s, doctrine);
    } else {
      clear_editor(s);
    }
    s.brain.note_title = c.title;
    if (c.body) s.brain.note_body = c.body;
    s.brain.note_tags = c.tags;
    if (c.stored_gone) {
      auto& notes = s.workspace.notes.edit();
      notes.erase(std::remove_if(notes.begin(), notes.end(), [](const Note& n) { return n.id == "note_seed_5"; }),
                  notes.end());
    }
    EXPECT_EQ(note_draft_unsaved(s), c.unsaved);
  }
}

// Another tool may store what a save would never write: a title with outer spaces, tags with
// spaces around them. Opening such a note is no edit; only a change of the user's is.
TEST(NoteDraft, AStoredTitlesOuterSpacesAreNoEditOfTheUsers) {
  UiDriver d;
  d.start();
  AppState& s = d.state();
  auto& notes = s.workspace.notes.edit();
  Note& stored = *std::find_if(notes.begin(), notes.end(), [](const Note& n) { return n.id == "note_seed_5"; });
  stored.title = "  Doctrine ";
  stored.tags = {" modes "};
  const Note padded = stored;
  open_note(s, padded);
  EXPECT_FALSE(note_draft_unsaved(s));
  s.brain.note_title = "Doctrine";
  EXPECT_FALSE(note_draft_unsaved(s));
  s.brain.note_title = "Doctrine, revised";
  EXPECT_TRUE(note_draft_unsaved(s));
}

// The close control sits at the title row's right end.
constexpr Vec2 kCloseControl{1440 - 12 - 22, 8 + 17};
constexpr std::string_view kAsk = "The note editor holds text that is not saved.";

bool close_sent(const UiDriver& d) {
  return std::any_of(d.host().commands.begin(), d.host().commands.end(),
                     [](const HostCommand& c) { return c.kind == HostCommand::Kind::Close; });
}

bool note_in_file(const UiDriver& d, std::string_view title) {
  auto w = read_workspace_json(d.read_file("workspace.json"));
  EXPECT_TRUE(w) << w.error();
  return w && std::any_of(w->notes.begin(), w->notes.end(), [&](const Note& n) { return n.title == title; });
}

TEST(ClosePrompt, WithNothingUnsavedTheCloseControlClosesAtOnce) {
  UiDriver d(testing::DriverOptions::starting_on(Screen::Brain));
  d.start().pass(2);
  d.click(kCloseControl);
  EXPECT_TRUE(close_sent(d));
  EXPECT_FALSE(d.state().close_asked);
  EXPECT_EQ(d.find_text(kAsk), nullptr);
}

TEST(ClosePrompt, UnsavedTextAsksAndEachAnswerDoesWhatItSays) {
  const struct {
    const char* what;
    const char* press;  // a button's label, or nullptr for Esc
    bool closes;
    bool written;
  } cases[] = {
      {"save", "Save and close", true, true},
      {"discard", "Discard and close", true, false},
      {"keep editing", "Keep editing", false, false},
      {"Esc keeps editing", nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UiDriver d(testing::DriverOptions::starting_on(Screen::Brain));
    d.start().pass(2);
    d.click_text("Title").type("Draft \U0001F4DD");
    // Asked from another screen, the prompt still knows the editor's text.
    navigate(d.state(), Screen::Overview);
    d.pass();
    d.click(kCloseControl);
    ASSERT_TRUE(d.state().close_asked);
    EXPECT_FALSE(close_sent(d));
    EXPECT_NE(d.find_text(kAsk), nullptr);
    if (c.press) {
      d.click_text(c.press);
    } else {
      d.key(Key::Escape);
    }
    d.pass();
    EXPECT_EQ(close_sent(d), c.closes);
    EXPECT_EQ(note_in_file(d, "Draft \U0001F4DD"), c.written);
    EXPECT_FALSE(d.state().close_asked);
    EXPECT_EQ(d.find_text(kAsk), nullptr);
    if (!c.closes) {
      EXPECT_EQ(d.state().screen, Screen::Brain);
      EXPECT_EQ(d.state().brain.note_title, "Draft \U0001F4DD");
    }
  }
}

TEST(ClosePrompt, SavingANoteWithoutATitleKeepsTheWindowOpenAndSaysWhy) {
  UiDriver d(testing::DriverOptions::starting_on(Screen::Brain));
  d.start().pass(2);
  d.click_text("Write the idea. [[A title]] draws an edge.").type("a body and no title");
  d.click(kCloseControl);
  d.click_text("Save and close").pass();
  EXPECT_FALSE(close_sent(d));
  EXPECT_TRUE(d.state().close_asked);
  EXPECT_NE(d.find_text("Give the note a title to save it."), nullptr);
  EXPECT_EQ(d.state().brain.note_body, "a body and no title");
}


#ifndef _WIN32
// A save that cannot be written is never closed over: the close waits with the reason, "Try
// again" keeps waiting while the write fails, "Close anyway" closes, "Keep working" stays; once a
// write succeeds the close goes ahead by itself and the note is in the file.
TEST(ClosePrompt, AFailedSaveKeepsTheWindowOpenWithTheReasonUntilItLands) {
  constexpr std::string_view kStaysOpen = "The window stays open";
  const struct {
    const char* what;
    bool draft_in_editor;   // the note is still editor text at close, else it was written first
    const char* press;      // while the write still fails; nullptr: nothing
    bool closes_while_blocked;
  } cases[] = {
      {"a written note, then the close", false, nullptr, false},
      {"a written note, try again while blocked", false, "Try again", false},
      {"editor text saved from the close prompt", true, "Save and close", false},
      {"close anyway", false, "Close anyway", true},
      {"keep working", false, "Keep working", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UiDriver d(testing::DriverOptions::starting_on(Screen::Brain));
    d.start().pass(2);
    auto blocked = std::make_unique<testing::FileSizeLimit>(1024);
    d.click_text("Title").type("On a full disk");
    if (!c.draft_in_editor) {
      d.click_text("Write note").pass();
      // The screen in view says so, in the status line.
      EXPECT_FALSE(d.texts_containing("could not save the workspace: ").empty());
    }
    d.click(kCloseControl);
    if (c.draft_in_editor) d.click_text("Save and close");
    d.pass();
    EXPECT_FALSE(close_sent(d));
    ASSERT_TRUE(d.state().close_asked);
    EXPECT_FALSE(d.texts_containing(kStaysOpen).empty());
    if (c.press && !c.draft_in_editor) d.click_text(c.press).pass();
    EXPECT_EQ(close_sent(d), c.closes_while_blocked);
    EXPECT_FALSE(note_in_file(d, "On a full disk"));
    if (c.closes_while_blocked) continue;
    const bool waiting = d.state().close_asked;
    EXPECT_EQ(waiting, std::string_view(c.press ? c.press : "") != "Keep working");
    blocked.reset();
    d.pass(20);  // the window's own retry
    EXPECT_TRUE(note_in_file(d, "On a full disk"));
    EXPECT_EQ(close_sent(d), waiting);
    EXPECT_TRUE(d.texts_containing("could not save the workspace: ").empty());
  }
}
#endif

// A stop with nobody to ask: a titled note is written; an untitled text is kept in the draft
// file, which a later start puts back in the editor; a draft file that does not read stays, said.
TEST(ClosedUnattended, TheEditorsTextLandsInItsNoteOrInTheKeptDraft) {
  UiDriver d(testing::DriverOptions::starting_on(Screen::Brain));
  d.start().pass(2);
  AppState& s = d.state();
  const std::filesystem::path draft = d.folder() / "note-draft.json";

  d.click_text("Title").type("Stopped \U0001F4DD");
  EXPECT_EQ(close_unattended(s, 1000), std::nullopt);
  EXPECT_TRUE(note_in_file(d, "Stopped \U0001F4DD"));
  EXPECT_FALSE(std::filesystem::exists(draft));

  clear_editor(s);
  s.brain.note_body = "a body and no title";
  s.brain.note_tags = "later";
  EXPECT_EQ(close_unattended(s, 2000), std::nullopt);
  EXPECT_FALSE(note_in_file(d, "a body and no title"));
  ASSERT_TRUE(std::filesystem::exists(draft));
  clear_editor(s);
  offer_kept_draft(s);
  EXPECT_EQ(s.brain.note_body, "a body and no title");
  EXPECT_EQ(s.brain.note_tags, "later");
  EXPECT_FALSE(s.brain.selected_note.has_value());
  ASSERT_TRUE(note_draft_unsaved(s));
  // Kept until the editor no longer holds it unsaved.
  forget_kept_draft(s, !note_draft_unsaved(s));
  EXPECT_TRUE(std::filesystem::exists(draft));
  clear_editor(s);
  forget_kept_draft(s, !note_draft_unsaved(s));
  EXPECT_FALSE(std::filesystem::exists(draft));

  ASSERT_TRUE(platform::atomic_replace(draft, "{\"title\": 3", 0600));
  offer_kept_draft(s);
  EXPECT_TRUE(s.brain.note_body.empty());
  ASSERT_FALSE(s.notices.empty());
  EXPECT_EQ(s.notices.back().rfind("note-draft.json did not read (", 0), 0u) << s.notices.back();
  EXPECT_TRUE(std::filesystem::exists(draft));
}

}  // namespace
}  // namespace orv
