// The layout layer's placements: spacing, rows, wrapping, right-to-left, columns, clips.
#include <gtest/gtest.h>

#include "shell/widgets.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::DriverOptions;
using testing::UiDriver;

struct Placed {
  std::vector<Rect> rects;
  std::vector<Rect> clips;
};

std::shared_ptr<Placed> run(std::function<void(Ui&, Placed&)> f, float width = 0) {
  auto placed = std::make_shared<Placed>();
  UiDriver d(DriverOptions::drawing([&, placed](AppState&, Ui& ui) {
    placed->rects.clear();
    placed->clips.clear();
    if (width > 0) {
      Ui narrow = ui.child(Rect{ui.max_rect().x0, ui.cursor().y, ui.max_rect().x0 + width, ui.max_rect().y1});
      f(narrow, *placed);
    } else {
      f(ui, *placed);
    }
  }));
  d.start().pass();
  EXPECT_TRUE(d.font_misses().empty());
  return placed;
}

TEST(Layout, TopDownLeavesTheItemSpacingAndSpaceComesOnTop) {
  auto p = run([](Ui& ui, Placed& out) {
    out.rects.push_back(ui.allocate_rect({10, 20}));
    ui.space(6);
    out.rects.push_back(ui.allocate_rect({30, 5}));
  });
  ASSERT_EQ(p->rects.size(), 2u);
  EXPECT_EQ(p->rects[0], (Rect{32, 70, 42, 90}));
  EXPECT_EQ(p->rects[1], (Rect{32, 90 + 4 + 6, 62, 105}));
}

TEST(Layout, RowsCentreInTheInteractionHeightAndClaimIt) {
  auto p = run([](Ui& ui, Placed& out) {
    ui.horizontal([&](Ui& row) {
      out.rects.push_back(row.allocate_rect({10, 10}));
      out.rects.push_back(row.allocate_rect({20, 30}));  // taller: from the row's top
    });
    out.rects.push_back(ui.allocate_rect({5, 5}));
    ui.horizontal([&](Ui& row) { out.rects.push_back(row.allocate_rect({4, 4})); });
    out.rects.push_back(ui.allocate_rect({5, 5}));
  });
  EXPECT_EQ(p->rects[0], (Rect{32, 74, 42, 84}));
  EXPECT_EQ(p->rects[1], (Rect{50, 70, 70, 100}));
  EXPECT_EQ(p->rects[2].y0, 104);
  EXPECT_EQ(p->rects[3].y0, 113 + 7);  // centred in 18
  EXPECT_EQ(p->rects[4].y0, 113 + kInteractionHeight + 4);  // the row claims 18
}

TEST(Layout, WrappingRightToLeftAndEqualColumns) {
  auto p = run(
      [](Ui& ui, Placed& out) {
        ui.horizontal_wrapped([&](Ui& row) {
          for (int i = 0; i < 3; ++i) out.rects.push_back(row.allocate_rect({40, 18}));
        });
        ui.right_to_left([&](Ui& row) {
          out.rects.push_back(row.allocate_rect({30, 18}));
          out.rects.push_back(row.allocate_rect({20, 18}));
        });
        ui.columns(3, [&](std::span<Ui> cols) {
          for (Ui& c : cols) out.rects.push_back(c.allocate_rect({c.available_width(), 10}));
        });
      },
      100);
  // Two 40-wide items fit in 100 (40 + 8 + 40); the third wraps.
  EXPECT_EQ(p->rects[0].x0, 32);
  EXPECT_EQ(p->rects[1].x0, 80);
  EXPECT_EQ(p->rects[2].x0, 32);
  EXPECT_EQ(p->rects[2].y0, p->rects[0].y1 + 4);
  // The first right-to-left item is the rightmost.
  EXPECT_EQ(p->rects[3].x1, 132);
  EXPECT_EQ(p->rects[4].x1, 132 - 30 - 8);
  // Columns: (100 - 2 * 8) / 3 each, in the first pass.
  EXPECT_FLOAT_EQ(p->rects[5].width(), 28);
  EXPECT_FLOAT_EQ(p->rects[6].x0, 32 + 36);
  EXPECT_FLOAT_EQ(p->rects[7].x1, 132);
}

TEST(Layout, ChildRegionsInheritTheClipUnlessClipped) {
  UiDriver d(DriverOptions::drawing([](AppState&, Ui& ui) {
    Ui loose = ui.child(Rect{40, 80, 60, 90});
    loose.painter().rect_filled(Rect{0, 0, 500, 500}, Rounding{}, palette_color(Slot::Line));
    Ui tight = ui.child_clipped(Rect{40, 80, 60, 90});
    tight.painter().rect_filled(Rect{0, 0, 500, 500}, Rounding{}, palette_color(Slot::Line));
  }));
  d.start().pass();
  const auto s = d.screen_shapes();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0].clip, (Rect{32, 70, 1408, 854}));
  EXPECT_EQ(s[1].clip, (Rect{40, 80, 60, 90}));
  EXPECT_EQ(s[1].rect, (Rect{0, 0, 500, 500}));  // recorded whole, clip apart
}

TEST(Layout, SizedLabelCentresInItsCell) {
  UiDriver d(DriverOptions::drawing([](AppState&, Ui& ui) {
    ui.sized_label({110, 18}, "KEY", FontId::mono(9), palette_color(Slot::Faint));
  }));
  d.start().pass();
  const Shape* t = d.find_text("KEY");
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->rect.center().x, 32 + 55);
  EXPECT_FLOAT_EQ(t->rect.center().y, 70 + 9);
}

}  // namespace
}  // namespace orv
