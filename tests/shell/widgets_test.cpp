// The shared widgets' sizes, colours and responses, drawn in real passes.
#include <gtest/gtest.h>

#include "shell/widgets.hpp"
#include "store/selection.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::DriverOptions;
using testing::UiDriver;

// A tiny screen: a card with a button that installs a cell and saves at once.
void install_screen(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "install", [&](Ui& c) {
    c.label("One cell", FontId::prop(13), palette_color(Slot::Text));
    if (action_button(c, state.theme_state, "Install", true).clicked) {
      state.workspace.installed.push_back({"demo-cell", ui.shell().clock().wall_ms()});
      state.dirty = true;
    }
  });
}

TEST(Card, AButtonInACardActsOnClickAndTheSaveLands) {
  UiDriver d(DriverOptions::drawing(install_screen));
  d.start().pass();
  // The frame comes first in paint order, then the band, the title and the contents.
  const auto& shapes = d.shapes();
  ASSERT_GE(shapes.size(), 6u);
  EXPECT_EQ(shapes[1].kind, ShapeKind::Rect);
  EXPECT_EQ(shapes[1].rect.x0, 32);
  EXPECT_EQ(shapes[1].rect.y0, 70);
  EXPECT_EQ(shapes[1].rect.width(), 1376);
  ASSERT_NE(d.find_text("I\u2009N\u2009S\u2009T\u2009A\u2009L\u2009L"), nullptr);
  const Shape* one = d.find_text("One cell");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->rect.y0, 70 + 44);
  d.click_text("Install");
  EXPECT_FALSE(d.state().dirty);
  EXPECT_NE(d.read_file("workspace.json").find("\"demo-cell\""), std::string::npos);
}

}  // namespace
}  // namespace orv
