#pragma once
// The layout layer: a region (`Ui`) places items one after another in its flow (top-down,
// left-to-right or right-to-left, optionally wrapping), leaves the style's item spacing (8, 4)
// after each, and hands out child regions. Everything a screen draws is placed by a region and
// painted with its Painter; interaction goes through the toolkit's ids, hover and clicks.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/color.hpp"
#include "shell/fonts.hpp"
#include "shell/geometry.hpp"
#include "shell/painter.hpp"
#include "shell/style.hpp"

struct ImDrawListSplitter;

namespace orv {

class Shell;

using WidgetId = std::uint32_t;

enum class Sense : std::uint8_t { Hover, Click, Drag, ClickAndDrag };

struct Response {
  Rect rect;
  WidgetId id = 0;
  bool hovered = false;
  bool held = false;            // pressed and not released yet
  bool clicked = false;         // primary button released over it after pressing it
  bool double_clicked = false;  // the second click of a double click, in this pass
  bool secondary_clicked = false;
  bool drag_started = false;
  bool dragged = false;
  Vec2 drag_delta;              // pointer movement of this pass while dragged
  bool changed = false;         // a text edit's or check box's value changed in this pass
  bool has_focus = false;       // a text edit holds the keyboard
  bool lost_focus = false;
};

enum class Flow : std::uint8_t { TopDown, LeftToRight, RightToLeft };

// Where a screen's text edit draws and how.
struct TextEditOptions {
  std::string_view id;           // id source; defaults to the hint
  std::string_view hint;
  float width = 0;               // 0: the available width
  float height = 0;              // multi-line only; 0: four lines
  FontId font = FontId::prop(13);
  std::optional<Rgba> text_color;  // none: the palette's text
  std::optional<Rgba> hint_color;  // none: the palette's faint
  bool frame = true;             // the toolkit's own frame (fill surface1)
  // Without the frame: the room around the text line that belongs to the edit, which takes a
  // click there as on the text itself (the caller draws the frame around it).
  Vec2 margin{0, 0};
  bool password = false;
  bool request_focus = false;    // take the keyboard (shows from the next pass)
};

// The options most fields need: an id, a hint and a width (0: the available width).
inline TextEditOptions text_field(std::string_view id, std::string_view hint, float width = 0) {
  TextEditOptions o;
  o.id = id;
  o.hint = hint;
  o.width = width;
  return o;
}

class Ui {
 public:
  Ui(Shell& shell, Rect max_rect, Painter painter, Flow flow = Flow::TopDown);

  Shell& shell() const { return *shell_; }
  const Painter& painter() const { return painter_; }
  Flow flow() const { return flow_; }
  // The region's bounds; a top-down region in a scroll area reaches far below the screen.
  const Rect& max_rect() const { return max_; }
  // What has been placed so far (a zero-size rectangle at the start when nothing has).
  Rect min_rect() const { return used_ ? *used_ : Rect{start_.x, start_.y, start_.x, start_.y}; }
  Vec2 cursor() const { return cursor_; }
  float available_width() const;
  float available_height() const;
  // Narrows the region so that it spans exactly `w` from its left edge (a card's content).
  void set_width(float w);
  // A row's current height (items centre in it); grows with taller items.
  float row_height() const { return row_height_; }

  // Placement. Each allocation leaves the item spacing after it; `space` adds more on top.
  Rect allocate_rect(Vec2 size);
  Response allocate(Vec2 size, Sense sense, WidgetId id);
  Response allocate(Vec2 size, Sense sense, std::string_view id_source) {
    return allocate(size, sense, make_id(id_source));
  }
  // Interaction over a rectangle that the caller placed.
  Response interact(Rect rect, WidgetId id, Sense sense);
  void space(float amount);

  WidgetId make_id(std::string_view source) const;
  WidgetId make_id(int n) const;

