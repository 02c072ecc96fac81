/*
 * Lays out and draws widgets over Dear ImGui with its own cursor instead of the toolkit's. A Ui
 * holds a rectangle, a flow and a cursor; widgets and labels take their place from allocate_rect,
 * then the toolkit's cursor is moved there or the painter draws there. Rows and columns are Ui
 * values of their own, whose space counts in the parent only once it is passed to claim or
 * claim_columns. Toolkit widgets are also reported to the shape recorder, if there is one. The
 * scope classes and begin/end pairs push onto the toolkit's stacks, so they must close in reverse
 * order.
 */
#include "shell/layout.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <cmath>

#include "core/text.hpp"
#include "shell/shell.hpp"
#include "shell/theme.hpp"
#include "shell/toolkit_vec.hpp"

namespace orv {

namespace {

// Height given to content that scrolls, so its flow meets no bottom edge; the real extent comes
// from grow_content.
constexpr float kUnbounded = 1.0e7f;
constexpr float kSelectablePadY = 3;

ImVec4 v4(Rgba c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

}  // namespace

// In a right-to-left region the cursor marks the right edge of the next item, so it starts at the
// top right corner; in the other flows it marks the left edge.
Ui::Ui(Shell& shell, Rect max_rect, Painter painter, Flow flow)
    : shell_(&shell), max_(max_rect), painter_(painter), flow_(flow) {
  start_ = flow == Flow::RightToLeft ? Vec2{max_.x1, max_.y0} : Vec2{max_.x0, max_.y0};
  cursor_ = start_;
  line_bottom_ = max_.y0;
}

// A column offers its full width to each item, a row only what is left beside the cursor. The
// cursor has already stepped over the item spacing and may lie past the edge, hence the floor of
// 0.
float Ui::available_width() const {
  switch (flow_) {
    case Flow::TopDown:
      return std::max(0.0f, max_.width());
    case Flow::LeftToRight:
      return std::max(0.0f, max_.x1 - cursor_.x);
    case Flow::RightToLeft:
      return std::max(0.0f, cursor_.x - max_.x0);
  }
  return 0;
}

float Ui::available_height() const { return std::max(0.0f, max_.y1 - cursor_.y); }

// Keeps the left edge and moves the right one. A right-to-left region starts again from the new
// right edge, so the width has to be set before its first item, or later items would land on
// earlier ones.
void Ui::set_width(float w) {
  max_.x1 = max_.x0 + w;
  if (flow_ == Flow::RightToLeft) start_.x = cursor_.x = max_.x1;
}

void Ui::grow_content(const Rect& r) {
  // The toolkit sizes a scroll area's content from the furthest point placed in its window.
  if (ImGuiWindow* w = ImGui::GetCurrentWindow()) {
    w->DC.CursorMaxPos.x = std::max(w->DC.CursorMaxPos.x, r.x1);
    w->DC.CursorMaxPos.y = std::max(w->DC.CursorMaxPos.y, r.y1);
  }
}

// Gives the next item its rectangle and moves the cursor past it plus the spacing. Negative sizes
// count as 0. The spacing is left out of used_, so a region's extent ends at its last item.
Rect Ui::allocate_rect(Vec2 size) {
  size.x = std::max(0.0f, size.x);
  size.y = std::max(0.0f, size.y);
  Rect r;
  if (flow_ == Flow::TopDown) {
    r = Rect::from_min_size({max_.x0, cursor_.y}, size);
    cursor_.y = r.y1 + kItemSpacingY;
  } else {
    // With a region from 0 to 100 and the cursor at 70, an item 40 wide would end at 110 and so
    // starts a new line. An item at the left edge stays, however wide, since a new line would give
    // it no more room.
    if (wrap_ && flow_ == Flow::LeftToRight && cursor_.x > max_.x0 && cursor_.x + size.x > max_.x1) {
      cursor_.y = line_bottom_ + kItemSpacingY;
      cursor_.x = max_.x0;
      row_height_ = initial_row_height_;
    }
    float y = cursor_.y;
    // In a row 24 high an item of 10 is placed 7 lower. A taller item stays at the top and raises
    // the row for the items after it; those already placed are not moved.
    if (centre_ && size.y <= row_height_) y += (row_height_ - size.y) / 2;
    row_height_ = std::max(row_height_, size.y);
    if (flow_ == Flow::LeftToRight) {
      r = Rect::from_min_size({cursor_.x, y}, size);
      cursor_.x = r.x1 + kItemSpacingX;
    } else {
      r = Rect{cursor_.x - size.x, y, cursor_.x, y + size.y};
      cursor_.x = r.x0 - kItemSpacingX;
    }
    line_bottom_ = std::max(line_bottom_, cursor_.y + row_height_);
  }
  used_ = used_ ? used_->unite(r) : r;
  grow_content(r);
  return r;
}

// In a column the rectangle counts where it stands, and the cursor only moves down, so claiming
// something that ends above it leaves the cursor alone. A rectangle with its sides reversed is
// flattened to zero size first.
void Ui::claim(Rect used) {
  if (flow_ == Flow::TopDown) {
    used.x1 = std::max(used.x1, used.x0);
    const Rect r{used.x0, used.y0, used.x1, std::max(used.y1, used.y0)};
    cursor_.y = std::max(cursor_.y, r.y1 + kItemSpacingY);
    used_ = used_ ? used_->unite(r) : r;
    grow_content(r);
    return;
  }
  // In a row, the child's rectangle takes its place at the cursor as one item.
  allocate_rect(used.size());
}

// Moves only the cursor: neither used_ nor the scroll content grows, so space after the last item
// does not enlarge the region.
void Ui::space(float amount) {
  switch (flow_) {
    case Flow::TopDown:
      cursor_.y += amount;
      break;
    case Flow::LeftToRight:
      cursor_.x += amount;
      break;
    case Flow::RightToLeft:
      cursor_.x -= amount;
      break;
  }
}

// The hash is seeded by the toolkit's id stack, so one source gives different ids under different
// IdScopes, and has to be asked for in the same scope each pass.
WidgetId Ui::make_id(std::string_view source) const {
  // An empty source would give the window's own id.
  if (source.empty()) return ImGui::GetID("##empty");
  return ImGui::GetID(source.data(), source.data() + source.size());
}

// The number is hashed as the bytes of a pointer, not as its digits.
WidgetId Ui::make_id(int n) const { return ImGui::GetID(reinterpret_cast<const void*>(static_cast<std::intptr_t>(n))); }

// Makes a rectangle that is already placed react to the pointer, and does not touch the layout;
// allocate joins the two steps.
Response Ui::interact(Rect rect, WidgetId id, Sense sense) {
  Response resp;
  resp.rect = rect;
  resp.id = id;
  const ImRect bb(iv(rect.min()), iv(rect.max()));
  // An item clipped out of view keeps its rectangle and id and reports no hover or press.
  if (!ImGui::ItemAdd(bb, id)) return resp;
  if (sense == Sense::Hover) {
    resp.hovered = ImGui::ItemHoverable(bb, id);
    return resp;
  }
  ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight;
  if (sense == Sense::Drag || sense == Sense::ClickAndDrag) flags |= ImGuiButtonFlags_PressedOnClickRelease;
  bool hovered = false, held = false;
  const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held, flags);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  resp.hovered = hovered;
  resp.held = held;
  if (pressed) {
    // One pressed flag serves both buttons. The toolkit forgets the active button when the item is
    // let go, so a right click is then known by that button's release in this same pass.
    if (g.ActiveIdMouseButton == 1 || (!held && ImGui::IsMouseReleased(1))) {
      resp.secondary_clicked = true;
    } else {
      resp.clicked = sense != Sense::Drag;
    }
  }
  resp.double_clicked = sense != Sense::Drag && hovered && ImGui::IsMouseDoubleClicked(0);
  if (sense == Sense::Drag || sense == Sense::ClickAndDrag) {
    // The start is reported in the pass where the button goes down, before the pointer has moved;
    // drag_delta is the movement of this pass alone, for the caller to add up.
    resp.drag_started = held && g.ActiveId == id && g.ActiveIdIsJustActivated;
    resp.dragged = held && g.ActiveId == id;
    if (resp.dragged) resp.drag_delta = {g.IO.MouseDelta.x, g.IO.MouseDelta.y};
  }
  return resp;
}

Response Ui::allocate(Vec2 size, Sense sense, WidgetId id) { return interact(allocate_rect(size), id, sense); }

Response Ui::label(std::string_view text, FontId font, Rgba color) {
  // In a wrapping row the text breaks at the width left beside the cursor and forms a block there;
  // its later lines do not return to the row's left edge.
  if (flow_ == Flow::TopDown || wrap_) return label_wrapped(text, font, color);
  return label_nowrap(text, font, color);
}

Response Ui::label_wrapped(std::string_view text, FontId font, Rgba color) {
  // Read before allocate_rect, which moves the cursor in a row. Measuring and drawing have to use
  // the same width, or the text would not fill the rectangle taken for it.
  const float wrap = std::max(1.0f, available_width());
  const TextLayout l = painter_.layout_text(text, font, wrap);
  Response r;
  r.rect = allocate_rect(l.size);
  painter_.text_block(r.rect.min(), wrap, text, font, color);
  return r;
}

Response Ui::label_nowrap(std::string_view text, FontId font, Rgba color) {
  const TextLayout l = painter_.layout_text(text, font);
  Response r;
  r.rect = allocate_rect(l.size);
  painter_.text_block(r.rect.min(), 0, text, font, color);
  return r;
}

namespace {

// Labels are not toolkit items, so their hover is tested by rectangle. The toolkit cuts that
// rectangle to the current clip, so a part scrolled out of view does not count, and the flag keeps
// the test working while another item is held.
bool pointer_on(const Rect& r) {
  return ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
         ImGui::IsMouseHoveringRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1));
}

}  // namespace

