// The shared widgets' sizes, colours and responses, drawn in real passes.
#include <gtest/gtest.h>
#include <imgui.h>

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
      // Raising the flag is all the screen does about saving. The test below finds it lowered
      // again and the cell in workspace.json once the click's passes are over, so the write
      // happens inside a pass.
      state.dirty = true;
    }
  });
}

TEST(Card, AButtonInACardActsOnClickAndTheSaveLands) {
  UiDriver d(DriverOptions::drawing(install_screen));
  // `start` builds the state but paints nothing, so one pass is needed before there are shapes to
  // read.
  d.start().pass();
  // The frame comes first in paint order, then the band, the title and the contents.
  const auto shapes = d.screen_shapes();
  ASSERT_GE(shapes.size(), 5u);
  EXPECT_EQ(shapes[0].kind, ShapeKind::Rect);
  EXPECT_EQ(shapes[0].rect.x0, 32);
  EXPECT_EQ(shapes[0].rect.y0, 70);
  // The card spans the central area: the 1440 of the default window less 32 on either side is
  // 1376.
  EXPECT_EQ(shapes[0].rect.width(), 1376);
  // The title is drawn in capitals with a thin space (U+2009) between the letters, so a search for
  // the plain word does not find it.
  ASSERT_NE(d.find_text("I\u2009N\u2009S\u2009T\u2009A\u2009L\u2009L"), nullptr);
  const Shape* one = d.find_text("One cell");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->rect.y0, 70 + 44);
  // `click_text` wants an exact match. The title's thin spaces keep it from matching, so "Install"
  // hits the button's label.
  d.click_text("Install");
  EXPECT_FALSE(d.state().dirty);
  EXPECT_NE(d.read_file("workspace.json").find("\"demo-cell\""), std::string::npos);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

using testing::DriverOptions;
using testing::UiDriver;

TEST(LetterSpaced, Cases) {
  // Blanks at the ends go, letters become capitals, and a thin space is put between source
  // characters. "  ab " is cut to "ab", then becomes "A", thin space, "B". The sharp s grows into
  // "SS" with nothing between, since it was one character. A blank inside the text is kept, with a
  // thin space on either side.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"  ab ", "A\u2009B"},
      {"\u00df", "SS"},
      {"cell", "C\u2009E\u2009L\u2009L"},
      {"a b", "A\u2009 \u2009B"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(letter_spaced(in), want) << in;
}

TEST(LerpColor, Cases) {
  const Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255};
  // Halfway from 0 to 255 is 127.5, which must round up to 128.
  EXPECT_EQ(lerp_color(black, white, 0.5f), (Rgba{128, 128, 128, 255}));
  // The blend factor is held to 0..1: 2.0 gives the far colour and -1.0 the near one, so no
  // channel runs past its range.
  EXPECT_EQ(lerp_color(black, white, 2.0f), white);
  EXPECT_EQ(lerp_color(black, white, -1.0f), black);
  EXPECT_EQ(lerp_color(Rgba{10, 20, 30, 0}, Rgba{40, 50, 60, 0}, 0.5f).a, 0);
}

// Draws `widget` in a region of the given width at the top of the central area, and keeps the
// rectangle of the last item it placed.
struct Harness {
  std::function<void(AppState&, Ui&)> widget;
  // Zero hands the widget the whole central area; a positive value limits it to that width from
  // the left edge.
  float width = 0;
};

ScreenDrawer harness(std::shared_ptr<Harness> h) {
  // The lambda holds its own share of the harness, so the widget lives as long as the drawer does,
  // whatever happens to the test's pointer.
  return [h](AppState& state, Ui& ui) {
    if (h->width > 0) {
      // The narrow region starts at the parent's cursor and keeps its left and bottom edges. A
      // width of 100 spans x from 32 to 132, which the divider test relies on.
      Ui narrow = ui.child(Rect{ui.max_rect().x0, ui.cursor().y, ui.max_rect().x0 + h->width, ui.max_rect().y1});
      h->widget(state, narrow);
      // The child draws in its own region, so the extent it used is claimed in the parent
      // afterwards.
      ui.claim(narrow.min_rect());
    } else {
      h->widget(state, ui);
    }
  };
}

