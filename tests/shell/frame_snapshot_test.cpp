// Whether a pass paints what is already on screen, judged on the draw data that real passes hand
// to the renderer: a window at rest repeats its frame, and every kind of change draws again.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "shell/frame_snapshot.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::DriverOptions;
using testing::UiDriver;

struct Watched {
  UiDriver d;
  FrameSnapshot on_screen;

  explicit Watched(Screen s) : d(DriverOptions::starting_on(s)) { d.start(); }
  // Whether the last pass painted the frame before it.
  bool repeated() {
    ImGui::SetCurrentContext(d.shell().context());
    const Vec2 size = d.host().size;
    return on_screen.same_as_kept(*ImGui::GetDrawData(), static_cast<int>(size.x), static_cast<int>(size.y));
  }
  // Passes until one repeats its predecessor; false when none does within the bound.
  bool settles(int bound = 40) {
    for (int i = 0; i < bound; ++i) {
      d.pass();
      if (repeated()) return true;
    }
    return false;
  }
};

TEST(FrameSnapshot, AnIdleWindowRepeatsItsFrameAndAnyChangeDrawsAgain) {
  struct Case {
    const char* name;
    Screen screen;
    std::function<void(UiDriver&)> change;
  };
  const Case cases[] = {
      {"the pointer comes onto a control", Screen::Overview,
       [](UiDriver& d) {
         const Shape* button = d.find_text("Link a workspace");
         ASSERT_NE(button, nullptr);
         d.hover(button->rect.center());
       }},
      {"a key opens the shortcuts", Screen::Overview, [](UiDriver& d) { d.type("?"); }},
      {"a character in the search field", Screen::SkillHub,
       [](UiDriver& d) {
         d.type("/");
         d.type("q");
       }},
      {"a notice arrives", Screen::Settings,
       [](UiDriver& d) {
         d.state().notices.push_back("Merged changes from another window.");
         d.pass();
       }},
      {"an agent call changes a figure", Screen::Overview,
       [](UiDriver& d) {
         d.state().workspace.mcpCallTimes.push_back(d.clock().wall_ms());
         d.pass();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watched w(c.screen);
    ASSERT_TRUE(w.settles());
    for (int i = 0; i < 3; ++i) {
      w.d.pass();
      EXPECT_TRUE(w.repeated());
    }
    c.change(w.d);
    EXPECT_FALSE(w.repeated());
    EXPECT_TRUE(w.settles());
  }
}

TEST(FrameSnapshot, ANewFramebufferSizeOrALostPictureDrawsAgain) {
  Watched w(Screen::Overview);
  ASSERT_TRUE(w.settles());
  ImGui::SetCurrentContext(w.d.shell().context());
  const ImDrawData& data = *ImGui::GetDrawData();
  EXPECT_TRUE(w.on_screen.same_as_kept(data, 1440, 900));
  EXPECT_FALSE(w.on_screen.same_as_kept(data, 2880, 1800));
  EXPECT_TRUE(w.on_screen.same_as_kept(data, 2880, 1800));
  w.on_screen.forget();
  EXPECT_FALSE(w.on_screen.same_as_kept(data, 2880, 1800));
}

}  // namespace
}  // namespace orv