// A width of 0 or less means the width still available. The tooltip with the full text appears
// only when the shown text differs from it.
Response Ui::label_fit(std::string_view text, FontId font, Rgba color, float width) {
  const float w = width > 0 ? width : available_width();
  const std::string shown = painter_.fit_text(text, font, std::max(1.0f, w));
  Response r = label_nowrap(shown, font, color);
  r.hovered = pointer_on(r.rect);
  if (shown != text) hover_text(r, text);
  return r;
}

Response Ui::label_lines(std::string_view text, FontId font, Rgba color, int max_lines) {
  const float wrap = std::max(1.0f, available_width());
  const std::string shown = painter_.fit_lines(text, font, wrap, max_lines);
  Response r = label_wrapped(shown, font, color);
  r.hovered = pointer_on(r.rect);
  if (shown != text) hover_text(r, text);
  return r;
}

void Ui::hover_text(const Response& r, std::string_view text) const {
  // Plain labels leave hovered false, so the rectangle is tested here as well and a tooltip can be
  // put on any response.
  if (!r.hovered && !pointer_on(r.rect)) return;
  constexpr float kWidth = 520;
  const FontId font = FontId::prop(12);
  ImFont* f = shell_->fonts().get(font);
  if (!f) return;
  // However long the text, the tooltip stays inside the window.
  // Under half the window's height: the toolkit can then place it whole above or below the
  // pointer.
  const float room = ImGui::GetIO().DisplaySize.y * 0.4f;
  // In a window 600 high the room is 240, which gives 20 lines at a font size of 12.
  const int max_lines = std::max(1, static_cast<int>(room / std::max(1.0f, f->FontSize)));
  const std::string shown = painter_.fit_lines(text, font, kWidth, max_lines);
  // A scroll area sets the window padding aside for its own content: the tooltip keeps its margin.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kTooltipPaddingX, kTooltipPaddingY));
  ImGui::BeginTooltip();
  // The toolkit reads the padding when the tooltip begins, so it is restored at once and does not
  // reach anything drawn inside.
  ImGui::PopStyleVar();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const TextLayout l = painter_.layout_text(shown, font, kWidth);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the text's size, from which the tooltip gets its own. It moves the toolkit's cursor,
  // so the drawing position is read before it.
  ImGui::Dummy(ImVec2(l.size.x, l.size.y));
  const Rect clip{w->ClipRect.Min.x, w->ClipRect.Min.y, w->ClipRect.Max.x, w->ClipRect.Max.y};
  // The tooltip is a window with its own draw list and clip; painter_ would draw into the window
  // underneath.
  Painter p(w->DrawList, clip, painter_.recorder(), painter_.fonts());
  p.text_block({at.x, at.y}, kWidth, shown, font, palette_color(Slot::Text));
  ImGui::EndTooltip();
}

