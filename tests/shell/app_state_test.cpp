// Building the state record from a data folder, and deleting custom themes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "control/control_file.hpp"
#include "control/settings.hpp"
#include "platform/files.hpp"
#include "shell/save_all.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::UiDriver;

// Copies a complete built-in theme and changes its id, name and accent, so the other colours are
// ones the program already ships. All custom themes here share the name "Mine"; the tests tell
// them apart by id and accent.
ThemeDef custom(std::string id, std::string accent) {
  ThemeDef t = builtin_themes()[2];
  t.id = std::move(id);
  t.name = "Mine";
  t.accent = std::move(accent);
  return t;
}

// Call it before d.start(), which builds the state from the folder. The ASSERT returns from this
// helper alone: a failed write marks the test failed, but the caller goes on.
void seed(UiDriver& d, const std::function<void(Workspace&)>& edit) {
  Workspace w = seed_workspace(d.clock().wall_ms());
  edit(w);
  ASSERT_TRUE(write_workspace_file(d.folder(), w));
}

// Reads the file rather than the state, so it shows what a save really wrote. A missing
// "appearance" key gives a null value here instead of an error.
nlohmann::json saved_appearance(const UiDriver& d) {
  return nlohmann::json::parse(d.read_file("workspace.json"))["appearance"];
}

TEST(NewAppState, AnEmptyFolderGivesTheSeededWorkspaceAndDefaults) {
  UiDriver d;
  d.start().pass();
  const AppState& s = d.state();
  EXPECT_TRUE(d.file_exists("workspace.json"));
  EXPECT_FALSE(s.workspace.name.empty());
  EXPECT_EQ(s.control, default_control());
  EXPECT_FALSE(s.link.linked());
  EXPECT_EQ(s.workspace_screen.url_entry, std::string(kBuiltinWorkspaceBase));
  EXPECT_EQ(s.screen, Screen::Overview);
  EXPECT_EQ(s.history, std::vector<Screen>{Screen::Overview});
  EXPECT_TRUE(s.notices.empty());
  // The merge base equals the workspace, so the window starts with no changes of its own to merge.
  EXPECT_EQ(s.workspace, s.merge_base);
  EXPECT_EQ(s.sidecar.logPath, d.folder() / "ovix.log");
  EXPECT_FALSE(d.file_exists("control.json"));  // nothing changed: nothing written
}

TEST(NewAppState, StartScreen) {
  UiDriver none(testing::DriverOptions::starting_on(Screen::None));
  none.start().pass();
  EXPECT_EQ(none.state().screen, Screen::Overview);
  UiDriver ovix(testing::DriverOptions::starting_on(Screen::Ovix));
  ovix.start().pass();
  EXPECT_EQ(ovix.state().screen, Screen::Ovix);
  EXPECT_EQ(ovix.state().history, std::vector<Screen>{Screen::Ovix});
  EXPECT_NE(ovix.find_text("Ovix"), nullptr);
}