TEST(WidgetSizes, EmptyLabels) {
  struct Case {
    const char* name;
    std::function<void(AppState&, Ui&)> draw;
    Vec2 size;
  };
  // With no letters to measure, the widths are what the widgets add around a label, so a changed
  // padding shows up here whatever the font's letter widths are.
  const Case cases[] = {
      {"primary button", [](AppState& s, Ui& ui) { action_button(ui, s.theme_state, "", true); }, {26, 30}},
      {"secondary button", [](AppState& s, Ui& ui) { action_button(ui, s.theme_state, "", false); }, {22, 30}},
      {"danger button", [](AppState&, Ui& ui) { danger_button(ui, ""); }, {24, 30}},
      {"chip", [](AppState&, Ui& ui) { chip(ui, ""); }, {14, 18}},
      {"pill", [](AppState& s, Ui& ui) { pill_choice(ui, s.theme_state, "", false); }, {20, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = std::make_shared<Harness>();
    h->widget = c.draw;
    // A new driver for each case keeps the item at the top left corner, (32, 70), and its body the
    // first shape.
    UiDriver d(DriverOptions::drawing(harness(h)));
    d.start().pass();
    ASSERT_GE(d.screen_shapes().size(), 1u);
    const Shape body = d.screen_shapes()[0];
    EXPECT_EQ(body.rect.size(), c.size);
    EXPECT_EQ(body.rect.min(), (Vec2{32, 70}));
  }
}

TEST(ActionButton, HoverUnderReducedMotionChangesAtOnce) {
  for (bool primary : {true, false}) {
    SCOPED_TRACE(primary ? "primary" : "secondary");
    auto h = std::make_shared<Harness>();
    h->widget = [primary](AppState& s, Ui& ui) { action_button(ui, s.theme_state, "Go", primary); };
    UiDriver d(DriverOptions::drawing(harness(h)));
    d.start();
    // The state exists only after `start`, and the setting has to be in place before the first
    // pass draws the button.
    d.state().theme_state.reduce_motion = true;
    d.pass();
    const Rgba rest = d.screen_shapes()[0].color;
    d.hover(d.screen_shapes()[0].rect.center());
    const Palette& p = d.state().theme_state.palette;
    // The primary button moves its accent 12% of the way to white; the secondary one takes a
    // palette colour as it is.
    const Rgba want = primary ? lerp_color(p.accent(), Rgba{255, 255, 255, 255}, 0.12f) : p.surface3();
    // If the two colours were equal, the next check would pass even when hovering did nothing.
    EXPECT_NE(rest, want);
    EXPECT_EQ(d.screen_shapes()[0].color, want);
  }
}

TEST(ActionButton, SecondaryHoverBlendsOverTheAnimation) {
  auto h = std::make_shared<Harness>();
  h->widget = [](AppState& s, Ui& ui) { action_button(ui, s.theme_state, "Go", false); };
  UiDriver d(DriverOptions::drawing(harness(h)));
  d.start().pass();
  const Palette& p = d.state().theme_state.palette;
  d.hover(d.screen_shapes()[0].rect.center());
  const Rgba first = d.screen_shapes()[0].color;
  EXPECT_NE(first, p.surface3());  // on its way
  // Ten passes of 16 ms move the clock by 160 ms, enough for the blend to land exactly on its
  // target.
  d.pass(10);
  EXPECT_EQ(d.screen_shapes()[0].color, p.surface3());
}

// A fade keeps the window busy only while it moves; one whose button stops being drawn half-way
// ends there, and the button comes back at rest.
TEST(ActionButton, AFadeEndsWithItsButton) {
  // The shared flag lets the test take the button away between passes while the driver and its
  // state go on.
  auto shown = std::make_shared<bool>(true);
  auto h = std::make_shared<Harness>();
  h->widget = [shown](AppState& s, Ui& ui) {
    if (*shown) action_button(ui, s.theme_state, "Go", false);
  };
  UiDriver d(DriverOptions::drawing(harness(h)));
  d.start().pass();
  const Rgba rest = d.screen_shapes()[0].color;
  const Vec2 on_button = d.screen_shapes()[0].rect.center();
  EXPECT_FALSE(d.shell().animating());

  d.hover(on_button);
  EXPECT_TRUE(d.shell().animating());
  d.pass(10);
  EXPECT_FALSE(d.shell().animating());  // arrived: nothing more to draw

  d.pointer_away();
  EXPECT_TRUE(d.shell().animating());
  *shown = false;
  // The first pass without the button must already end the fade; the three after it show that
  // nothing revives it.
  d.pass();
  EXPECT_FALSE(d.shell().animating());
  d.pass(3);
  EXPECT_FALSE(d.shell().animating());

  *shown = true;
  d.pass();
  // The resting colour is back in the very first pass, so the fade is not resumed from where it
  // was cut.
  EXPECT_EQ(d.screen_shapes()[0].color, rest);
  EXPECT_FALSE(d.shell().animating());
}

// The margin around the text line is the edit's own: the pass after the click already types.
TEST(SearchField, AClickOnTheMarginFocusesTheEditAndTheNextCharacterLands) {
  auto h = std::make_shared<Harness>();
  h->widget = [](AppState& s, Ui& ui) { search_field(ui, s.hub.hub_query, "Search cells", 300); };
  UiDriver d(DriverOptions::drawing(harness(h)));
  d.start().pass();
  const Rect frame = d.screen_shapes()[0].rect;
  EXPECT_EQ(frame.size(), (Vec2{300, 30}));
  std::string typed;
  // The points lie 3 in from the left edge, 2 below the top, and 3 by 2 inside the bottom right
  // corner.
  for (Vec2 p : {Vec2{frame.x0 + 3, frame.center().y}, Vec2{frame.center().x, frame.y0 + 2},
                 Vec2{frame.x1 - 3, frame.y1 - 2}}) {
    // Focus has to be gone before each click, or the typing would prove nothing about the click.
    d.key(Key::Escape).pass();
    ASSERT_FALSE(d.shell().field_focus());
    d.click(p).type("k");
    // The text stays between rounds, so it grows from "k" to "kkk". Repeating one letter makes the
    // result the same wherever the click puts the caret.
    typed += "k";
    EXPECT_EQ(d.state().hub.hub_query, typed);
  }
}

// Ctrl+Shift+Z redoes as Ctrl+Y does; a paste into a one-line field keeps its line breaks and
// tabs as spaces, one each, while a multi-line field keeps its line breaks.
TEST(TextEdit, CtrlShiftZRedoesAndAOneLinePasteSpacesItsBreaks) {
  auto h = std::make_shared<Harness>();
  h->widget = [](AppState& s, Ui& ui) {
    search_field(ui, s.hub.hub_query, "Search cells", 300);
    TextEditOptions body;
    body.id = "body";
    ui.text_edit_multiline(s.brain.note_body, body);
  };
  UiDriver d(DriverOptions::drawing(harness(h)));
  d.start().pass();
  // The clipboard hook is a plain function pointer, so its lambda cannot capture. A static string
  // can be reached without capturing, and the pointer handed out stays valid after the call.
  static std::string clipboard;
  // `GetIO` acts on the current context, so the driver's must be made current before its hook is
  // set.
  ImGui::SetCurrentContext(d.shell().context());
  ImGui::GetIO().GetClipboardTextFn = [](void*) { return clipboard.c_str(); };
  const Rect field = d.screen_shapes()[0].rect;
  d.click(field.center()).type("abc");
  // One undo takes back one letter, though all three arrived in the same pass.
  d.keys_and_text({Key::Z}, "", ModCtrl);
  EXPECT_EQ(d.state().hub.hub_query, "ab");
  d.keys_and_text({Key::Z}, "", ModCtrl | ModShift).pass();
  EXPECT_EQ(d.state().hub.hub_query, "abc");

  // The text holds a lone line feed, a tab and a CR LF pair. In the one-line field the pair counts
  // as one break, so "Tabbed\r\nend" becomes "Tabbed end" with a single space.
  clipboard = "line one\nline two\tTabbed\r\nend";
  d.keys_and_text({Key::V}, "", ModCtrl).pass();
  EXPECT_EQ(d.state().hub.hub_query, "abcline one line two Tabbed end");
  // A point 30 below the first field falls in the multi-line edit drawn under it; focus must move
  // there before the second paste.
  d.click({field.center().x, field.y1 + 30}).pass();
  d.keys_and_text({Key::V}, "", ModCtrl).pass();
  EXPECT_NE(d.state().brain.note_body.find("line one\nline two"), std::string::npos) << d.state().brain.note_body;
}

TEST(CardFrame, CompactMarginTitleBandAndContentStart) {
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "comfortable");
    auto h = std::make_shared<Harness>();
    h->widget = [](AppState& s, Ui& ui) {
      card(ui, s.theme_state, "notes", [](Ui& c) { c.label("inside", FontId::prop(13), palette_color(Slot::Text)); });
      card(ui, s.theme_state, std::nullopt, [](Ui& c) { c.label("untitled", FontId::prop(13), palette_color(Slot::Text)); });
    };
    UiDriver d(DriverOptions::drawing(harness(h)));
    d.start();
    d.state().theme_state.compact = compact;
    d.pass();
    const float m = compact ? 11 : 16;
    const auto s = d.screen_shapes();
    ASSERT_GE(s.size(), 3u);
    const Rect frame = s[0].rect;
    EXPECT_EQ(s[1].kind, ShapeKind::Rect);  // the frame's outline
    const Rect band = s[2].rect;
    EXPECT_EQ(band, (Rect{frame.x0 + 1, frame.y0 + 1, frame.x1 - 1, frame.y0 + 34}));
    const Shape* inside = d.find_text("inside");
    ASSERT_NE(inside, nullptr);
    // The contents start 44 below the frame's top in both modes, 10 under the band. For a titled
    // card the compact margin shows at the sides and the bottom.
    EXPECT_EQ(inside->rect.y0, frame.y0 + 44);
    EXPECT_EQ(inside->rect.x0, frame.x0 + m);
    EXPECT_EQ(frame.width(), 1376);
    EXPECT_EQ(frame.y1, inside->rect.y1 + m);
    const Shape* untitled = d.find_text("untitled");
    ASSERT_NE(untitled, nullptr);
    // The second card follows after the item spacing; without a title its contents start at the margin.
    EXPECT_EQ(untitled->rect.y0, frame.y1 + 4 + m);
  }
}

