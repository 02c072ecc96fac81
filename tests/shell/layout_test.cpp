// The layout layer's placements: spacing, rows, wrapping, right-to-left, columns, clips.
#include <gtest/gtest.h>

#include "shell/widgets.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::DriverOptions;
using testing::UiDriver;

// What one drawing pass recorded. The drawing closure and the caller share it, so the rectangles
// can still be read after the driver that drew them is gone.
struct Placed {
  std::vector<Rect> rects;
  std::vector<Rect> clips;
};

// Draws f through a fresh driver and returns what the last pass placed. A width above zero gives f
// a child region that wide instead of the whole content area. The closure holds f by reference,
// which works because the driver is local and ends before f does.
std::shared_ptr<Placed> run(std::function<void(Ui&, Placed&)> f, float width = 0) {
  auto placed = std::make_shared<Placed>();
  UiDriver d(DriverOptions::drawing([&, placed](AppState&, Ui& ui) {
    // Each run of the closure starts from empty lists, so the fixed indexes in the tests hold
    // however many passes are drawn.
    placed->rects.clear();
    placed->clips.clear();
    if (width > 0) {
      // The region keeps the parent's left edge and bottom and starts at the cursor. With the left
      // edge at 32, a width of 100 ends at 132, the right edge the wrapping test counts from.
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

// The content area starts at (32, 70). The first item ends at y 90, then 4 of item spacing and 6
// of explicit space put the second at 100, and its height of 5 ends it at 105.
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

// A row is at least 18 high. The 10-high item is centred in that, (18 - 10) / 2 = 4 below the top
// at 70, and stays there although the 30-high item after it makes the row taller. The next item
// then starts at 100 + 4 = 104 and ends at 109, which puts the second row at 113.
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

// The three layouts share one region from x 32 to 132, with 8 between neighbours. After two items
// the third would span 128 to 168, past the right edge, so it goes back to x 32, 4 below the first
// line.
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
  // One column and its gap make a step of 28 + 8 = 36, so the last column starts at 104 and ends
  // exactly on the region's edge at 132.
  EXPECT_FLOAT_EQ(p->rects[6].x0, 32 + 36);
  EXPECT_FLOAT_EQ(p->rects[7].x1, 132);
}

// A plain child only places its contents: what it paints is still clipped to the whole content
// area. Only the clipped child narrows the clip to its own rectangle. Both paint far outside their
// region, so the recorded clip is what tells them apart.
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

// The cell spans x 32 to 142 and y 70 to 88, so the text's centre must fall on (87, 79) whatever
// the font's own measurements are.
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

TEST(Layout, CellLabelStartsAtTheCellsLeftAndCutsToItsWidth) {
  UiDriver d(DriverOptions::drawing([](AppState&, Ui& ui) {
    ui.horizontal([](Ui& row) { row.cell_label({160, 18}, "Load", FontId::prop(12), palette_color(Slot::Text)); });
    ui.horizontal([](Ui& row) {
      row.cell_label({160, 18}, std::string(400, 'w'), FontId::prop(12), palette_color(Slot::Text));
    });
  }));
  d.start().pass();
  const Shape* short_name = d.find_text("Load");
  ASSERT_NE(short_name, nullptr);
  EXPECT_FLOAT_EQ(short_name->rect.x0, 32);
  const auto cut = d.texts_containing("\u2026");
  // Exactly one text with an ellipsis shows that the long label was cut and the short one left
  // whole.
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_FLOAT_EQ(cut[0]->rect.x0, 32);
  EXPECT_LE(cut[0]->rect.x1, 32 + 160);
}

// What fit_lines keeps, wrapped at the width it was fitted to, never takes more lines than
// allowed, is a start of the text (whole characters) followed by "…" when cut, and is the text
// itself when it fits.
TEST(Layout, FitLinesKeepsAStartThatWrapsIntoTheLinesAllowed) {
  // Each repeat is 10 bytes and mixes characters of one, two and three bytes, so a cut that counts
  // bytes can land inside a character.
  const std::string long_words = [] {
    std::string t;
    for (int i = 0; i < 2000; ++i) t += "word\u0394\u4E2D ";
    return t;
  }();
  const struct {
    std::string text;
    int lines;
    bool cut;
  } cases[] = {
      {"short", 2, false},
      {"", 2, false},
      {long_words, 1, true},
      {long_words, 2, true},
      {long_words, 3, true},
      {std::string(10000, 'x'), 2, true},                                     // one word longer than a line
      {"one\ntwo\nthree\nfour", 3, true},                                    // line breaks count as lines
      {"one\ntwo\nthree", 3, false},
      {"\U0001F680\U0001F680\U0001F680\U0001F680\U0001F680\U0001F680\U0001F680", 1, false},
  };
  for (const auto& c : cases) {
    std::string fitted;
    int lines = 0;
    UiDriver d(DriverOptions::drawing([&](AppState&, Ui& ui) {
      fitted = ui.painter().fit_lines(c.text, FontId::prop(12), 300, c.lines);
      // The result is laid out again with the same font and width, so the line count comes from
      // real wrapping and not from what fit_lines assumed.
      lines = ui.painter().layout_text(fitted, FontId::prop(12), 300).lines;
    }));
    d.start().pass();
    const std::string head = c.text.substr(0, 20);
    EXPECT_LE(lines, c.lines) << head;
    if (!c.cut) {
      EXPECT_EQ(fitted, c.text) << head;
      continue;
    }
    const std::string_view ellipsis = "\u2026";
    ASSERT_GE(fitted.size(), ellipsis.size()) << head;
    ASSERT_EQ(fitted.substr(fitted.size() - ellipsis.size()), ellipsis) << head;
    const std::string kept = fitted.substr(0, fitted.size() - ellipsis.size());
    EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0) << head;
    // The first byte left out must begin a character. UTF-8 continuation bytes have 10 as their
    // top two bits: a cut inside U+0394 (CE 94) would leave 94 next, and 94 & C0 is 80, which
    // fails. An ellipsis alone is accepted.
    EXPECT_TRUE(kept.empty() || (static_cast<unsigned char>(c.text[kept.size()]) & 0xC0) != 0x80) << head;
    EXPECT_GE(lines, c.lines) << head << ": the room is used";
  }
}

}  // namespace
}  // namespace orv