// The cell takes the size asked for whatever its text, so cells of one size line up; text that is
// too wide is cut and told in full by the tooltip.
Response Ui::cell_label(Vec2 size, std::string_view text, FontId font, Rgba color) {
  Response r;
  r.rect = allocate_rect(size);
  const std::string shown = painter_.fit_text(text, font, std::max(1.0f, size.x));
  painter_.text(r.rect.left_center(), Align2::left_center(), shown, font, color);
  r.hovered = pointer_on(r.rect);
  if (shown != text) hover_text(r, text);
  return r;
}

// Centres the text as it is: nothing cuts it to the size, so the caller has to ask for enough
// room.
Response Ui::sized_label(Vec2 size, std::string_view text, FontId font, Rgba color) {
  Response r;
  r.rect = allocate_rect(size);
  painter_.text(r.rect.center(), Align2::center(), text, font, color);
  return r;
}

Ui Ui::child(Rect rect, Flow flow) const { return Ui(*shell_, rect, painter_, flow); }

// Narrows the painter's clip only. Toolkit widgets and hover tests follow the toolkit's own clip
// stack, which ClipScope sets.
Ui Ui::child_clipped(Rect rect, Flow flow) const {
  return Ui(*shell_, rect, painter_.with_clip(painter_.clip().intersect(rect)), flow);
}

Rect Ui::remaining_rect() const {
  if (flow_ == Flow::TopDown) return Rect{max_.x0, cursor_.y, max_.x1, max_.y1};
  if (flow_ == Flow::LeftToRight) return Rect{cursor_.x, cursor_.y, max_.x1, max_.y1};
  return Rect{max_.x0, cursor_.y, cursor_.x, max_.y1};
}

