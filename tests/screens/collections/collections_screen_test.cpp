/*
 * Drives the collections page in a running UI and compares clicks with the saved workspace file.
 * Tests push custom packs straight into the state, run passes so that their cards are drawn, and
 * then click a button found by its text. Further tests draw the page at exact widths to count its
 * columns. The last one compares a pass that reuses kept card layouts with a pass that lays every
 * card out afresh, both by recorded shapes and by ImGui draw data.
 */
#include <algorithm>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "../screen_driver.hpp"
#include "other_save.hpp"
#include "screens/collections/collections.hpp"
#include "shell/app_state.hpp"
#include "shell/frame_snapshot.hpp"

namespace orv::testing {
namespace {

DriverOptions collections_options() {
  DriverOptions o;
  o.start = Screen::Collections;
  o.size = {1440, 4400};  // every card on screen, so every button can be clicked
  return o;
}

// Starts a fresh driver for each test. The helpers read the live state, so what they return
// depends on what the test has changed so far.
class Collections : public ::testing::Test {
 protected:
  Collections() { d.start(); }

  const std::vector<std::string>& presets() { return d.state().catalogue.presets; }
  bool is_preset(const std::string& id) {
    return std::find(presets().begin(), presets().end(), id) != presets().end();
  }
  // Ordinary cells the seeded workspace has not installed.
  std::vector<std::string> ordinary(std::size_t n) {
    std::vector<std::string> out;
    for (const Cell& c : d.state().catalogue.cells) {
      if (out.size() == n) break;
      const auto& inst = d.state().workspace.installed;
      if (is_preset(c.id) ||
          std::any_of(inst.begin(), inst.end(), [&](const Install& i) { return i.skillId == c.id; }))
        continue;
      out.push_back(c.id);
    }
    return out;
  }
  // Bypasses the builder and its checks, so a pack may have an empty list, a repeated id or cells
  // that do not exist. Its card appears only after a pass.
  void add_custom(std::string id, std::string name, std::vector<std::string> cells) {
    d.state().workspace.customPacks.push_back(Pack{std::move(id), std::move(name), "mine", std::move(cells), 170, 1, true});
  }
  // The last text that reads `text`: custom packs are the last cards.
  Vec2 last(std::string_view text) const {
    const auto all = all_texts(d, text);
    EXPECT_FALSE(all.empty()) << text;
    // The failed expectation above does not end the test, so an empty result must not reach
    // back().
    return all.empty() ? Vec2{} : all.back()->rect.center();
  }

