// The undecorated window's grips and the maths of its moves and resizes, without a window.
#include <gtest/gtest.h>

#include "shell/window_drag.hpp"

namespace orv {
namespace {

using platform::WmDrag;

TEST(GripAt, EachBandAndCornerOfAWindowStartsItsOwnDrag) {
  struct Case {
    double x, y;
    std::optional<WmDrag> grip;
  };
  // A 1000 x 700 window: the bands are 6 wide, [0, 6) and [994, 1000) across.
  const Case cases[] = {
      {0, 0, WmDrag::TopLeft},         {5.9, 5.9, WmDrag::TopLeft},     {999, 0, WmDrag::TopRight},
      {994, 5, WmDrag::TopRight},      {0, 699, WmDrag::BottomLeft},    {999, 699, WmDrag::BottomRight},
      {0, 350, WmDrag::Left},          {5.9, 350, WmDrag::Left},        {999, 350, WmDrag::Right},
      {994, 350, WmDrag::Right},       {500, 0, WmDrag::Top},           {500, 694, WmDrag::Bottom},
      {6, 350, std::nullopt},          {993.9, 350, std::nullopt},      {500, 6, std::nullopt},
      {500, 693.9, std::nullopt},      {500, 350, std::nullopt},        {6, 6, std::nullopt},
      // Outside the window (a pointer grabbed past its edge) counts as the band it passed.
      {-3, 350, WmDrag::Left},         {1004, 800, WmDrag::BottomRight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grip_at(c.x, c.y, 1000, 700), c.grip) << c.x << "," << c.y;
  }
  // A window narrower than two bands is all grip: the corner wins over the edges.
  EXPECT_EQ(grip_at(4, 350, 8, 700), WmDrag::Left);
  EXPECT_EQ(grip_at(4, 3, 8, 700), WmDrag::TopLeft);
}

TEST(FollowDrag, EachGripMovesItsEdgesAndStopsAtTheSmallestWindow) {
  const WindowBox start{100, 50, 1000, 700};
  struct Case {
    WmDrag how;
    int dx, dy;
    WindowBox to;
  };
  const Case cases[] = {
      // A move follows the pointer anywhere, off the screen too, and keeps the size.
      {WmDrag::Move, 30, -20, {130, 30, 1000, 700}},
      {WmDrag::Move, -500, -400, {-400, -350, 1000, 700}},
      // Right and bottom edges grow and shrink the size; the top-left corner stays.
      {WmDrag::Right, 40, 99, {100, 50, 1040, 700}},
      {WmDrag::Bottom, 99, -50, {100, 50, 1000, 650}},
      {WmDrag::BottomRight, -10, 10, {100, 50, 990, 710}},
      // Left and top edges move the window and keep the opposite edges in place.
      {WmDrag::Left, 40, 99, {140, 50, 960, 700}},
      {WmDrag::Top, 99, -30, {100, 20, 1000, 730}},
      {WmDrag::TopLeft, -20, 25, {80, 75, 1020, 675}},
      {WmDrag::TopRight, 20, 25, {100, 75, 1020, 675}},
      {WmDrag::BottomLeft, 20, 25, {120, 50, 980, 725}},
      // Past the smallest size the dragged edge stops; the opposite edge still stays.
      {WmDrag::Right, -900, 0, {100, 50, kMinWindowWidth, 700}},
      {WmDrag::Bottom, 0, -900, {100, 50, 1000, kMinWindowHeight}},
      {WmDrag::Left, 900, 0, {100 + 1000 - kMinWindowWidth, 50, kMinWindowWidth, 700}},
      {WmDrag::Top, 0, 900, {100, 50 + 700 - kMinWindowHeight, 1000, kMinWindowHeight}},
      {WmDrag::TopLeft, 900, 900,
       {100 + 1000 - kMinWindowWidth, 50 + 700 - kMinWindowHeight, kMinWindowWidth, kMinWindowHeight}},
      // No travel, no change.
      {WmDrag::BottomLeft, 0, 0, start},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(follow_drag(c.how, start, c.dx, c.dy), c.to) << static_cast<int>(c.how) << " by " << c.dx << "," << c.dy;
  }
}

TEST(FollowDrag, AWindowAlreadyBelowTheSmallestSizeGrowsToItOnAnyResize) {
  // A window made small from outside is put right by the first resize, from its fixed edge.
  const WindowBox small{0, 0, 500, 400};
  EXPECT_EQ(follow_drag(WmDrag::Right, small, 10, 0), (WindowBox{0, 0, kMinWindowWidth, 400}));
  EXPECT_EQ(follow_drag(WmDrag::Left, small, 0, 0), (WindowBox{500 - kMinWindowWidth, 0, kMinWindowWidth, 400}));
  EXPECT_EQ(follow_drag(WmDrag::Move, small, 0, 0), small);
}

}  // namespace
}  // namespace orv