// The parent's cursor stays where it is: until the row's claimed_rect is passed to claim, the
// parent would place its next item over the row.
Ui Ui::row_region(Flow flow, bool wrap, bool centred) {
  const Rect r = remaining_rect();
  Ui row(*shell_, r, painter_, flow);
  row.wrap_ = wrap;
  row.centre_ = centred;
  // A centred row has its height from the start, so even its first small item is centred. The
  // initial height is kept apart because each wrapped line begins with it again.
  row.initial_row_height_ = row.row_height_ = centred ? kInteractionHeight : 0;
  return row;
}

Ui Ui::column_region() {
  const Rect r = remaining_rect();
  return Ui(*shell_, r, painter_, Flow::TopDown);
}

// A centred row counts with its full initial height even when its items are lower: starting at 100
// with height 20, an item of 10 lies at 105 to 115, yet 100 to 120 is claimed.
Rect Ui::claimed_rect() const {
  Rect r = min_rect();
  if (flow_ != Flow::TopDown && initial_row_height_ > 0) {
    r.y0 = std::min(r.y0, start_.y);
    r.y1 = std::max(r.y1, start_.y + initial_row_height_);
  }
  if (!used_) {
    // An empty row or column still marks its place without size.
    r = Rect{start_.x, start_.y, start_.x, start_.y + (flow_ == Flow::TopDown ? 0 : initial_row_height_)};
  }
  return r;
}

// Splits the available width evenly, counting fewer than one column as one. With 320 points, a
// spacing of 10 and 3 columns, each is 100 wide and they start at 0, 110 and 220. The parent's
// cursor does not move until claim_columns.
std::vector<Ui> Ui::column_regions(int n) {
  n = std::max(n, 1);
  const float left = flow_ == Flow::LeftToRight ? cursor_.x : max_.x0;
  const float avail = available_width();
  const float w = (avail - kItemSpacingX * static_cast<float>(n - 1)) / static_cast<float>(n);
  std::vector<Ui> cols;
  cols.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x0 = left + static_cast<float>(i) * (w + kItemSpacingX);
    cols.emplace_back(*shell_, Rect{x0, cursor_.y, x0 + w, max_.y1}, painter_, Flow::TopDown);
  }
  return cols;
}

// Claims the whole width of the columns down to the lowest end among them. It measures from the
// parent's cursor, so nothing may be placed in the parent between column_regions and this call.
void Ui::claim_columns(const std::vector<Ui>& cols) {
  if (cols.empty()) return;
  Rect r{cols.front().max_.x0, cursor_.y, cols.back().max_.x1, cursor_.y};
  for (const Ui& c : cols) r.y1 = std::max(r.y1, c.min_rect().y1);
  claim(r);
}

// end_scroll_area has to follow even when this returns nothing: the toolkit wants its child ended
// either way, and the padding pushed here is popped there.
std::optional<Ui> Ui::begin_scroll_area(std::string_view id, Rect rect, std::optional<float> start_y) {
  ImGui::SetCursorScreenPos(iv(rect.min()));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const std::string name(id);
  // Keyboard navigation stays off (io), so of the toolkit's keys only Tab acts in the area; an
  // area inside another one is part of its parent's Tab order.
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const bool nested = parent && (parent->Flags & ImGuiWindowFlags_ChildWindow);
  // A negative value leaves that axis alone, so only the vertical scroll is set.
  if (start_y) ImGui::SetNextWindowScroll(ImVec2(-1.0f, std::max(0.0f, *start_y)));
  const bool open = ImGui::BeginChild(name.c_str(), ImVec2(rect.width(), rect.height()), false,
                                      nested ? ImGuiWindowFlags_NavFlattened : ImGuiWindowFlags_None);
  if (!open) return std::nullopt;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // The start position already includes the scroll offset, so the content moves as the area
  // scrolls. The work rectangle's right edge leaves out a vertical scrollbar.
  const Rect content{w->DC.CursorStartPos.x, w->DC.CursorStartPos.y, w->WorkRect.Max.x, w->DC.CursorStartPos.y + kUnbounded};
  Painter p(w->DrawList, painter_.clip().intersect(rect), painter_.recorder(), painter_.fonts());
  return Ui(*shell_, content, p, Flow::TopDown);
}