  UiDriver d{collections_options()};
};

TEST_F(Collections, InstallAllOfPresetsOnlyInstallsNothingButSaves) {
  add_custom("p1", "Presets only", {presets()[0], presets()[1]});
  d.pass(2);
  const auto before = workspace_file(d);
  d.click(last("Install all")).pointer_away();
  const auto after = workspace_file(d);
  EXPECT_EQ(after["installed"], before["installed"]);
  // A higher revision shows that the click wrote the file although the install list is unchanged.
  EXPECT_GT(after["revision"].get<std::uint64_t>(), before["revision"].get<std::uint64_t>()) << "saved anyway";
}

// One pack mixes a muted preset, two ordinary cells and an unknown id. Only the ordinary cells get
// a row, and the unknown id between them does not stop the second.
TEST_F(Collections, InstallAllSkipsAMutedPreset) {
  const auto cells = ordinary(2);
  add_custom("p2", "Mixed", {presets()[2], cells[0], "not-a-cell", cells[1]});
  d.state().workspace.mutedPresets.push_back(presets()[2]);
  d.pass(2);
  d.click(last("Install all")).pointer_away();
  const auto w = workspace_file(d);
  EXPECT_EQ(installs_of(w, cells[0]), 1u);
  EXPECT_EQ(installs_of(w, cells[1]), 1u);
  EXPECT_EQ(installs_of(w, presets()[2]), 0u);
  EXPECT_EQ(installs_of(w, "not-a-cell"), 0u);
  EXPECT_EQ(mutes_of(w, presets()[2]), 1u);
}

TEST_F(Collections, CreateAPackFromTheBuilder) {
  d.pass(2);
  const auto& installed = d.state().workspace.installed;
  // The builder is fed from cells already installed, so the seeded workspace must bring at least
  // two.
  ASSERT_GE(installed.size(), 2u);
  const Cell* first = find_cell(d.state().catalogue, installed[0].skillId);
  const Cell* second = find_cell(d.state().catalogue, installed[1].skillId);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(d.find_text("Create pack"));
  d.click(last(first->name)).click(last(second->name)).pointer_away();
  // The selection holds ids in the order of the clicks, and the saved pack keeps that order.
  EXPECT_EQ(d.state().collections.pack_selection, (std::vector<std::string>{first->id, second->id}));
  d.click_text("Pack name").pointer_away().type("  Night shift  ");
  // The button carries the number of selected cells, so its text differs from the "Create pack"
  // found earlier.
  ASSERT_TRUE(d.find_text("Create pack (2)"));
  d.click_text("Create pack (2)").pointer_away();
  const auto packs = workspace_file(d)["customPacks"];
  ASSERT_EQ(packs.size(), 1u);
  // The blanks typed around the name are trimmed before saving.
  EXPECT_EQ(packs[0]["name"], "Night shift");
  EXPECT_EQ(packs[0]["hue"], 170);
  EXPECT_EQ(packs[0]["custom"], true);
  EXPECT_EQ(packs[0]["description"], "2 cells selected in this workspace.");
  EXPECT_EQ(packs[0]["skillIds"], (nlohmann::json{first->id, second->id}));
  // Creating the pack also empties the name and the selection, ready for the next one.
  EXPECT_TRUE(d.state().collections.pack_name.empty());
  EXPECT_TRUE(d.state().collections.pack_selection.empty());
}

TEST(CollectionsClock, TwoPacksInOneMillisecondGetTheirOwnIds) {
  DriverOptions o = collections_options();
  o.pass_ms = 0;  // the clock stands still
  UiDriver d(o);
  d.start().pass(2);
  const std::string id = d.state().workspace.installed.at(0).skillId;
  for (int k = 0; k < 2; ++k) {
    // Set again in each round because creating a pack clears both fields. The pass then redraws
    // the button with its count before the click.
    d.state().collections.pack_selection = {id};
    d.state().collections.pack_name = "same";
    d.pass().click_text("Create pack (1)").pointer_away();
  }
  const auto packs = workspace_file(d)["customPacks"];
  ASSERT_EQ(packs.size(), 2u);
  // Time did not move between the clicks, so ids made from the time alone would be equal.
  EXPECT_NE(packs[0]["id"], packs[1]["id"]);
  d.click(all_texts(d, "Delete pack").front()->rect.center()).pointer_away();
  // Deletion goes by id and takes every custom pack that has it, so this holds only because the
  // two ids differ.
  EXPECT_EQ(workspace_file(d)["customPacks"].size(), 1u) << "deleting one leaves the other";
}

// A custom pack may share its id with a catalogue collection. Deleting searches the custom packs
// alone, so the collection's card stays.
TEST_F(Collections, DeletingACustomPackLeavesTheCollectionOfThatId) {
  const Pack& collection = d.state().catalogue.packs.at(0);
  add_custom(collection.id, "My copy", {});
  d.pass(2);
  EXPECT_EQ(count_text(d, "Delete pack"), 1u) << "only the custom pack offers it";
  d.click(last("Delete pack")).pointer_away();
  EXPECT_TRUE(workspace_file(d)["customPacks"].empty());
  EXPECT_TRUE(d.find_text(collection.name));
  EXPECT_FALSE(d.find_text("My copy"));
}

// Both packs have the same id and name, so neither can tell the cards apart. The packs differ only
// in their cell, which shows whose button was clicked.
TEST_F(Collections, TheSecondOfTwoIdenticalCardsActsOnItsOwnPack) {
  const auto cells = ordinary(2);
  add_custom("twin", "Twin", {cells[0]});
  add_custom("twin", "Twin", {cells[1]});
  d.pass(2);
  d.click(last("Install all")).pointer_away();
  const auto w = workspace_file(d);
  EXPECT_EQ(installs_of(w, cells[1]), 1u);
  EXPECT_EQ(installs_of(w, cells[0]), 0u);
}

// Seven cells are one more than the six chips, hence "+1". None of them is installed or a preset,
// so both counters start at 0 of 7.
TEST_F(Collections, SevenCellsShowSixChipsAndPlusOne) {
  add_custom("seven", "Seven", ordinary(7));
  add_custom("six", "Six", ordinary(6));
  d.pass(2);
  EXPECT_TRUE(d.find_text("+1"));
  EXPECT_TRUE(d.find_text("0/7 active"));
  EXPECT_TRUE(d.find_text("0 installed here \xC2\xB7 7 cells"));
}

// The page in a region of an exact width: the first row of cards shows the column count.
TEST(CollectionsWidth, ColumnsAt1181_1180_761_760) {
  const std::pair<float, std::size_t> cases[] = {{1181, 3}, {1180, 2}, {761, 2}, {760, 1}};
  for (auto [width, want] : cases) {
    DriverOptions o = collections_options();
    // Wider than the widest region tested, so the window's size does not decide the column count.
    o.size = {1600, 6000};
    // The init capture makes a copy of the structured binding, which cannot be captured by its
    // plain name before C++20.
    o.draw = [width = width](AppState& s, Ui& ui) {
      Ui region = ui.child(Rect{ui.max_rect().x0, ui.cursor().y, ui.max_rect().x0 + width, ui.max_rect().y1});
      collections_page(s, region);
    };
    UiDriver d(o);
    d.pass(2);
    const auto& packs = d.state().catalogue.packs;
    std::vector<float> tops;
    // Four cards are enough: with at most three columns the fourth falls into a later row, so the
    // count below ends at the real column count.
    for (std::size_t k = 0; k < 4; ++k) tops.push_back(d.find_text(packs[k].name)->rect.y0);
    // Cards of one row share their top exactly. At 1181 the first three tops are equal and the
    // fourth is not, giving 3.
    std::size_t same_row = 1;
    while (same_row < tops.size() && tops[same_row] == tops[0]) ++same_row;
    EXPECT_EQ(same_row, want) << width;
  }
}

// Turns each shape into one line with its kind, rectangle, clip, colour and text, so passes can be
// compared as strings and a mismatch can be printed. The lines are copies and stay valid when
// later passes record new shapes.
std::vector<std::string> shape_lines(const std::vector<Shape>& shapes) {
  std::vector<std::string> out;
  for (const Shape& s : shapes) {
    out.push_back(fmt::format("{} {} {} {} {} {} {} {} {} {:02x}{:02x}{:02x}{:02x} {}", static_cast<int>(s.kind), s.rect.x0,
                              s.rect.y0, s.rect.x1, s.rect.y1, s.clip.x0, s.clip.y0, s.clip.x1, s.clip.y1, s.color.r,
                              s.color.g, s.color.b, s.color.a, s.text));
  }
  return out;
}

// The first shape where two passes differ, or empty when they recorded the same.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Runs to the longer list's end, so an extra or missing shape at the tail also counts as a
  // difference.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
    if (x != y) return fmt::format("shape {}: {} | afresh: {}", i, x, y);
  }
  return {};
}

