// The window's start in two halves: the state record and its first atlas made on a worker while
// the shell's own thread uses the shell, then put in place on that thread.
#include <gtest/gtest.h>

#include <imgui.h>

#include <future>

#include "shell/fonts.hpp"
#include "store/seed.hpp"
#include "store/save.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::UiDriver;

TEST(AppStart, TheWorkerHalfLeavesTheShellAloneAndItsFontsGoInPlaceAfter) {
  UiDriver d;  // for its data folder alone
  Workspace w = seed_workspace(d.clock().wall_ms());
  w.name = "작업 공간";  // Hangul: not among the catalogue's code points
  const ThemeDef theme = builtin_themes()[2];
  w.appearance.theme = theme.id;
  ASSERT_TRUE(write_workspace_file(d.folder(), w));

  Shell shell(std::make_shared<FontRegistry>(), std::make_unique<RecordingHost>(), nullptr);
  const FontRegistry& fonts = shell.fonts();
  auto worker = std::async(std::launch::async, [&fonts, folder = d.folder()] {
    AppState s = load_app_state(WorkspaceStore{folder, {}}, testing::shared_catalogue());
    FirstFonts first = fonts.bake_first(first_code_points(s));
    return std::make_pair(std::move(s), std::move(first));
  });
  // Meanwhile the shell's thread writes what the worker must not touch: the toolkit's style,
  // the active palette and the registry's wanted code points.
  const Palette before = palette_from_theme(builtin_themes()[0]);
  apply_palette(shell.context(), before);
  set_palette(before);
  shell.fonts().want(U'\U0002000B');
  auto [state, first] = worker.get();
  EXPECT_FALSE(shell.fonts().built());
  EXPECT_EQ(active_palette(), before);

  install_app_state(state, shell, std::move(first));
  EXPECT_EQ(active_palette(), palette_from_theme(theme));
  ImGui::SetCurrentContext(shell.context());
  EXPECT_EQ(ImGui::GetIO().Fonts, shell.fonts().atlas().toolkit());
  EXPECT_EQ(ImGui::GetIO().FontDefault, shell.fonts().get(FontId::prop(13.5f)));
  // The record's own words are in the first atlas; what was asked for meanwhile comes with the
  // next rebuild, and nothing baked is lost by it.
  EXPECT_TRUE(shell.fonts().baked(U'\uC791'));
  EXPECT_TRUE(shell.fonts().baked(U'A'));
  EXPECT_FALSE(shell.fonts().baked(U'\U0002000B'));
  EXPECT_TRUE(shell.fonts().finish());
  EXPECT_TRUE(shell.fonts().baked(U'\U0002000B'));
  EXPECT_TRUE(shell.fonts().baked(U'\uC791'));
  EXPECT_TRUE(shell.fonts().has_glyph(FontId::prop(13.5f), U'\uC791'));
  // The next pass draws with it.
  shell.run_pass(state, [](AppState&, Ui&) {});
  EXPECT_EQ(ImGui::GetIO().Fonts, shell.fonts().atlas().toolkit());
  set_palette(palette_from_theme(builtin_themes()[0]));
}

TEST(FontAtlas, ABakedAtlasOwnsNoFontDataSoClearingItFreesNothingEmbedded) {
  UiDriver d;
  d.start().pass();
  ImFontAtlas* atlas = d.shell().fonts().atlas().toolkit();
  ASSERT_FALSE(atlas->ConfigData.empty());
  const std::span<const std::uint8_t> inter = embedded_font("inter");
  bool reads_in_place = false;
  for (const ImFontConfig& cfg : atlas->ConfigData) {
    EXPECT_FALSE(cfg.FontDataOwnedByAtlas);
    reads_in_place = reads_in_place || cfg.FontData == inter.data();
  }
  EXPECT_TRUE(reads_in_place);  // not a copy per size
}

}  // namespace
}  // namespace orv