void Ui::end_scroll_area(std::optional<Ui>&) {
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

void Ui::scroll_move(ScrollMove move) const {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (!w) return;
  // A page is the visible height less one line of text, so a line stays in view as a guide: 400
  // high with a font of 16 moves by 384.
  const float page = std::max(w->InnerRect.GetHeight() - w->CalcFontSize(), 1.0f);
  switch (move) {
    case ScrollMove::PageUp: ImGui::SetScrollY(w, std::max(0.0f, w->Scroll.y - page)); break;
    case ScrollMove::PageDown: ImGui::SetScrollY(w, std::min(w->ScrollMax.y, w->Scroll.y + page)); break;
    case ScrollMove::Top: ImGui::SetScrollY(w, 0.0f); break;
    case ScrollMove::Bottom: ImGui::SetScrollY(w, w->ScrollMax.y); break;
  }
}

// Gives the keyboard to the window being drawn, so it has to be called inside the scroll area. It
// does nothing while an item is active, so a running edit or drag is not disturbed.
void Ui::take_tab_order() const {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (!w || g.ActiveId != 0 || g.NavWindow == w) return;
  ImGuiWindow* nav = g.NavWindow;
  // A window drawn in the last pass that is not the one this area lies in (nor one of the
  // area's own nested areas) keeps the keyboard: a layer over the screen.
  if (nav && nav->WasActive && nav != w->RootWindow && nav->RootWindowForNav != w) return;
  ImGui::FocusWindow(w);
}

// Takes a rectangle in screen coordinates and scrolls no further than needed. In an area from 100
// to 300, a row from 290 to 330 scrolls by 30; one from 290 to 530 scrolls by 190, which puts its
// top at 100. A row in full view changes nothing.
void Ui::scroll_to_show(Rect r) const {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (!w) return;
  const float top = w->InnerRect.Min.y;
  const float bottom = w->InnerRect.Max.y;
  float dy = 0;
  if (r.y1 > bottom) dy = r.y1 - bottom;
  if (r.y0 - dy < top) dy = r.y0 - top;  // a row taller than the area shows its top
  if (dy != 0) ImGui::SetScrollY(w, std::max(0.0f, w->Scroll.y + dy));
}

// Draws nothing. The toolkit paints its widgets without the painter, so their frame and text are
// reported to the recorder here.
void Ui::record_widget(Rect frame, std::string_view label, Vec2 label_pos, FontId font, Rgba color) {
  if (ShapeRecorder* rec = painter_.recorder()) {
    rec->add(ShapeKind::Rect, frame, painter_.clip(), {}, palette_color(Slot::Surface1));
    if (!label.empty()) {
      const TextLayout l = painter_.layout_text(label, font);
      rec->add(ShapeKind::Text, Rect::from_min_size(label_pos, l.size), painter_.clip(), label, color);
    }
  }
}

namespace {

// The toolkit redoes with Ctrl+Y only; Ctrl+Shift+Z, the other common chord, redoes too. Called
// before the edit with this id draws, which then takes the text back as after its own redo.
void redo_on_shift_z(ImGuiID id, const InputTable& input) {
  ImGuiInputTextState* edit = ImGui::GetInputTextState(id);
  // The toolkit keeps the state of the last edit after it ends, so the id must also be the active
  // one.
  if (!edit || ImGui::GetActiveID() != id) return;
  for (const KeyEvent& e : input.presses) {
    // The modifiers are compared whole, so the chord with Alt or Super added does not redo.
    // Repeats are in the list too, so holding the chord redoes again and again.
    if (e.key == Key::Z && e.mods == (ModCtrl | ModShift)) {
      constexpr int kRedoKey = 0x20000B;  // the toolkit's text editor's redo (STB_TEXTEDIT_K_REDO)
      edit->OnKeyPressed(kRedoKey);
      edit->ClearSelection();
    }
  }
}

// While an edit draws, a paste reads the clipboard through `rule`. The toolkit drops a CR and
// would glue the lines around one that stands alone into one word: a one-line edit reads each
// line break (CR LF, CR or LF) and tab as one space, a multi-line one each line break as LF.
class PasteRule {
 public:
  using Rule = std::string (*)(std::string_view);
  // Puts this object into the toolkit's io in place of the clipboard's own data, so it may not be
  // copied or moved while it lives and has to be destroyed in the same pass.
  explicit PasteRule(Rule rule)
      : io_(ImGui::GetIO()), get_(io_.GetClipboardTextFn), user_(io_.ClipboardUserData), rule_(rule) {
    if (!get_) return;
    io_.GetClipboardTextFn = &PasteRule::read;
    io_.ClipboardUserData = this;
  }
  ~PasteRule() {
    io_.GetClipboardTextFn = get_;
    io_.ClipboardUserData = user_;
  }
  PasteRule(const PasteRule&) = delete;
  PasteRule& operator=(const PasteRule&) = delete;

 private:
  // The system's function gets its own data back, not this object. The result is kept in text_
  // because the toolkit goes on reading the returned pointer after this call ends.
  static const char* read(void* self) {
    auto* p = static_cast<PasteRule*>(self);
    const char* text = p->get_(p->user_);
    if (!text) return nullptr;
    p->text_ = p->rule_(text);
    return p->text_.c_str();
  }
  ImGuiIO& io_;
  const char* (*get_)(void*);
  void* user_;
  Rule rule_;
  std::string text_;
};

}  // namespace

Response Ui::text_edit(std::string& text, const TextEditOptions& o) {
  ImFont* font = shell_->fonts().get(o.font);
  const Vec2 pad = o.frame ? Vec2{kButtonPaddingX, kButtonPaddingY} : o.margin;
  const float h = font->FontSize + 2 * pad.y;
  const float w = o.width > 0 ? o.width : available_width();
  const Rect r = allocate_rect({w, h});
  // Without an id the hint serves as one, so two fields with the same hint in one id scope need
  // ids of their own, and so does a field whose hint changes.
  const std::string_view id_src = o.id.empty() ? o.hint : o.id;
  const std::string label = "##" + std::string(id_src);
  const Rgba text_color = o.text_color.value_or(palette_color(Slot::Text));
  const Rgba hint_color = o.hint_color.value_or(palette_color(Slot::Faint));

  ImGui::SetCursorScreenPos(iv(r.min()));
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, v4(text_color));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, v4(hint_color));
  if (!o.frame) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pad.x, pad.y));
  }
  ImGui::SetNextItemWidth(w);
  const ImGuiID id = ImGui::GetID(label.c_str());
  // The focus call acts on the next item submitted, so it has to come before the edit.
  if (o.request_focus || shell_->take_focus_request(id)) ImGui::SetKeyboardFocusHere();
  redo_on_shift_z(id, shell_->input());
  ImGuiInputTextFlags flags = o.password ? ImGuiInputTextFlags_Password : 0;
  const std::string hint(o.hint);
  Response resp;
  resp.rect = r;
  {
    const PasteRule paste(&one_line_text);
    resp.changed = ImGui::InputTextWithHint(label.c_str(), hint.c_str(), &text, flags);
  }
  // These queries answer for the last item submitted, so they come directly after the edit and
  // before anything else is drawn.
  resp.id = ImGui::GetItemID();
  resp.has_focus = ImGui::IsItemActive();
  resp.hovered = ImGui::IsItemHovered();
  resp.clicked = ImGui::IsItemClicked(0);
  resp.lost_focus = ImGui::IsItemDeactivated();
  if (!o.frame) {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
  }
  ImGui::PopStyleColor(2);
  ImGui::PopFont();
  if (o.frame) outline_field(resp);

  const Vec2 text_pos{r.x0 + pad.x, r.y0 + pad.y};
  const bool show_hint = text.empty() && !resp.has_focus;
  // A password is recorded as one star for each byte, so a character of several bytes gives
  // several stars.
  std::string shown = o.password ? std::string(text.size(), '*') : text;
  record_widget(r, show_hint ? std::string_view(o.hint) : std::string_view(shown), text_pos, o.font,
                show_hint ? hint_color : text_color);
  return resp;
}

