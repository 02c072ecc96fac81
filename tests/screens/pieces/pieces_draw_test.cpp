/*
 * Draws single building blocks of the screens, such as bars, tiles, titles and the runs table, in
 * a region of known width and measures the result. A test hands a drawing function to draw_piece,
 * which opens a window, runs a pass and returns the driver, and then searches the drawn shapes by
 * colour, text or size. The driver is kept in a pointer owned by the test, so the shapes stay
 * readable until it goes out of scope.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "../screen_driver.hpp"
#include "screens/pieces/pieces.hpp"
#include "screens/pieces/text_rules.hpp"
#include "shell/app_state.hpp"

namespace orv::testing {
namespace {

// Draws `piece` into a region of the given width at the top of the central area.
template <class F>
UiDriver& draw_piece(std::unique_ptr<UiDriver>& d, float width, F piece) {
  // Width and piece are captured by copy because the driver calls this function on later passes,
  // after draw_piece has returned.
  d = std::make_unique<UiDriver>(DriverOptions::drawing([width, piece](AppState& s, Ui& ui) {
    Ui region = ui.child(Rect{ui.max_rect().x0, ui.cursor().y, ui.max_rect().x0 + width, ui.max_rect().y1});
    piece(s, region);
  }));
  d->start().pass();
  return *d;
}

// Matches the colour exactly, so the pointers found belong to the driver's current shapes and must
// not be used after another pass.
std::vector<const Shape*> rects_in(const UiDriver& d, Rgba color) {
  std::vector<const Shape*> out;
  for (const Shape& s : d.shapes()) {
    if (s.kind == ShapeKind::Rect && s.color == color) out.push_back(&s);
  }
  return out;
}

TEST(ProgressBar, TrackAlwaysFillOnlyWhenWide) {
  const Rgba fill{10, 200, 30, 255};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // On a width of 200, a fraction of 0.001 would be 0.2 wide and is left out, as are zero,
  // negative and NaN fractions. 1.5 is capped at the full 200.
  const std::pair<float, float> cases[] = {{0.0f, 0}, {-2.0f, 0}, {0.001f, 0}, {nan, 0}, {0.5f, 100}, {1.5f, 200}};
  for (auto [fraction, want] : cases) {
    std::unique_ptr<UiDriver> d;
    // The name is captured with an initialiser because a structured binding can't be captured
    // directly before C++20.
    draw_piece(d, 200, [fraction = fraction, fill](AppState&, Ui& ui) { screens::progress_bar(ui, fill, fraction, 6); });
    const auto tracks = rects_in(*d, palette_color(Slot::Surface3));
    ASSERT_EQ(tracks.size(), 1u) << fraction;
    EXPECT_TRUE(near(tracks[0]->rect.width(), 200));
    EXPECT_TRUE(near(tracks[0]->rect.height(), 6));
    const auto fills = rects_in(*d, fill);
    if (want == 0) {
      EXPECT_TRUE(fills.empty()) << fraction;
    } else {
      ASSERT_EQ(fills.size(), 1u) << fraction;
      EXPECT_TRUE(near(fills[0]->rect.width(), want)) << fraction;
    }
  }
}

TEST(FigureTile, CaptionOnlyWhenGiven) {
  for (const char* caption : {"", "sample rows excluded"}) {
    std::unique_ptr<UiDriver> d;
    draw_piece(d, 300, [caption](AppState&, Ui& ui) { screens::figure_tile(ui, "your runs", "12", caption); });
    const Shape* kicker = d->find_text(letter_spaced("your runs"));
    const Shape* figure = d->find_text("12");
    ASSERT_TRUE(kicker && figure);
    // The figure starts 18 below the tile's top and the kicker 2 below it, hence 16 between them.
    EXPECT_TRUE(near(figure->rect.y0 - kicker->rect.y0, 16)) << "figure 18 below the top, kicker 2";
    std::size_t texts = 0;
    for (const Shape& s : d->screen_shapes()) texts += s.kind == ShapeKind::Text;
    // An empty caption must draw no text shape at all, not an empty one.
    EXPECT_EQ(texts, *caption ? 3u : 2u);
    if (*caption) {
      // Subtracting 2 from the kicker's top gives the tile's top; the tile is 78 high and the
      // caption ends 4 above its lower edge.
      EXPECT_TRUE(near(d->find_text(caption)->rect.y1, kicker->rect.y0 - 2 + 78 - 4)) << "4 above the bottom";
    }
  }
}

TEST(SectionTitle, TitleBodyAndHairline) {
  std::unique_ptr<UiDriver> d;
  draw_piece(d, 400, [](AppState&, Ui& ui) { screens::section_title(ui, "Nothing here", "Body text."); });
  const Shape* title = d->find_text("Nothing here");
  const Shape* body = d->find_text("Body text.");
  ASSERT_TRUE(title && body);
  EXPECT_LT(title->rect.y1, body->rect.y0);
  bool hairline = false;
  for (const Shape& s : d->shapes()) {
    // The line's rectangle measures 401 for a region 400 wide, and it has to lie below the body
    // text.
    hairline |= s.kind == ShapeKind::Line && s.rect.y0 > body->rect.y1 && near(s.rect.width(), 401);
  }
  EXPECT_TRUE(hairline);
}

// The fixed duration of 1000 ms is what the table shows as "1.00s", once per row.
orv::Run run(std::string status, std::int64_t at, std::string prompt = "short") {
  orv::Run r;
  r.skillName = "Cell";
  r.prompt = std::move(prompt);
  r.status = std::move(status);
  r.durationMs = 1000;
  r.createdAt = at;
  r.source = "workbench";
  return r;
}

TEST(RunsTable, EmptyListIsTheHeaderOnly) {
  std::unique_ptr<UiDriver> d;
  draw_piece(d, 1000, [](AppState& s, Ui& ui) { screens::runs_table(s.theme_state.palette.accent(), ui, {}); });
  std::vector<std::string> texts;
  for (const Shape& s : d->screen_shapes()) {
    if (s.kind == ShapeKind::Text) texts.push_back(s.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{letter_spaced("cell"), letter_spaced("prompt"), letter_spaced("status"),
                                             letter_spaced("duration"), letter_spaced("when")}));
}

TEST(RunsTable, RowTextsByWidth) {
  const std::string long_prompt(80, 'p');
  // The second and third runs carry times of 0 and -4, which are not real times and must show as
  // dashes.
  const std::vector<orv::Run> runs = {run("failed", 1'709'164'800'000, long_prompt), run("Failed", 0),
                                      run("success", -4)};
  struct Case {
    float width;
    std::size_t prompt_chars;
    const char* when;
  };
  // The zone suffix is present at 1000 and gone at 899, and the prompt gets shorter as the table
  // narrows.
  for (const Case& c : {Case{1000, 56, "2024-02-29 08:00 (GMT+8)"}, Case{899, 50, "2024-02-29 08:00"},
                        Case{300, 17, "2024-02-29 08:00"}}) {
    std::unique_ptr<UiDriver> d;
    // The runs are captured by reference, which holds because they are declared before the driver
    // and outlive it.
    draw_piece(d, c.width, [&runs](AppState& s, Ui& ui) { screens::runs_table(s.theme_state.palette.accent(), ui, runs); });
    const Rgba accent = d->state().theme_state.palette.accent();
    ASSERT_TRUE(d->find_text("failed"));
    EXPECT_EQ(d->find_text("failed")->color, kDangerText);
    EXPECT_EQ(d->find_text("Failed")->color, accent) << "only the exact word is a failure";
    EXPECT_EQ(d->find_text("success")->color, accent);
    EXPECT_TRUE(d->find_text(c.when)) << c.width;
    EXPECT_EQ(count_text(*d, "\xE2\x80\x94"), 2u) << "no time for 0 or less, at any width";
    EXPECT_EQ(count_text(*d, "1.00s"), 3u);
    const auto cut = d->texts_containing("ppp");
    ASSERT_EQ(cut.size(), 1u);
    // The limit includes the ellipsis: at width 1000 the 80-letter prompt becomes 55 letters and
    // the mark, 56 characters in all.
    EXPECT_EQ(cut[0]->text, std::string(c.prompt_chars - 1, 'p') + "\xE2\x80\xA6") << c.width;
  }
}

}  // namespace
}  // namespace orv::testing