  // Labels: a label in a top-down region wraps at the available width; in a row it stays on one
  // line unless `label_wrapped` is used.
  Response label(std::string_view text, FontId font, Rgba color);
  Response label_wrapped(std::string_view text, FontId font, Rgba color);
  Response label_nowrap(std::string_view text, FontId font, Rgba color);
  // Text from data in a bounded place: one line cut with "…" to `width` (0: the available
  // width), or wrapped at the available width to at most `max_lines` lines. A cut text shows
  // whole in a tooltip while the pointer is on it.
  Response label_fit(std::string_view text, FontId font, Rgba color, float width = 0);
  Response label_lines(std::string_view text, FontId font, Rgba color, int max_lines);
  // While the pointer is on `r`, `text` shows wrapped in a tooltip beside it.
  void hover_text(const Response& r, std::string_view text) const;
  // A cell of exactly `size` with the label at its left, centred in its height and cut with "…"
  // to its width (whole on hover): a name column of a list.
  Response cell_label(Vec2 size, std::string_view text, FontId font, Rgba color);
  // A cell of exactly `size` with the label centred in it.
  Response sized_label(Vec2 size, std::string_view text, FontId font, Rgba color);

  // Child regions over a rectangle; a child paints with this region's clip unless clipped.
  Ui child(Rect rect, Flow flow = Flow::TopDown) const;
  Ui child_clipped(Rect rect, Flow flow = Flow::TopDown) const;
  // Claims what a child placed as one item of this region.
  void claim(Rect used);

  // A row: items left to right, vertically centred in a row as high as the interaction height.
  template <class F>
  decltype(auto) horizontal(F&& f) {
    return nested(row_region(Flow::LeftToRight, false, true), std::forward<F>(f));
  }
  // A row whose items align to the top, over the whole remaining width and height.
  template <class F>
  decltype(auto) horizontal_top(F&& f) {
    return nested(row_region(Flow::LeftToRight, false, false), std::forward<F>(f));
  }
  // A row that wraps to a new line when the next item does not fit.
  template <class F>
  decltype(auto) horizontal_wrapped(F&& f) {
    return nested(row_region(Flow::LeftToRight, true, true), std::forward<F>(f));
  }
  // Items from the right edge leftwards (the first item is the rightmost), vertically centred.
  template <class F>
  decltype(auto) right_to_left(F&& f) {
    return nested(row_region(Flow::RightToLeft, false, true), std::forward<F>(f));
  }
  // A top-down region at the cursor, claimed as one item.
  template <class F>
  decltype(auto) vertical(F&& f) {
    return nested(column_region(), std::forward<F>(f));
  }
  // n equal columns over the available width, each a top-down region; widths are right in the
  // first pass. `f` gets a span of the n regions.
  template <class F>
  decltype(auto) columns(int n, F&& f) {
    std::vector<Ui> cols = column_regions(n);
    if constexpr (std::is_void_v<std::invoke_result_t<F, std::span<Ui>>>) {
      f(std::span<Ui>(cols));
      claim_columns(cols);
    } else {
      decltype(auto) r = f(std::span<Ui>(cols));
      claim_columns(cols);
      return r;
    }
  }
  // A vertical scroll area over `rect` (the toolkit's own child window with its scroll bar);
  // `f` gets its content region, which clips to the area. The area keeps its offset under its
  // id; `start_y` sets it before the area draws. Tab and Shift+Tab move between its text fields
  // (a nested area's fields in the order of its parent's).
  template <class F>
  void scroll_area(std::string_view id, Rect rect, F&& f, std::optional<float> start_y = std::nullopt) {
    std::optional<Ui> content = begin_scroll_area(id, rect, start_y);
    if (content) f(*content);
    end_scroll_area(content);
  }

  // The scroll area being drawn moves, from the next pass on, by a page (its visible height, less
  // a line, so that a line of the last page stays in view) or to its top or bottom.
  enum class ScrollMove { PageUp, PageDown, Top, Bottom };
  void scroll_move(ScrollMove move) const;
  // Makes the scroll area being drawn the one Tab moves in, unless a text field holds the
  // keyboard or a window over it (a layer that is open) is the one the keyboard is in.
  void take_tab_order() const;

  // Scrolls the scroll area being drawn, from the next pass on, so that `r` (placed in this
  // pass) lies wholly inside its visible part; nothing moves when it already does.
  void scroll_to_show(Rect r) const;