Response Ui::text_edit_multiline(std::string& text, const TextEditOptions& o) {
  ImFont* font = shell_->fonts().get(o.font);
  const float w = o.width > 0 ? o.width : available_width();
  const float h = o.height > 0 ? o.height : font->FontSize * 4 + 2 * kButtonPaddingY;
  const Rect r = allocate_rect({w, h});
  const std::string label = "##" + std::string(o.id.empty() ? o.hint : o.id);
  const Rgba text_color = o.text_color.value_or(palette_color(Slot::Text));
  const ImGuiID id = ImGui::GetID(label.c_str());
  // The toolkit's editor does not wrap: while the field is not being edited it draws nothing of
  // its own text, and the text shows wrapped at the field's width instead.
  const bool editing = ImGui::GetActiveID() == id;

  ImGui::SetCursorScreenPos(iv(r.min()));
  ImGui::PushFont(font);
  // The editor still runs with clear text while idle, so it takes the click that starts an edit.
  // Since editing is read before the editor runs, the pass in which the field becomes active still
  // shows the wrapped text.
  ImGui::PushStyleColor(ImGuiCol_Text, editing ? v4(text_color) : ImVec4(0, 0, 0, 0));
  if (o.request_focus || shell_->take_focus_request(id)) ImGui::SetKeyboardFocusHere();
  redo_on_shift_z(id, shell_->input());
  Response resp;
  resp.rect = r;
  {
    const PasteRule paste(&lf_line_breaks);
    resp.changed = ImGui::InputTextMultiline(label.c_str(), &text, ImVec2(w, h));
  }
  resp.id = ImGui::GetItemID();
  resp.has_focus = ImGui::IsItemActive();
  resp.hovered = ImGui::IsItemHovered();
  resp.clicked = ImGui::IsItemClicked(0);
  resp.lost_focus = ImGui::IsItemDeactivated();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  const Vec2 text_pos{r.x0 + kButtonPaddingX, r.y0 + kButtonPaddingY};
  if (!editing) {
    const float wrap = std::max(1.0f, w - 2 * kButtonPaddingX);
    // Text longer than the field is cut just inside its outline; the idle view does not scroll.
    painter_.with_clip(painter_.clip().intersect(r.shrink(1, 1))).text_block(text_pos, wrap, text, o.font, text_color);
  }
  outline_field(resp);
  // The idle text goes through the painter above, so only the frame is reported here, with an
  // empty label.
  record_widget(r, editing ? std::string_view(text) : std::string_view(), text_pos, o.font, text_color);
  return resp;
}

