/*
 * Drives the Settings screen through clicks and typing, and checks each result both in the live
 * state and in workspace.json as saved. Most tests use a fixture that opens Settings on the sample
 * workspace; the others write their own file before the driver starts. Theme editing gets the
 * closest look, because a draft recolours the whole window while the file must keep the committed
 * theme until it is saved. The imgui internals are needed to find the colour picker, whose popup
 * has no text to click.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "../screen_fixture.hpp"
#include "catalog/manifest.hpp"
#include "screens/brain/note_rows.hpp"
#include "shell/frame.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"

namespace orv {
namespace {

using testing::saved;
using testing::UiDriver;

// Tall enough that the whole Settings screen is on screen.
testing::DriverOptions tall() { return testing::sized({1440, 3000}); }

void open_settings(UiDriver& d) {
  // Navigation changes the state, so the driver has to be started first and passes have to follow
  // before there is anything to click.
  d.start();
  navigate(d.state(), Screen::Settings);
  d.pass(2);
}

// Gives each test a fresh driver that already shows Settings. Tests that need a different
// workspace file cannot use it, because the file has to be in place before SetUp starts the
// driver.
class SettingsScreen : public ::testing::Test {
 protected:
  UiDriver d{tall()};
  void SetUp() override { open_settings(d); }
};

TEST_F(SettingsScreen, ARenameIsSavedAtTheEndOfThePass) {
  // The click gives the field focus, and both retypes depend on it staying there.
  d.click_text("Orvelant Lab");
  testing::retype(d, "My lab");
  EXPECT_EQ(saved(d).name, "My lab");
  EXPECT_FALSE(d.state().dirty);
  testing::retype(d, "");
  EXPECT_EQ(saved(d).name, "");
  // An empty name is stored as it is. Clicking the heading takes the focus away, after which the
  // field shows its placeholder.
  d.click_text("Settings").pass();
  EXPECT_NE(d.find_text("Workspace name"), nullptr);
}

TEST_F(SettingsScreen, APresetRowOpensItsCellOnTheSkillHub) {
  const std::string id = d.state().catalogue.presets.front();
  d.click_text(std::string(find_cell(d.state().catalogue, id)->name));
  EXPECT_EQ(d.state().screen, Screen::SkillHub);
  EXPECT_EQ(d.state().hub.selected_cell, id);
  EXPECT_EQ(d.state().history.back(), Screen::SkillHub);
  // The entry before the last must be Settings, so that going back returns here.
  EXPECT_EQ(d.state().history[d.state().history.size() - 2], Screen::Settings);
}

TEST_F(SettingsScreen, RemoveUninstallsAtOnceAndPresetsCannotBeRemoved) {
  const Workspace before = saved(d);
  ASSERT_EQ(before.installed.size(), 3u);
  EXPECT_NE(d.find_text("preset"), nullptr);  // mission-complete is a preset
  // One click is enough, with no confirmation, and the saved list drops from three installs to
  // two. The preset is still among them.
  d.click_text("Remove").pass();
  const Workspace after = saved(d);
  ASSERT_EQ(after.installed.size(), 2u);
  EXPECT_EQ(after.installed[0].skillId, "mission-complete");
  EXPECT_EQ(after.installed[1].skillId, kSeedOwnershipCellId);
}

TEST_F(SettingsScreen, ClearTakesTwoClicksAndCancelChangesNothing) {
  // Comparing the raw file is stricter than comparing fields: even a save that changed nothing but
  // the revision would show.
  const std::string before = d.read_file("workspace.json");
  d.click_text("Clear run history").pass();
  EXPECT_NE(d.find_text("Delete every run row in this workspace?"), nullptr);
  EXPECT_EQ(d.find_text("Replace installs, runs, notes and packs with the sample?"), nullptr);  // the other stays idle
  d.click_text("Cancel").pass();
  EXPECT_EQ(d.read_file("workspace.json"), before);
  EXPECT_FALSE(d.state().settings.confirm_clear_runs);
  d.click_text("Clear run history").pass();
  d.click_text("Confirm clear");
  EXPECT_TRUE(saved(d).runs.empty());
}

TEST_F(SettingsScreen, ChoosingACardStoresTheThemeAndADensityClickIsSaved) {
  d.click_text("Ice");
  Workspace w = saved(d);
  // Choosing a built-in card writes its id to both `theme` and `accent`, so the two must agree
  // afterwards.
  EXPECT_EQ(w.appearance.theme, "ice");
  EXPECT_EQ(w.appearance.accent, "ice");
  EXPECT_EQ(d.state().theme_state.palette.background(), (Rgba{0x05, 0x08, 0x0D, 255}));
  d.click_text("Compact");
  EXPECT_EQ(saved(d).appearance.density, "compact");
  EXPECT_TRUE(d.state().theme_state.compact);
  EXPECT_TRUE(d.font_misses().empty());
}

TEST_F(SettingsScreen, ReducedMotionIsSavedAtTheEndOfThePassAndSaveAppearanceAlwaysSaves) {
  const Shape* label = d.find_text("Reduce motion");
  ASSERT_NE(label, nullptr);
  // The switch has no text to search for, so its position is worked out from the label: back over
  // the item spacing, then 17 further left.
  d.click({label->rect.x0 - kItemSpacingX - 17, label->rect.center().y});  // the switch left of its label
  EXPECT_TRUE(d.state().theme_state.reduce_motion);
  EXPECT_TRUE(saved(d).appearance.reduceMotion);
  d.click_text("Reduce motion");  // the label is part of the switch
  EXPECT_FALSE(d.state().theme_state.reduce_motion);
  EXPECT_FALSE(saved(d).appearance.reduceMotion);
  // Nothing has changed since the last save, so a revision exactly one higher shows that the
  // button saves regardless.
  const std::uint64_t revision = saved(d).revision;
  d.click_text("Save appearance");
  EXPECT_EQ(saved(d).revision, revision + 1);
}

TEST_F(SettingsScreen, CopyManifestCopiesThePreviewAndOpenConnectNavigates) {
  // The expected text is built from the live state by the program's own function, so the test
  // checks preview, count and clipboard against each other and does not depend on the catalogue's
  // content.
  const std::string manifest = build_workspace_manifest(d.state().catalogue, d.state().workspace);
  ASSERT_NE(d.find_text(manifest), nullptr);
  EXPECT_NE(d.find_text(std::to_string(count_chars(manifest)) + " characters"), nullptr);
  d.click_text("Copy manifest");
  EXPECT_EQ(d.host().clipboard, manifest);
  d.click_text("Open Connect");
  EXPECT_EQ(d.state().screen, Screen::Connect);
  EXPECT_EQ(d.state().history.back(), Screen::Connect);
}

// A workspace with one more install, a custom pack and the custom theme "Dusk" active.
std::string workspace_with_custom_theme() {
  // Every addition serves a check: the extra install makes four instead of three, the pack must
  // vanish on reset, and the theme must survive it. The broken accent is for the test of fallback
  // colours.
  Workspace w = seed_workspace(1'700'000'000'000);
  w.installed.push_back({"chain-of-draft", 1});
  w.customPacks.push_back({"mine", "Mine", "", {"rust"}, 10, 0, true});
  ThemeDef dusk = builtin_themes()[2];
  dusk.id = "ice-custom-1";
  dusk.name = "Dusk";
  dusk.background = "#101010";
  dusk.accent = "oops";  // not a colour
  w.appearance.customThemes.push_back(dusk);
  w.appearance.theme = "ice-custom-1";
  return write_workspace_json(w);
}

TEST(SettingsReset, WritesTheSampleAndKeepsTheCustomThemes) {
  UiDriver d(tall());
  // The file must be written before the driver starts, since that is when the workspace is read.
  d.write_file("workspace.json", workspace_with_custom_theme());
  open_settings(d);
  ASSERT_EQ(d.state().theme_state.active_theme.name, "Dusk");
  d.click_text("Reset to the sample workspace").pass();
  EXPECT_NE(d.find_text("Replace installs, runs, notes and packs with the sample?"), nullptr);
  d.click_text("Cancel").pass();
  // Four installs show that Cancel kept the added one; a reset would have left three.
  EXPECT_EQ(saved(d).installed.size(), 4u);
  d.click_text("Reset to the sample workspace").pass();
  d.click_text("Confirm reset");

  const Workspace w = saved(d);
  // Content returns to the sample, but the appearance is carried over. The active theme id has to
  // be kept together with the custom themes, or it would name a theme that is no longer there.
  EXPECT_EQ(w.name, "Orvelant Lab");
  EXPECT_EQ(w.installed.size(), 3u);
  EXPECT_EQ(w.notes.size(), 6u);
  EXPECT_TRUE(w.customPacks.empty());
  ASSERT_EQ(w.appearance.customThemes.size(), 1u);
  EXPECT_EQ(w.appearance.customThemes[0].name, "Dusk");
  EXPECT_EQ(w.appearance.theme, "ice-custom-1");

  // The next start still finds the active theme.
  UiDriver again;
  again.write_file("workspace.json", d.read_file("workspace.json"));
  again.start();
  EXPECT_EQ(again.state().theme_state.active_theme.name, "Dusk");
}

// The colour picker of a token row: the toolkit's swatch button right of the row's label.
void pick_colour(UiDriver& d, std::string_view token) {
  const Shape* label = d.find_text(token);
  // A fatal assertion leaves this helper but not the test that called it.
  ASSERT_NE(label, nullptr) << token;
  // The swatch is a square as high as a frame, so half of it reaches the centre. The current ImGui
  // context supplies the size, so the driver must be running.
  const float side = ImGui::GetFrameHeight();
  // The label box is 118 wide, its label at its left; the button follows after the row's spacing.
  const float box_left = label->rect.x0;
  d.click({box_left + 118 + 8 + side / 2, label->rect.center().y});
  d.pass();
  // The picker opens as a popup; a press in its saturation-value square picks a colour.
  ImGuiWindow* popup = nullptr;
  // ImGui keeps closed windows in this list, so the popup flag alone is not enough and the window
  // must also be active.
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) popup = w;
  }
  ASSERT_NE(popup, nullptr);
  // The exact colour does not matter: callers compare with the old value or read the new one from
  // the draft.
  d.click({popup->Pos.x + popup->WindowPadding.x + 30, popup->Pos.y + popup->WindowPadding.y + 40});
  // A click outside closes the picker, as a user would.
  d.click_text("Settings").pass();
  // A popup left open could swallow the caller's next click.
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    EXPECT_FALSE((w->Flags & ImGuiWindowFlags_Popup) && w->Active);
  }
}

TEST_F(SettingsScreen, ANewThemePreviewsLiveAndOnlySaveThemeStoresIt) {
  d.click_text("New theme").pass();
  ASSERT_TRUE(d.state().settings.theme_draft);
  // The draft's id is made from the active theme's id and a number.
  EXPECT_EQ(d.state().settings.theme_draft->id, "phosphor-custom-1");
  EXPECT_NE(d.find_text(letter_spaced("theme editor")), nullptr);
  const Rgba before = d.state().theme_state.palette.accent();
  pick_colour(d, "accent");
  // This is phosphor's own accent, which the draft starts from. The length of 7 below is the # and
  // six hex digits.
  ASSERT_NE(d.state().settings.theme_draft->accent, "#5EEAD4");
  EXPECT_EQ(d.state().settings.theme_draft->accent.size(), 7u);
  EXPECT_NE(d.state().theme_state.palette.accent(), before);  // the whole window previews it
  EXPECT_EQ(d.state().theme_state.active_theme.id, "phosphor-custom-1");
  EXPECT_EQ(saved(d).appearance.customThemes.size(), 0u);

  // A note written meanwhile saves the workspace with the committed theme.
  navigate(d.state(), Screen::Brain);
  // Writing a note forces a save while the draft is still open. The file must then name phosphor,
  // although the window is showing the draft.
  d.pass();
  d.click_text("Title").type("During preview");
  d.click_text("Write note");
  Workspace w = saved(d);
  EXPECT_NE(testing::find_note(w, "During preview"), nullptr);
  EXPECT_EQ(w.appearance.theme, "phosphor");
  EXPECT_EQ(w.appearance.accent, "phosphor");
  EXPECT_TRUE(d.state().settings.theme_draft);  // switching screens keeps the draft

  navigate(d.state(), Screen::Settings);
  d.pass();
  // The colour is copied now because saving empties the draft.
  const std::string picked = d.state().settings.theme_draft->accent;
  d.click_text("Save theme").pass();
  w = saved(d);
  ASSERT_EQ(w.appearance.customThemes.size(), 1u);
  EXPECT_EQ(w.appearance.customThemes[0].id, "phosphor-custom-1");
  EXPECT_EQ(w.appearance.customThemes[0].name, "Custom 1");
  EXPECT_EQ(w.appearance.customThemes[0].accent, picked);
  EXPECT_EQ(w.appearance.theme, "phosphor-custom-1");
  EXPECT_FALSE(d.state().settings.theme_draft);
  EXPECT_NE(d.find_text("custom"), nullptr);  // its card's tag

  // Edit, change, Cancel: the stored theme comes back.
  d.click_text("Edit").pass();
  pick_colour(d, "background");
  // The stored theme's palette is the reference here, which proves that the edit reached the
  // window before Cancel undoes it.
  EXPECT_NE(d.state().theme_state.palette.background(), palette_from_theme(w.appearance.customThemes[0]).background());
  d.click_text("Cancel").pass();
  EXPECT_FALSE(d.state().settings.theme_draft);
  EXPECT_EQ(d.state().theme_state.active_theme, w.appearance.customThemes[0]);
  EXPECT_EQ(saved(d).appearance.customThemes, w.appearance.customThemes);

  // Delete takes a confirmation and falls back to phosphor.
  d.click_text("Delete").pass();
  // The deleted theme is the active one, so the saved id has to change along with the list, or it
  // would point to nothing.
  d.click_text("Confirm delete").pass();
  w = saved(d);
  EXPECT_TRUE(w.appearance.customThemes.empty());
  EXPECT_EQ(w.appearance.theme, "phosphor");
  EXPECT_EQ(d.state().theme_state.active_theme.id, "phosphor");
  EXPECT_FALSE(d.state().settings.theme_delete_pending);
}

TEST_F(SettingsScreen, ABlankThemeNameKeepsTheDraftWithAnError) {
  d.click_text("New theme").pass();
  d.click_text("Custom 1");
  // Three spaces count as blank: the save is refused, the draft stays open and the file gains no
  // theme.
  testing::retype(d, "   ");
  d.click_text("Save theme").pass();
  EXPECT_NE(d.find_text("a theme needs a name"), nullptr);
  ASSERT_TRUE(d.state().settings.theme_draft);
  EXPECT_TRUE(saved(d).appearance.customThemes.empty());
  // The field still holds the three spaces, so that text is how it is found. The next name is
  // trimmed when saved, and the error goes away.
  d.click_text("   ");
  testing::retype(d, "  Dusk  ");
  d.click_text("Save theme").pass();
  const Workspace w = saved(d);
  ASSERT_EQ(w.appearance.customThemes.size(), 1u);
  EXPECT_EQ(w.appearance.customThemes[0].name, "Dusk");
  EXPECT_EQ(d.find_text("a theme needs a name"), nullptr);
}

TEST(SettingsThemes, AStoredColourThatDoesNotParseShowsItsFallbackAndIsKept) {
  UiDriver d(tall());
  d.write_file("workspace.json", workspace_with_custom_theme());
  open_settings(d);
  // The stored accent "oops" cannot be read as a colour, so 5EEAD4 is painted in its place.
  EXPECT_EQ(d.state().theme_state.palette.accent(), (Rgba{0x5E, 0xEA, 0xD4, 255}));
  d.click_text("Edit").pass();
  // The editor shows the stored text in capitals, but this is display alone. Saving without
  // touching the colour must write back the lower-case "oops", not the capitals and not the
  // fallback.
  EXPECT_NE(d.find_text("OOPS"), nullptr);
  d.click_text("Save theme").pass();
  const Workspace w = saved(d);
  ASSERT_EQ(w.appearance.customThemes.size(), 1u);
  EXPECT_EQ(w.appearance.customThemes[0].accent, "oops");
  EXPECT_EQ(w.appearance.theme, "ice-custom-1");
}

}  // namespace
}  // namespace orv