  // Toolkit widgets; each records its frame and its label.
  Response text_edit(std::string& text, const TextEditOptions& options);
  Response text_edit_multiline(std::string& text, const TextEditOptions& options);
  Response checkbox(bool& value, std::string_view label);
  Response selectable(bool selected, std::string_view label, Vec2 size = {});
  Response small_button(std::string_view label);
  // A combo box showing `preview`; while it is open `entries` gets the popup's own region and
  // draws its selectables there. Clicking an entry or pressing Esc closes the popup.
  template <class F>
  bool combo(std::string_view id, std::string_view preview, float width, F&& entries) {
    std::optional<Ui> list = begin_combo(id, preview, width);
    if (!list) return false;
    entries(*list);
    end_combo();
    return true;
  }

 private:
  Shell* shell_;
  Rect max_;
  Painter painter_;
  Flow flow_;
  Vec2 start_;
  Vec2 cursor_;
  std::optional<Rect> used_;
  bool wrap_ = false;
  bool centre_ = true;
  float row_height_ = 0;
  float initial_row_height_ = 0;
  float line_bottom_ = 0;

  // What is left of the region from the cursor on, in its flow's direction.
  Rect remaining_rect() const;
  Ui row_region(Flow flow, bool wrap, bool centred);
  Ui column_region();
  std::vector<Ui> column_regions(int n);
  void claim_columns(const std::vector<Ui>& cols);
  std::optional<Ui> begin_scroll_area(std::string_view id, Rect rect, std::optional<float> start_y);
  void end_scroll_area(std::optional<Ui>& content);
  std::optional<Ui> begin_combo(std::string_view id, std::string_view preview, float width);
  void end_combo();
  // Every framed text field shows its edge: its fill may equal the card's.
  void outline_field(const Response& r) const;
  void record_widget(Rect frame, std::string_view label, Vec2 label_pos, FontId font, Rgba color);
  void grow_content(const Rect& r);

  template <class F>
  decltype(auto) nested(Ui region, F&& f) {
    if constexpr (std::is_void_v<std::invoke_result_t<F, Ui&>>) {
      f(region);
      claim(region.claimed_rect());
    } else {
      decltype(auto) r = f(region);
      claim(region.claimed_rect());
      return r;
    }
  }
  // What a child row or column hands back to its parent: a row claims at least its first
  // line's height.
  Rect claimed_rect() const;
};

// RAII guards: balanced on every return path.
class IdScope {
 public:
  explicit IdScope(std::string_view id);
  explicit IdScope(int id);
  explicit IdScope(const void* id);
  ~IdScope();
  IdScope(const IdScope&) = delete;
  IdScope& operator=(const IdScope&) = delete;
};

class ClipScope {  // the toolkit's own clip, for toolkit widgets drawn in a narrower area
 public:
  explicit ClipScope(Rect clip, bool intersect = true);
  ~ClipScope();
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;
};

class FontScope {
 public:
  FontScope(Shell& shell, FontId font);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;
};

class StyleColorScope {
 public:
  StyleColorScope(int toolkit_color, Rgba color);
  ~StyleColorScope();
  StyleColorScope(const StyleColorScope&) = delete;
  StyleColorScope& operator=(const StyleColorScope&) = delete;
};

class StyleVarScope {
 public:
  StyleVarScope(int toolkit_var, float value);
  StyleVarScope(int toolkit_var, Vec2 value);
  ~StyleVarScope();
  StyleVarScope(const StyleVarScope&) = delete;
  StyleVarScope& operator=(const StyleVarScope&) = delete;
};

// Paints what comes later under what is painted now: the frame of a card goes into the slot
// after its contents are known, both in the toolkit's draw list and in the shape recorder.
class BackgroundSlot {
 public:
  explicit BackgroundSlot(const Painter& painter);
  ~BackgroundSlot();
  BackgroundSlot(const BackgroundSlot&) = delete;
  BackgroundSlot& operator=(const BackgroundSlot&) = delete;
  // Runs `paint` with a painter whose shapes land in the slot; call once.
  template <class F>
  void fill(F&& paint) {
    ShapeRecorder local;
    Painter p(painter_.draw_list(), painter_.clip(), painter_.recorder() ? &local : nullptr, painter_.fonts());
    begin_fill();
    paint(static_cast<const Painter&>(p));
    end_fill(local);
  }

 private:
  Painter painter_;
  std::unique_ptr<ImDrawListSplitter> splitter_;  // none without a draw list (a headless pass)
  std::size_t slot_ = 0;
  bool done_ = false;
  void begin_fill();
  void end_fill(ShapeRecorder& local);
};

}  // namespace orv