void Ui::outline_field(const Response& r) const {
  const Rgba stroke = r.has_focus || r.hovered ? palette_color(Slot::LineStrong) : palette_color(Slot::Line);
  painter_.rect_stroke(r.rect, Rounding::same(4), 1, stroke);
}

Response Ui::checkbox(bool& value, std::string_view label) {
  const FontId font = FontId::prop(13.5f);
  const TextLayout l = painter_.layout_text(label, font);
  const float box = kInteractionHeight;
  const Rect r = allocate_rect({box + (label.empty() ? 0 : kItemSpacingX + l.size.x), box});
  ImGui::SetCursorScreenPos(iv(r.min()));
  // The toolkit hides what follows "##" but hashes it, so a checkbox does not share its id with
  // another widget of the same label.
  const std::string id = std::string(label) + "##cb";
  // The toolkit's box is the font size plus twice the padding, so this makes it exactly box high:
  // for a box of 24 and a font of 14 the padding is 5.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2((box - ImGui::GetFontSize()) / 2, (box - ImGui::GetFontSize()) / 2));
  // The box's fill is the card's own colour, so an unticked box shows only by its outline.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Border, v4(palette_color(Slot::LineStrong)));
  Response resp;
  resp.rect = r;
  resp.changed = resp.clicked = ImGui::Checkbox(id.c_str(), &value);
  resp.id = ImGui::GetItemID();
  resp.hovered = ImGui::IsItemHovered();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  record_widget(Rect::from_min_size(r.min(), {box, box}), label, {r.x0 + box + kItemSpacingX, r.y0 + (box - l.size.y) / 2},
                font, palette_color(Slot::Text));
  return resp;
}

// A size of 0 or less on an axis is worked out from the text, and the width then also fills what
// is available. The label is the id, so rows with equal text need an IdScope each. A click on a
// row in a popup also closes the popup.
Response Ui::selectable(bool selected, std::string_view label, Vec2 size) {
  const FontId font = FontId::prop(13.5f);
  const TextLayout l = painter_.layout_text(label, font);
  // A little room above and below the text, so a row in a popup is not cut by its edge.
  constexpr float kPadY = kSelectablePadY;
  const Vec2 s{size.x > 0 ? size.x : std::max(l.size.x, available_width()), size.y > 0 ? size.y : l.size.y + 2 * kPadY};
  const Rect r = allocate_rect(s);
  ImGui::SetCursorScreenPos(iv(r.min()));
  const std::string id(label);
  Response resp;
  resp.rect = r;
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0, 0.5f));
  resp.clicked = ImGui::Selectable(id.c_str(), selected, 0, ImVec2(s.x, s.y));
  ImGui::PopStyleVar();
  resp.id = ImGui::GetItemID();
  resp.hovered = ImGui::IsItemHovered();
  record_widget(r, label, {r.x0, r.y0 + (s.y - l.size.y) / 2}, font, palette_color(Slot::Text));
  return resp;
}

Response Ui::small_button(std::string_view label) {
  const FontId font = FontId::prop(13.5f);
  const TextLayout l = painter_.layout_text(label, font);
  // The toolkit's small button keeps the side padding and drops the vertical one, so the rectangle
  // is just as high as the text.
  const Rect r = allocate_rect({l.size.x + 2 * ImGui::GetStyle().FramePadding.x, l.size.y});
  ImGui::SetCursorScreenPos(iv(r.min()));
  const std::string id(label);
  Response resp;
  resp.rect = r;
  resp.clicked = ImGui::SmallButton(id.c_str());
  resp.id = ImGui::GetItemID();
  resp.hovered = ImGui::IsItemHovered();
  record_widget(r, label, {r.x0 + ImGui::GetStyle().FramePadding.x, r.y0}, font, palette_color(Slot::Text));
  return resp;
}

