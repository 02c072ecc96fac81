#include <chrono>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "../screen_fixture.hpp"
#include "screens/brain/brain.hpp"
#include "screens/brain/idea_graph_layout.hpp"
#include "shell/frame.hpp"
#include "shell/note_draft.hpp"
#include "store/load.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"

namespace orv {
namespace {

using testing::find_note;
using testing::saved;
using testing::UiDriver;

class BrainScreen : public ::testing::Test {
 protected:
  UiDriver d;
  void SetUp() override {
    d.start();
    navigate(d.state(), Screen::Brain);
    d.pass(2);
  }
  void fill(std::string_view hint, std::string_view text) {
    d.click_text(hint);
    d.type(text);
  }
};

TEST_F(BrainScreen, SeededBrainShowsItsGraphAndANewNoteEditor) {
  EXPECT_NE(d.find_text("6 nodes \xC2\xB7 3 edges \xC2\xB7 1 open stubs"), nullptr);
  EXPECT_NE(d.find_text(letter_spaced("new note")), nullptr);
  EXPECT_NE(d.find_text("Write note"), nullptr);
  EXPECT_EQ(d.find_text("Delete"), nullptr);
  EXPECT_NE(d.find_text("stub"), nullptr);  // "Signal & Noise" in the list
  // Wide: the editor card sits beside the graph card, both from the row's top.
  const Shape* graph = d.find_text(letter_spaced("idea graph"));
  const Shape* notes = d.find_text(letter_spaced("notes"));
  ASSERT_TRUE(graph && notes);
  EXPECT_EQ(graph->rect.y0, notes->rect.y0);
  EXPECT_LT(graph->rect.x0, notes->rect.x0);
  EXPECT_TRUE(d.font_misses().empty());
}

TEST_F(BrainScreen, ABlankTitleWritesNothing) {
  const std::string before = d.read_file("workspace.json");
  d.click_text("Write note");
  fill("Title", "   ");
  fill("Write the idea. [[A title]] draws an edge.", "body without a title");
  d.click_text("Write note");
  EXPECT_EQ(d.read_file("workspace.json"), before);
  EXPECT_FALSE(d.state().brain.selected_note);
  EXPECT_EQ(d.state().workspace.notes.size(), 6u);
}

TEST_F(BrainScreen, WritingALinkAddsTheNoteAndAStub) {
  fill("Title", "Roadmap");
  fill("Write the idea. [[A title]] draws an edge.", "We need a [[Plan]].");
  fill("tags, comma separated", "a,, b ,a");
  d.click_text("Write note");

  const Workspace w = saved(d);
  ASSERT_EQ(w.notes.size(), 8u);
  const Note* roadmap = find_note(w, "Roadmap");
  const Note* plan = find_note(w, "Plan");
  ASSERT_TRUE(roadmap && plan);
  EXPECT_EQ(roadmap->body, "We need a [[Plan]].");
  EXPECT_EQ(roadmap->tags, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_TRUE(plan->stub);
  EXPECT_EQ(d.state().brain.selected_note, roadmap->id);
  // The written note is open: its other buttons show from the same pass.
  EXPECT_NE(d.find_text("New"), nullptr);
  EXPECT_NE(d.find_text("Delete"), nullptr);
  // The next pass lays the new notes out; the one after shows them settled.
  d.pass();
  EXPECT_NE(d.find_text("Save note"), nullptr);
  EXPECT_NE(d.find_text("8 nodes \xC2\xB7 4 edges \xC2\xB7 2 open stubs \xC2\xB7 positions still being computed\xE2\x80\xA6"),
            nullptr);
  d.pass();
  EXPECT_NE(d.find_text("8 nodes \xC2\xB7 4 edges \xC2\xB7 2 open stubs"), nullptr);
}

// Every script the user writes in, emoji and a joined sequence above U+FFFF among them, is kept
// byte for byte: the title trimmed, the body exactly as typed, spaces at both ends included.
TEST_F(BrainScreen, MultiScriptTextIsKeptByteForByte) {
  const std::string text = "Cafe\u0301 \u65E5\u672C\u8A9E \U0001F680 \U0001F469\u200D\U0001F4BB \u05E9\u05DC\u05D5\u05DD";
  fill("Title", "  " + text + "  ");
  fill("Write the idea. [[A title]] draws an edge.", "  " + text + "  ");
  fill("tags, comma separated", text + ", \u03A9");
  d.click_text("Write note");
  const Workspace w = saved(d);
  const Note* note = find_note(w, text);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->body, "  " + text + "  ");
  EXPECT_EQ(note->tags, (std::vector<std::string>{text, "\u03A9"}));
}

// Editing a field that already holds characters above U+FFFF hands them back unchanged.
TEST_F(BrainScreen, EditingAnEmojiNoteKeepsWhatWasThere) {
  const std::string title = "\u65E5\u672C \U0001F680";
  const std::string body = "\U0001F469\u200D\U0001F4BB \u05E9\u05DC\u05D5\u05DD";
  fill("Title", title);
  fill("Write the idea. [[A title]] draws an edge.", body);
  d.click_text("Write note");
  // The note stays open; the body field, no longer active, is taken up again from its text.
  ASSERT_TRUE(d.state().brain.selected_note);
  d.pass();
  d.click_text(body);
  d.key(Key::End);
  d.type(" ok");
  d.click_text("Save note");
  const Workspace w = saved(d);
  const Note* note = find_note(w, title);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->body, body + " ok");
}

TEST_F(BrainScreen, ATitleMatchingIgnoringCaseUpdatesTheNoteAndDeleteRemovesIt) {
  fill("Title", "idea");
  fill("Write the idea. [[A title]] draws an edge.", "first");
  d.click_text("Write note");
  ASSERT_TRUE(d.state().brain.selected_note);
  const std::string id = *d.state().brain.selected_note;
  d.click_text("New").pass();
  EXPECT_FALSE(d.state().brain.selected_note);
  EXPECT_TRUE(d.state().brain.note_title.empty() && d.state().brain.note_body.empty());

  fill("Title", " Idea ");
  fill("Write the idea. [[A title]] draws an edge.", "second");
  d.click_text("Write note");
  Workspace w = saved(d);
  ASSERT_EQ(w.notes.size(), 7u);
  const Note* idea = find_note(w, "Idea");
  ASSERT_NE(idea, nullptr);
  EXPECT_EQ(idea->id, id);
  EXPECT_EQ(idea->body, "second");
  EXPECT_EQ(d.state().brain.note_title, " Idea ");  // the fields stay as typed

  d.click_text("Delete").pass();
  w = saved(d);
  EXPECT_EQ(w.notes.size(), 6u);
  EXPECT_EQ(find_note(w, "Idea"), nullptr);
  EXPECT_FALSE(d.state().brain.selected_note);
  EXPECT_TRUE(d.state().brain.note_title.empty());
  EXPECT_NE(d.find_text(letter_spaced("new note")), nullptr);
}

TEST_F(BrainScreen, AGraphNodeClickOpensItsNoteInTheSamePass) {
  // "Doctrine" is note 4: an even node, its label 16 below its centre.
  const Shape* label = d.find_text("Doctrine");  // the graph draws before the list
  ASSERT_NE(label, nullptr);
  d.click({label->rect.center().x, label->rect.center().y - 16});
  EXPECT_EQ(d.state().brain.selected_note, "note_seed_5");
  EXPECT_EQ(d.state().brain.note_title, "Doctrine");
  EXPECT_EQ(d.state().brain.note_tags, "modes");
  // The release pass already drew the open note.
  EXPECT_NE(d.find_text(letter_spaced("edit note")), nullptr);
  EXPECT_NE(d.find_text("Save note"), nullptr);
  EXPECT_NE(d.find_text("Reasoning cells"), nullptr);
  EXPECT_NE(d.find_text(letter_spaced("backlinks")), nullptr);
  // Opening a note changes nothing in the file.
  EXPECT_EQ(saved(d).notes.size(), 6u);
  EXPECT_TRUE(d.state().brain.graph_cache->last_was_hit());
}

// Another writer changes or removes the open note; the next look at the file brings it in.
TEST_F(BrainScreen, TheOpenNoteFollowsAnotherWriterUnlessTheUserEditedIt) {
  const std::string_view changed = "Another writer changed this note; the editor keeps your edits.";
  const std::string_view gone =
      "This note is no longer in the workspace; the editor keeps its text, and Save note writes it again.";
  const struct {
    const char* what;
    bool edit;     // the user types into the body first
    bool remove;   // the other writer deletes the note instead of changing it
    const char* body;  // what the editor shows afterwards
    std::string_view notice;
  } cases[] = {
      {"untouched editor shows their text", false, false, "their text", ""},
      {"edited editor keeps the edits", true, false, "mine", changed},
      {"a deleted note leaves its text", false, true, "", gone},
      {"a deleted note keeps the edits", true, true, "mine", gone},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    UiDriver d;
    d.start();
    navigate(d.state(), Screen::Brain);
    d.pass(2);
    const Shape* label = d.find_text("Doctrine");
    ASSERT_NE(label, nullptr);
    d.click({label->rect.center().x, label->rect.center().y - 16});
    ASSERT_EQ(d.state().brain.selected_note, "note_seed_5");
    const std::string stored_body = d.state().brain.note_body;
    if (t.edit) d.state().brain.note_body = "mine";

    WorkspaceStore other{d.folder(), {}};
    Workspace w = load_workspace(other);
    const Workspace base = w;
    auto& notes = w.notes.edit();
    const auto it = std::find_if(notes.begin(), notes.end(), [](const Note& n) { return n.id == "note_seed_5"; });
    if (t.remove) {
      notes.erase(it);
    } else {
      it->body = "their text";
      it->updatedAt += 1;
    }
    ASSERT_TRUE(save_workspace(other, w, base).written);
    d.clock().advance_ms(1000);
    d.pass(2);

    EXPECT_EQ(d.state().brain.note_body, *t.body ? std::string(t.body) : stored_body);
    EXPECT_EQ(d.state().brain.note_title, "Doctrine");
    EXPECT_EQ(d.state().brain.selected_note, "note_seed_5");
    if (t.notice.empty()) {
      EXPECT_FALSE(d.state().brain.brain_notice);
    } else {
      EXPECT_EQ(d.state().brain.brain_notice.value_or(""), t.notice);
      EXPECT_NE(d.find_text(t.notice), nullptr);
    }
    EXPECT_FALSE(d.state().dirty);
    // Saving writes the editor's text back under the note's id or title; over another writer's
    // change it asks first.
    d.click_text("Save note").pass();
    if (t.edit && !t.remove) d.click_text("Save my text").pass();
    const Workspace file = saved(d);
    const Note* doctrine = find_note(file, "Doctrine");
    ASSERT_NE(doctrine, nullptr);
    EXPECT_EQ(doctrine->body, d.state().brain.note_body);
    EXPECT_FALSE(d.state().brain.brain_notice);
  }
}

// Opens "Doctrine" (seeded note 5) by its graph node.
void open_doctrine(UiDriver& d) {
  const Shape* label = d.find_text("Doctrine");
  ASSERT_NE(label, nullptr);
  d.click({label->rect.center().x, label->rect.center().y - 16});
  ASSERT_EQ(d.state().brain.selected_note, "note_seed_5");
}

// Another writer's save of one note's body, as an agent's brain_write makes it.
void other_writes_body(UiDriver& d, std::string_view id, std::string_view body) {
  WorkspaceStore other{d.folder(), {}};
  Workspace w = load_workspace(other);
  const Workspace base = w;
  auto& notes = w.notes.edit();
  const auto it = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == id; });
  ASSERT_NE(it, notes.end());
  it->body = body;
  it->updatedAt += 1;
  ASSERT_TRUE(save_workspace(other, w, base).written);
}