TEST(NewAppState, ThemeAndDensityFromTheAppearance) {
  struct Case {
    const char* name;
    std::optional<std::string> theme;
    std::string accent;
    std::string density;
    std::string expect_id;
    Rgba expect_accent;
    bool compact;
  };
  // A theme id wins over the accent: "mine" with accent phosphor still gives #123456, that is
  // {0x12, 0x34, 0x56}. The accent picks the theme when no id is set, as violet picks ulmere. An
  // unknown id does not fall through to the accent: "nope" with ice gives phosphor. Density is
  // compared with its case.
  const Case cases[] = {
      {"a custom theme the workspace defines", std::string("mine"), "phosphor", "compact", "mine", {0x12, 0x34, 0x56, 255}, true},
      {"Compact with a capital C is not compact", std::string("ice"), "phosphor", "Compact", "ice", {0x7D, 0xD3, 0xFC, 255}, false},
      {"legacy accent violet", std::nullopt, "violet", "comfortable", "ulmere", {0x9D, 0x8B, 0xFF, 255}, false},
      {"an unknown id is phosphor", std::string("nope"), "ice", "comfortable", "phosphor", {0x5E, 0xEA, 0xD4, 255}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiDriver d;
    seed(d, [&](Workspace& w) {
      w.appearance.theme = c.theme;
      w.appearance.accent = c.accent;
      w.appearance.density = c.density;
      // The custom theme is defined in all the cases, so the later ones also show that its mere
      // presence selects nothing.
      w.appearance.customThemes = {custom("mine", "#123456")};
    });
    d.start().pass();
    EXPECT_EQ(d.state().theme_state.active_theme.id, c.expect_id);
    EXPECT_EQ(d.state().theme_state.palette.accent(), c.expect_accent);
    // palette_color reads the active palette that drawing uses, which is held apart from the one
    // in the state; the two must agree after a pass.
    EXPECT_EQ(palette_color(Slot::Accent), c.expect_accent);
    EXPECT_EQ(d.state().theme_state.compact, c.compact);
  }
}

TEST(NewAppState, NoticesOfABadWorkspaceThenABadControlFileOnceEach) {
  UiDriver d;
  d.write_file("workspace.json", "{ not json");
  d.write_file("control.json", "[1, 2");
  d.start();
  ASSERT_EQ(d.state().notices.size(), 2u);
  // rfind from position 0 can match at the very start or not at all, so this is a prefix test that
  // leaves the parser's own wording open.
  EXPECT_EQ(d.state().notices[0].rfind("workspace.json did not parse (", 0), 0u);
  EXPECT_EQ(d.state().notices[1].rfind("control.json did not parse (", 0), 0u);
  // Forces a save over both bad files. The count below stays at two, so saving does not report
  // them a second time.
  d.state().dirty = true;
  d.pass(2);
  EXPECT_FALSE(d.state().dirty);
  EXPECT_EQ(d.state().notices.size(), 2u);
}

// A data file that stands there but cannot be read is said on the screen, and no save of the
// window writes over it (an input/output error, injected through the platform layer).
TEST(NewAppState, AFileThatCannotBeReadIsShownAndNotSavedOver) {
  // One file fails in each round while the other stays readable, so each is tested alone.
  for (const char* file : {"workspace.json", "control.json"}) {
    SCOPED_TRACE(file);
    UiDriver d;
    seed(d, [](Workspace& w) { w.name = "Kept"; });
    Control control = default_control();
    control.contract.decisions.push_back(Decision{"d1", "Which region?", "EU", 5});
    ASSERT_TRUE(write_control_file(d.folder(), control));
    // Taken before the failure is injected, as the bytes that must survive.
    const std::string before = d.read_file(file);
    platform::fail_data_reads_for_test(file, EIO);
    d.start().pass(2);
    // The cause follows in the system's words.
    const std::string said = std::string(file) + " cannot be read: ";
    EXPECT_FALSE(d.texts_containing(said).empty());
    d.state().dirty = true;
    // Changes the control record as well as marking the state dirty, so there is something to
    // write whichever file is failing.
    d.state().control.contract.summary = "typed while it could not be read";
    d.pass(2);
    // Tries the direct save too, beside the one the passes attempt, since both must leave the file
    // alone.
    save_all(d.state());
    // Lifts the injected failure before the comparison and before the next round, which must start
    // with readable files.
    platform::fail_data_reads_for_test(file, 0);
    EXPECT_EQ(d.read_file(file), before);
    for (const auto& e : std::filesystem::directory_iterator(d.folder())) {
      // A file that could not be read is not known to be bad, so no corrupt copy of it may be set
      // aside either.
      EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
    }
  }
}

// What the start set aside shows on the screen the window opens on, whichever it is, until the
// user dismisses it; Settings still lists it.
TEST(NewAppState, TheScreenItStartsOnSaysWhatTheStartSetAside) {
  for (const Screen screen : {Screen::Overview, Screen::Brain, Screen::Approvals}) {
    SCOPED_TRACE(static_cast<int>(screen));
    UiDriver d(testing::DriverOptions::starting_on(screen));
    d.write_file("workspace.json", "{ not json");
    d.start().pass(2);
    const auto shown = d.texts_containing("workspace.json did not parse (");
    ASSERT_EQ(shown.size(), 1u);
    d.click_text("dismiss").pass();
    EXPECT_TRUE(d.texts_containing("workspace.json did not parse (").empty());
    EXPECT_EQ(d.state().notices.size(), 1u);
  }
}

// Each test calls start_with before anything else, because the driver is not started until then.
class DeleteCustomTheme : public ::testing::Test {
 protected:
  void start_with(std::string active) {
    seed(d, [&](Workspace& w) {
      w.appearance.theme = active;
      w.appearance.density = "compact";
      w.appearance.reduceMotion = true;
      // The id "a" stands twice, on both sides of "b". Deleting "a" has to remove both entries,
      // which is why the tests expect one theme to be left.
      w.appearance.customThemes = {custom("a", "#112233"), custom("b", "#445566"), custom("a", "#778899")};
    });
    d.start().pass();
  }
  UiDriver d;
};

TEST_F(DeleteCustomTheme, TheActiveOneFallsBackToPhosphorKeepingDensityAndMotion) {
  start_with("a");
  // The draft has the deleted theme's id but another accent, so it is dropped for its id and not
  // for being equal.
  d.state().settings.theme_draft = custom("a", "#000000");
  delete_custom_theme(d.state(), "a", d.shell());
  // A reference into the state, so the checks after the next pass see the current values and not a
  // copy.
  const ThemeState& t = d.state().theme_state;
  EXPECT_EQ(t.active_theme.id, "phosphor");
  EXPECT_EQ(t.palette, phosphor_palette());
  // The state's palette has changed already; the active one is checked after a pass has run.
  d.pass();
  EXPECT_EQ(palette_color(Slot::Accent), phosphor_palette().accent());
  EXPECT_TRUE(t.compact);
  EXPECT_TRUE(t.reduce_motion);
  EXPECT_FALSE(d.state().settings.theme_draft);
  EXPECT_FALSE(d.state().dirty);
  const auto look = saved_appearance(d);
  EXPECT_EQ(look["theme"], "phosphor");
  EXPECT_EQ(look["density"], "compact");
  EXPECT_EQ(look["reduceMotion"], true);
  ASSERT_EQ(look["customThemes"].size(), 1u);
  EXPECT_EQ(look["customThemes"][0]["id"], "b");
}

TEST_F(DeleteCustomTheme, AnInactiveOneLeavesTheThemeButStillSaves) {
  start_with("b");
  // This draft belongs to the theme that stays, so deleting "a" must not discard it.
  d.state().settings.theme_draft = custom("b", "#000000");
  const Palette before = d.state().theme_state.palette;
  const std::uint64_t revision = d.state().workspace.revision;
  delete_custom_theme(d.state(), "a", d.shell());
  EXPECT_EQ(d.state().theme_state.active_theme.id, "b");
  EXPECT_EQ(d.state().theme_state.palette, before);
  EXPECT_TRUE(d.state().settings.theme_draft);  // it held another theme
  EXPECT_GT(d.state().workspace.revision, revision);
  // No pass has run since the delete, so what the file holds now was written by
  // delete_custom_theme itself.
  const auto look = saved_appearance(d);
  EXPECT_EQ(look["theme"], "b");
  ASSERT_EQ(look["customThemes"].size(), 1u);
  EXPECT_EQ(look["customThemes"][0]["id"], "b");
}

}  // namespace
}  // namespace orv