// end_combo may be called only when this returns a region, unlike end_scroll_area. The closed
// field takes its place in the layout either way.
std::optional<Ui> Ui::begin_combo(std::string_view id, std::string_view preview, float width) {
  const FontId font = FontId::prop(13.5f);
  ImFont* f = shell_->fonts().get(font);
  const float w = width > 0 ? width : available_width();
  const Rect r = allocate_rect({w, f->FontSize + 2 * kButtonPaddingY});
  ImGui::SetCursorScreenPos(iv(r.min()));
  ImGui::SetNextItemWidth(w);
  const std::string label = "##" + std::string(id);
  const std::string shown(preview);
  record_widget(r, preview, {r.x0 + kButtonPaddingX, r.y0 + kButtonPaddingY}, font, palette_color(Slot::Text));
  // The toolkit sizes its popup for eight of its own rows; ours are taller (see `selectable`),
  // so the popup is sized for eight of ours before a list scrolls.
  constexpr int kRowsShown = 8;
  const float row = f->FontSize + 2 * kSelectablePadY + kItemSpacingY;
  // Has to come before BeginCombo, which applies it to the popup. The popup is at least as wide as
  // the combo. With a font of 14 and a spacing of 4 a row takes 24, and eight rows less the last
  // spacing take 188, to which the window's padding is added.
  ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0.0f),
                                      ImVec2(FLT_MAX, row * kRowsShown - kItemSpacingY + 2 * ImGui::GetStyle().WindowPadding.y + 2));
  if (!ImGui::BeginCombo(label.c_str(), shown.c_str())) return std::nullopt;
  // Keyboard navigation is off, so the toolkit would not close the popup on Esc by itself.
  if (shell_->input().pressed(Key::Escape)) ImGui::CloseCurrentPopup();
  // The entries flow in the popup window, as wide as the combo at least: the popup grows to a
  // wider entry on the next pass.
  ImGuiWindow* popup = ImGui::GetCurrentWindow();
  const float x0 = popup->DC.CursorPos.x;
  const float inner = w - 2 * ImGui::GetStyle().FramePadding.x;
  const Rect content{x0, popup->DC.CursorPos.y, std::max(popup->WorkRect.Max.x, x0 + inner),
                     popup->DC.CursorPos.y + kUnbounded};
  // The popup is a window of its own and may reach beyond this region, so its own clip is used and
  // not the painter's.
  const ImRect clip = popup->InnerClipRect;
  const Rect clip_rect{clip.Min.x, clip.Min.y, clip.Max.x, clip.Max.y};
  Painter p(popup->DrawList, clip_rect, painter_.recorder(), painter_.fonts());
  return Ui(*shell_, content, p, Flow::TopDown);
}

void Ui::end_combo() { ImGui::EndCombo(); }

// Ids made while this lives are seeded with id. The text is passed by its two ends, so it needs no
// null character.
IdScope::IdScope(std::string_view id) { ImGui::PushID(id.data(), id.data() + id.size()); }
IdScope::IdScope(int id) { ImGui::PushID(id); }
IdScope::IdScope(const void* id) { ImGui::PushID(id); }
IdScope::~IdScope() { ImGui::PopID(); }

// With intersect false the rectangle replaces the current clip, so drawing may reach beyond the
// window's own area.
ClipScope::ClipScope(Rect clip, bool intersect) { ImGui::PushClipRect(iv(clip.min()), iv(clip.max()), intersect); }
ClipScope::~ClipScope() { ImGui::PopClipRect(); }

FontScope::FontScope(Shell& shell, FontId font) { ImGui::PushFont(shell.fonts().get(font)); }
FontScope::~FontScope() { ImGui::PopFont(); }

StyleColorScope::StyleColorScope(int c, Rgba color) { ImGui::PushStyleColor(c, v4(color)); }
StyleColorScope::~StyleColorScope() { ImGui::PopStyleColor(); }

StyleVarScope::StyleVarScope(int var, float value) { ImGui::PushStyleVar(var, value); }
StyleVarScope::StyleVarScope(int var, Vec2 value) { ImGui::PushStyleVar(var, iv(value)); }
StyleVarScope::~StyleVarScope() { ImGui::PopStyleVar(); }

// Keeps a place under content whose size is known only after it is drawn. The draw list is split
// in two: content goes to channel 1 from here on, the background later to channel 0, and merging
// puts 0 underneath. The recorder reserves a slot at this point for the same order.
BackgroundSlot::BackgroundSlot(const Painter& painter) : painter_(painter) {
  if (ShapeRecorder* rec = painter_.recorder()) slot_ = rec->reserve_slot();
  if (ImDrawList* list = painter_.draw_list()) {
    splitter_ = std::make_unique<ImDrawListSplitter>();
    splitter_->Split(list, 2);
    splitter_->SetCurrentChannel(list, 1);
  }
}

// From here until end_fill, what is drawn into the list lands under the content.
void BackgroundSlot::begin_fill() {
  if (splitter_) splitter_->SetCurrentChannel(painter_.draw_list(), 0);
}

// Merges the channels, after which the list draws in plain order again, and puts the shapes of
// local into the reserved slot. done_ keeps the destructor from ending the fill a second time.
void BackgroundSlot::end_fill(ShapeRecorder& local) {
  done_ = true;
  if (splitter_) {
    splitter_->Merge(painter_.draw_list());
    splitter_.reset();
  }
  if (ShapeRecorder* rec = painter_.recorder()) rec->fill_slot(slot_, local.shapes());
}

// Without a fill the list would stay split, so it is merged here and the slot is filled with no
// shapes.
BackgroundSlot::~BackgroundSlot() {
  if (!done_) {
    ShapeRecorder none;
    end_fill(none);
  }
}

}  // namespace orv