std::string body_in_file(UiDriver& d, std::string_view title) {
  const Workspace w = saved(d);
  const Note* n = find_note(w, title);
  return n ? n->body : "<none>";
}

// "Save note" over another writer's change of the open note asks which text to keep and
// replaces nothing before the answer; the change counts even when the once-a-second look has
// not taken it in yet.
TEST(BrainConflict, SaveNoteAsksWhetherToKeepTheOtherTextOrSaveMine) {
  const std::string_view ask =
      "Another writer changed this note since you opened it. Keep their text, or save yours in its place?";
  for (const bool mine : {false, true}) {
    SCOPED_TRACE(mine ? "save my text" : "keep the other text");
    UiDriver d;
    d.start();
    navigate(d.state(), Screen::Brain);
    d.pass(2);
    open_doctrine(d);
    d.state().brain.note_body = "mine é漢 🧠";
    other_writes_body(d, "note_seed_5", "theirs");
    d.click_text("Save note").pass();
    EXPECT_NE(d.find_text(ask), nullptr);
    EXPECT_EQ(d.find_text("Delete"), nullptr);
    EXPECT_EQ(body_in_file(d, "Doctrine"), "theirs");
    d.click_text(mine ? "Save my text" : "Keep the other text").pass();
    const std::string expected = mine ? "mine é漢 🧠" : "theirs";
    EXPECT_EQ(body_in_file(d, "Doctrine"), expected);
    EXPECT_EQ(d.state().brain.note_body, expected);
    EXPECT_EQ(d.find_text(ask), nullptr);
    EXPECT_NE(d.find_text("Save note"), nullptr);
    EXPECT_FALSE(note_draft_unsaved(d.state()));
  }
}