// Cards that cannot show are taken as they were last laid out. After each change a card shows,
// a pass records exactly what laying every card out afresh records.
TEST(CollectionsCards, AKeptCardIsWhatAFreshLayoutRecords) {
  auto last_pack_cells = [](UiDriver& d) { return d.state().catalogue.packs.back().skillIds; };
  const std::pair<const char*, std::function<void(UiDriver&)>> cases[] = {
      {"nothing", [](UiDriver&) {}},
      {"another writer installs a cell of the last pack",
       [&](UiDriver& d) {
         // Chosen from the last pack because its card lies below the window. A kept layout would
         // go on showing the old counts unless the install makes it out of date.
         const std::string id = last_pack_cells(d).front();
         other_save(d.folder(), [&](Workspace& w) { w.installed.push_back({id, 1}); });
         // The change arrives through the file and not through the state, so the clock is moved on
         // by a second before the passes that should show it.
         d.clock().advance_ms(1000);
       }},
      {"another writer's theme", [](UiDriver& d) {
         other_save(d.folder(), [](Workspace& w) { w.appearance.theme = "ember"; });
         d.clock().advance_ms(1000);
       }},
      {"another writer's density", [](UiDriver& d) {
         other_save(d.folder(), [](Workspace& w) { w.appearance.density = "compact"; });
         d.clock().advance_ms(1000);
       }},
      {"a pack of the user's own", [](UiDriver& d) {
         const Pack& first = d.state().catalogue.packs.front();
         d.state().workspace.customPacks.push_back(Pack{"mine", "Mine", "mine", first.skillIds, 170, 1, true});
       }},
      {"a narrower window", [](UiDriver& d) { d.resize({1000, 900}); }},
      {"a scroll", [](UiDriver& d) {
         // The pointer is put over the page first, so that the wheel has something under it to
         // scroll.
         d.hover({700, 500});
         d.shell().wheel(-4);
       }},
      {"the pointer resting on a card's button",
       [](UiDriver& d) { d.hover(d.find_text("Install all")->rect.center()).pass(10); }},
      {"the pointer on a card's button, then away", [](UiDriver& d) {
         // The pointer leaves again and ten passes follow, so a card that kept its hovered look
         // would differ from the fresh layout.
         d.hover(d.find_text("Install all")->rect.center()).pass(4).pointer_away().pass(10);
       }},
  };
  // Every change gets its own driver, so kept cards from one case cannot affect another.
  for (const auto& [what, change] : cases) {
    DriverOptions o;
    o.start = Screen::Collections;
    // Much lower than the window of the other tests, so that the last cards are out of sight.
    o.size = {1440, 900};
    UiDriver d(o);
    d.start().pass(3);
    // The last cards lie below the window: they are the ones kept.
    const Shape* last = d.find_text(d.state().catalogue.packs.back().name);
    ASSERT_TRUE(last) << what;
    // The case means nothing if the last card is visible, since only cards that cannot show are
    // kept.
    ASSERT_GT(last->rect.y0, 900) << what;
    change(d);
    d.pass(2);
    // The frame's commands too: those of the cards on screen were copied.
    FrameSnapshot frame;
    // Each call compares the current draw data with the frame remembered by the call before, and
    // remembers the new one. The driver's context is set first because GetDrawData reads whichever
    // context is current.
    auto same_frame = [&] {
      ImGui::SetCurrentContext(d.shell().context());
      return frame.same_as_kept(*ImGui::GetDrawData(), 1440, 900);
    };
    const std::vector<std::string> kept = shape_lines(d.shapes());
    // Nothing is remembered yet, so the first call reports a difference. It is made for its side
    // effect: storing the frame drawn with kept cards.
    EXPECT_FALSE(same_frame());
    // Dropping the kept cards forces the next pass to lay out all of them. The lines and the frame
    // above had to be taken before this.
    d.state().collections.pack_cards.reset();
    d.pass();
    // Shapes are compared first because a mismatch here names the shape, while the frame check
    // below only answers yes or no.
    EXPECT_EQ(first_difference(kept, shape_lines(d.shapes())), "") << what;
    EXPECT_TRUE(same_frame()) << what;
  }
}

}  // namespace
}  // namespace orv::testing
