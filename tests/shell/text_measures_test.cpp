// The painter's kept measurements: an answer is found only under everything it was measured
// with, and none outlives the atlas it was measured in.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "shell/painter.hpp"
#include "shell/text_measures.hpp"

namespace orv {
namespace {

TEST(TextMeasures, AnAnswerIsFoundOnlyUnderWhatItWasMeasuredWith) {
  TextMeasures kept;
  int font_a = 0, font_b = 0;
  kept.keep_size(1, &font_a, 200, "Deep Research", Vec2{90, 14});
  kept.keep_fitted(1, &font_a, 200, 3, "Deep Research", "Deep\xE2\x80\xA6");
  ASSERT_NE(kept.size(1, &font_a, 200, "Deep Research"), nullptr);
  EXPECT_EQ(kept.size(1, &font_a, 200, "Deep Research")->x, 90);
  EXPECT_EQ(*kept.fitted(1, &font_a, 200, 3, "Deep Research"), "Deep\xE2\x80\xA6");
  EXPECT_EQ(kept.size(1, &font_b, 200, "Deep Research"), nullptr);    // another font
  EXPECT_EQ(kept.size(1, &font_a, 0, "Deep Research"), nullptr);      // unwrapped
  EXPECT_EQ(kept.size(1, &font_a, 200, "Deep Research "), nullptr);   // another text
  EXPECT_EQ(kept.fitted(1, &font_a, 200, 1, "Deep Research"), nullptr);  // one line
  EXPECT_EQ(kept.fitted(1, &font_a, 199, 3, "Deep Research"), nullptr);  // another width

  // A new atlas (new glyphs, new advances) measures everything again.
  EXPECT_EQ(kept.size(2, &font_a, 200, "Deep Research"), nullptr);
  EXPECT_EQ(kept.fitted(2, &font_a, 200, 3, "Deep Research"), nullptr);
  EXPECT_EQ(kept.kept(), 0u);
}

TEST(TextMeasures, PastItsBoundItStartsOver) {
  TextMeasures kept;
  int font = 0;
  for (std::size_t i = 0; i <= TextMeasures::kBound; ++i) kept.keep_size(1, &font, 0, std::to_string(i), Vec2{1, 1});
  EXPECT_LE(kept.kept(), TextMeasures::kBound);
  EXPECT_NE(kept.size(1, &font, 0, std::to_string(TextMeasures::kBound)), nullptr);  // the newest stays
}

// A shape wholly outside the painter's clip is recorded but adds nothing to the draw list; one
// that reaches into the clip, or lies within its smoothed edge, is drawn.
TEST(PainterClip, OnlyShapesThatCanShowAreDrawn) {
  ImDrawListSharedData shared;
  shared.ClipRectFullscreen = ImVec4(0, 0, 1000, 1000);
  shared.SetCircleTessellationMaxError(0.30f);  // the style's own
  ImDrawList list(&shared);
  list._ResetForNewFrame();
  list.PushClipRectFullScreen();
  ShapeRecorder rec;
  const Painter p(&list, Rect{100, 100, 300, 300}, &rec, nullptr);
  struct Case {
    const char* what;
    Rect r;
    bool drawn;
  };
  const Case cases[] = {
      {"inside", {150, 150, 160, 160}, true},
      {"across the bottom edge", {150, 290, 160, 310}, true},
      {"a point below it", {150, 301, 160, 320}, true},
      {"above it", {150, 40, 160, 97}, false},
      {"far below it", {150, 900, 160, 920}, false},
      {"left of it", {10, 150, 97, 160}, false},
      {"right of it", {303, 150, 320, 160}, false},
  };
  for (const Case& c : cases) {
    const std::size_t before = p.drawn().vertices, shapes = rec.shapes().size();
    p.rect_filled(c.r, Rounding{}, Rgba{255, 255, 255, 255});
    p.rect_stroke(c.r, Rounding::same(4), 1, Rgba{255, 255, 255, 255});
    p.circle_filled(c.r.center(), 4, Rgba{255, 255, 255, 255});
    p.line(c.r.min(), c.r.max(), 1, Rgba{255, 255, 255, 255});
    EXPECT_EQ(rec.shapes().size(), shapes + 4) << c.what;
    EXPECT_EQ(p.drawn().vertices > before, c.drawn) << c.what;
  }
}

// Shapes shown from a kept picture are not copied into the recorder, yet every reader sees them
// in their place: after the shapes before the picture, before those after it, and still there
// once a card's frame fills a slot reserved before the picture (with no shape, one, or several).
TEST(ShapeRecorder, ShownShapesKeepTheirPlaceAroundFilledSlots) {
  auto text = [](const char* t) {
    Shape s;
    s.kind = ShapeKind::Text;
    s.text = t;
    return s;
  };
  const std::vector<Shape> picture = {text("p1"), text("p2")};
  struct Case {
    const char* what;
    std::vector<Shape> frame;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"an empty frame", {}, {"a", "b", "p1", "p2", "c"}},
      {"a one-shape frame", {text("f1")}, {"a", "f1", "b", "p1", "p2", "c"}},
      {"a three-shape frame", {text("f1"), text("f2"), text("f3")}, {"a", "f1", "f2", "f3", "b", "p1", "p2", "c"}},
  };
  for (const Case& c : cases) {
    ShapeRecorder rec;
    for (int pass = 0; pass < 2; ++pass) {  // the second pass reuses the first one's storage
      rec.clear();
      rec.add(text("a"));
      const std::size_t slot = rec.reserve_slot();
      rec.add(text("b"));
      rec.add_shown(picture);
      rec.add(text("c"));
      rec.fill_slot(slot, c.frame);
      std::vector<std::string> walked, flat;
      rec.for_each([&](const Shape& s) { walked.push_back(s.text); });
      for (const Shape& s : rec.shapes()) flat.push_back(s.text);
      EXPECT_EQ(walked, c.order) << c.what;
      EXPECT_EQ(flat, c.order) << c.what;
    }
  }
}

}  // namespace
}  // namespace orv