// The list row of a note, not its graph label or a backlink: the row sits in the editor column,
// above the kicker.
const Shape* list_row_text(UiDriver& d, std::string_view title) {
  const Shape* kicker = d.find_text(letter_spaced("edit note"));
  if (!kicker) kicker = d.find_text(letter_spaced("new note"));
  for (const Shape* s : d.texts_containing(title)) {
    if (s->text == title && kicker && s->rect.x0 >= kicker->rect.x0 - 1 && s->rect.y1 < kicker->rect.y0) return s;
  }
  return nullptr;
}

// Opening another note, or "New", while the editor holds unsaved edits asks first: save writes
// the edits and goes on, discard goes on without them, keep editing stays.
TEST(BrainLeave, AnotherNoteOrNewAsksBeforeUnsavedEditsAreDropped) {
  const std::string_view ask = "The editor holds text that is not saved.";
  const struct {
    const char* what;
    bool to_new;  // "New", else the row of "Dynamic island"
    const char* answer;
    bool written;
    bool goes_on;
  } cases[] = {
      {"row, save", false, "Save", true, true},
      {"row, discard", false, "Discard", false, true},
      {"row, keep editing", false, "Keep editing", false, false},
      {"New, save", true, "Save", true, true},
      {"New, discard", true, "Discard", false, true},
      {"New, keep editing", true, "Keep editing", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UiDriver d;
    d.start();
    navigate(d.state(), Screen::Brain);
    d.pass(2);
    open_doctrine(d);
    const std::string stored = d.state().brain.note_body;
    d.state().brain.note_body = stored + " and more";
    d.pass();
    if (c.to_new) {
      d.click_text("New");
    } else {
      const Shape* row = list_row_text(d, "Dynamic island");
      ASSERT_NE(row, nullptr);
      d.click(row->rect.center());
    }
    d.pass();
    ASSERT_NE(d.find_text(ask), nullptr);
    EXPECT_EQ(d.state().brain.selected_note, "note_seed_5");
    EXPECT_EQ(d.state().brain.note_body, stored + " and more");
    d.click_text(c.answer).pass();
    EXPECT_EQ(d.find_text(ask), nullptr);
    EXPECT_EQ(body_in_file(d, "Doctrine"), c.written ? stored + " and more" : stored);
    if (!c.goes_on) {
      EXPECT_EQ(d.state().brain.selected_note, "note_seed_5");
      EXPECT_EQ(d.state().brain.note_body, stored + " and more");
    } else if (c.to_new) {
      EXPECT_FALSE(d.state().brain.selected_note);
      EXPECT_TRUE(d.state().brain.note_body.empty());
    } else {
      EXPECT_EQ(d.state().brain.note_title, "Dynamic island");
    }
  }
}

// A new note's text without a title cannot be saved: the question stays and says why, and
// nothing of the text goes.
TEST(BrainLeave, SavingAnUntitledDraftKeepsAskingAndKeepsTheText) {
  UiDriver d;
  d.start();
  navigate(d.state(), Screen::Brain);
  d.pass(2);
  d.click_text("Write the idea. [[A title]] draws an edge.").type("an idea without a name");
  d.pass();
  const Shape* row = list_row_text(d, "Dynamic island");
  ASSERT_NE(row, nullptr);
  d.click(row->rect.center()).pass();
  d.click_text("Save").pass();
  EXPECT_NE(d.find_text("Give the note a title to save it."), nullptr);
  EXPECT_EQ(d.state().brain.note_body, "an idea without a name");
  EXPECT_FALSE(d.state().brain.selected_note);
  d.click_text("Keep editing").pass();
  EXPECT_EQ(d.find_text("Give the note a title to save it."), nullptr);
}

// A thousand nodes put more than 65,536 vertices into one draw list.
TEST(BrainScreenLarge, ABrainOfAThousandNotesDrawsAndKeepsItsLayout) {
  UiDriver d;
  Workspace w = seed_workspace(1'700'000'000'000);
  w.notes.clear();
  for (int i = 0; i < 1000; ++i) {
    w.notes.push_back(Note{"n" + std::to_string(i), "Note " + std::to_string(i),
                           "see [[Note " + std::to_string((i * 7 + 1) % 1000) + "]]", {}, false, "", 1, 1});
  }
  d.write_file("workspace.json", write_workspace_json(w));
  d.start();
  navigate(d.state(), Screen::Brain);
  d.pass(3);
  EXPECT_NE(d.find_text("1000 nodes \xC2\xB7 1000 edges \xC2\xB7 0 open stubs"), nullptr);
  EXPECT_TRUE(d.state().brain.graph_cache->last_was_hit());
}

// While the positions are computed only the open note has a label (no ring of labels on the
// start ellipse); once they are in, the labels drawn cover none of one another.
TEST(BrainScreenLarge, LabelsWaitForThePositionsAndNeverCoverOneAnother) {
  testing::DriverOptions o;
  o.settle_graph = false;
  UiDriver d(o);
  Workspace w = seed_workspace(1'700'000'000'000);
  w.notes.clear();
  for (int i = 0; i < 400; ++i) {
    w.notes.push_back(Note{"n" + std::to_string(i), "Note " + std::to_string(i),
                           "see [[Note " + std::to_string((i * 7 + 1) % 400) + "]]", {}, false, "", 1, 1});
  }
  d.write_file("workspace.json", write_workspace_json(w));
  d.start();
  navigate(d.state(), Screen::Brain);
  d.state().brain.selected_note = "n5";
  d.pass();
  const BrainFields& b = d.state().brain;
  ASSERT_TRUE(b.graph_layout_pending);
  EXPECT_EQ(b.graph_labels_drawn, 1u);
  ASSERT_TRUE(b.graph_cache->wait_idle(std::chrono::seconds(120)));
  d.pass(2);
  ASSERT_FALSE(b.graph_layout_pending);
  EXPECT_GT(b.graph_labels_drawn, 20u);
  EXPECT_LT(b.graph_labels_drawn, 400u);
  EXPECT_EQ(b.graph_labels_overlapping, 0u);
}

// The note list draws the rows in view alone, yet keeps every row's place: scrolled anywhere,
// the rows listed are one run of consecutive notes that fills the list, and the last note can
// be scrolled to.
TEST(BrainScreenLarge, TheNoteListShowsTheRowsInViewWhereverItIsScrolled) {
  UiDriver d;
  Workspace w = seed_workspace(1'700'000'000'000);
  w.notes.clear();
  for (int i = 0; i < 1000; ++i) w.notes.push_back(Note{"n" + std::to_string(i), "Row " + std::to_string(i), "", {}, false, "", 1, 1});
  d.write_file("workspace.json", write_workspace_json(w));
  d.start();
  navigate(d.state(), Screen::Brain);
  d.pass(2);
  const auto scroll_to = [&](float y) {
    for (ImGuiWindow* win : ImGui::GetCurrentContext()->Windows) {
      if (std::string_view(win->Name).find("##note-list") != std::string_view::npos) ImGui::SetScrollY(win, y);
    }
    d.pass(2);
  };
  const auto listed = [&] {
    std::vector<int> rows;
    for (int i = 0; i < 1000; ++i) {
      if (list_row_text(d, "Row " + std::to_string(i))) rows.push_back(i);
    }
    return rows;
  };
  constexpr float kStep = 28;  // a row and the gap after it
  for (const auto& [y, first] : std::vector<std::pair<float, int>>{
           {0, 0}, {kStep * 500, 500}, {kStep * 500 + 13.5f, 500}, {kStep * 500 + 25, 501}, {kStep * 731 - 0.5f, 731}}) {
    scroll_to(y);
    const std::vector<int> rows = listed();
    ASSERT_FALSE(rows.empty()) << y;
    EXPECT_EQ(rows.front(), first) << y;
    EXPECT_EQ(rows.back() - rows.front() + 1, static_cast<int>(rows.size())) << y;
    EXPECT_GE(rows.size(), 6u) << y;
  }
  scroll_to(1e9f);
  ASSERT_FALSE(listed().empty());
  EXPECT_EQ(listed().back(), 999);
}

TEST(BrainScreenNarrow, StacksTheEditorUnderTheGraph) {
  UiDriver d(testing::sized({760, 1400}));
  d.start();
  navigate(d.state(), Screen::Brain);
  d.pass(2);
  const Shape* graph = d.find_text(letter_spaced("idea graph"));
  const Shape* notes = d.find_text(letter_spaced("notes"));
  ASSERT_TRUE(graph && notes);
  EXPECT_GE(notes->rect.y0, graph->rect.y0 + 452);
  EXPECT_EQ(graph->rect.x0, notes->rect.x0);
}

TEST(BrainScreenWidth, SevenHundredTwentyIsNarrowAndOneMoreIsWide) {
  for (const float width : {720.0f, 721.0f}) {
    UiDriver d(testing::DriverOptions::drawing([width](AppState& s, Ui& ui) {
      const Vec2 at = ui.cursor();
      Ui region = ui.child(Rect{at.x, at.y, at.x + width, at.y + 4000});
      brain_page(s, region);
    }));
    d.start().pass(2);
    const Shape* graph = d.find_text(letter_spaced("idea graph"));
    const Shape* notes = d.find_text(letter_spaced("notes"));
    ASSERT_TRUE(graph && notes);
    if (width == 720.0f) {
      EXPECT_EQ(graph->rect.x0, notes->rect.x0);
      EXPECT_GT(notes->rect.y0, graph->rect.y0 + 452);
    } else {
      EXPECT_EQ(graph->rect.y0, notes->rect.y0);
      EXPECT_GT(notes->rect.x0, graph->rect.x0 + 0.48f * 721);
    }
  }
}

}  // namespace
}  // namespace orv