TEST(SectionDivider, HairlineWithAnAccentSegment) {
  auto h = std::make_shared<Harness>();
  h->width = 100;
  h->widget = [](AppState& s, Ui& ui) { section_divider(ui, s.theme_state); };
  UiDriver d(DriverOptions::drawing(harness(h)));
  d.start().pass();
  const auto s = d.screen_shapes();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0].kind, ShapeKind::Line);
  // A line one unit thick is recorded as its path grown by half a unit all round: 32 to 132 at y
  // 70 becomes 31.5 to 132.5 by 69.5 to 70.5.
  EXPECT_EQ(s[0].rect, (Rect{32 - 0.5f, 70 - 0.5f, 132 + 0.5f, 70 + 0.5f}));
  // The accent covers the first 18 units of the hairline, so it has to be painted second to be
  // seen.
  EXPECT_EQ(s[1].rect, (Rect{32 - 0.5f, 70 - 0.5f, 32 + 18 + 0.5f, 70 + 0.5f}));
  EXPECT_EQ(s[1].color, with_alpha(d.state().theme_state.palette.accent(), 120));
}

TEST(KvRow, KeyCellAndWrappingValue) {
  auto h = std::make_shared<Harness>();
  h->width = 300;
  // The run of 120 letters has no blank and is wider than the 182 units between 150 and 332, so
  // the value has to break inside a word.
  h->widget = [](AppState&, Ui& ui) { kv_row(ui, "revision", std::string(120, 'x') + " " + std::string(40, 'y')); };
  UiDriver d(DriverOptions::drawing(harness(h)));
  d.start().pass();
  const Shape* key = d.find_text(letter_spaced("revision"));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->color, palette_color(Slot::Faint));
  // The key is centred in a cell 110 wide, so its middle lies at 32 + 55 = 87.
  EXPECT_NEAR(key->rect.center().x, 32 + 55, 0.01);
  const auto values = d.texts_containing("xxxx");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0]->rect.x0, 32 + 110 + 8);
  EXPECT_LE(values[0]->rect.x1, 332);
  // A value from data wraps to three lines at most and ends in "…" when cut.
  const float line = d.shell().fonts().get(FontId::prop(12.5f))->FontSize;
  EXPECT_LE(values[0]->rect.height(), 3 * line + 1);
  // The ellipsis is three bytes long in UTF-8, hence the last three bytes.
  EXPECT_EQ(values[0]->text.substr(values[0]->text.size() - 3), "\u2026");
  EXPECT_TRUE(d.font_misses().empty());
}

}  // namespace
}  // namespace orv
