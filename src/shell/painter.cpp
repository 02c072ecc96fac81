#include "shell/painter.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <climits>

#include "shell/toolkit_vec.hpp"

namespace orv {

void ShapeRecorder::add(ShapeKind kind, const Rect& rect, const Rect& clip, std::string_view text, Rgba color) {
  std::string storage;
  if (shapes_.size() < spare_.size()) storage = std::move(spare_[shapes_.size()].text);
  storage.assign(text);
  shapes_.push_back(Shape{kind, rect, clip, std::move(storage), color});
  flat_ready_ = false;
}

void ShapeRecorder::add_shown(const std::vector<Shape>& shapes) {
  if (shapes.empty()) return;
  shown_.push_back(Shown{shapes_.size(), &shapes});
  flat_ready_ = false;
}

void ShapeRecorder::fill_slot(std::size_t slot, std::vector<Shape> shapes) {
  if (slot >= shapes_.size() || shapes_[slot].kind != ShapeKind::Slot) return;
  flat_ready_ = false;
  // What was shown from elsewhere after the slot moves with the recorder's own shapes.
  const std::ptrdiff_t moved = shapes.empty() ? -1 : static_cast<std::ptrdiff_t>(shapes.size()) - 1;
  for (Shown& s : shown_) {
    if (s.at > slot) s.at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.at) + moved);
  }
  const auto at = shapes_.begin() + static_cast<std::ptrdiff_t>(slot);
  if (shapes.empty()) {
    shapes_.erase(at);
    return;
  }
  // The first shape takes the slot's place; only the rest move what follows.
  *at = std::move(shapes.front());
  shapes_.insert(at + 1, std::make_move_iterator(shapes.begin() + 1), std::make_move_iterator(shapes.end()));
}

const std::vector<Shape>& ShapeRecorder::shapes() const {
  if (shown_.empty()) return shapes_;
  if (!flat_ready_) {
    flat_.clear();
    for_each([this](const Shape& s) { flat_.push_back(s); });
    flat_ready_ = true;
  }
  return flat_;
}

namespace {

ImU32 col(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

ImDrawFlags corner_flags(Rounding r, float& radius) {
  radius = std::max({r.nw, r.ne, r.sw, r.se});
  if (radius <= 0) return ImDrawFlags_RoundCornersNone;
  ImDrawFlags f = 0;
  if (r.nw > 0) f |= ImDrawFlags_RoundCornersTopLeft;
  if (r.ne > 0) f |= ImDrawFlags_RoundCornersTopRight;
  if (r.sw > 0) f |= ImDrawFlags_RoundCornersBottomLeft;
  if (r.se > 0) f |= ImDrawFlags_RoundCornersBottomRight;
  return f;
}

}  // namespace

// Draws with the painter's clip narrowed to the draw list's own (a scroll area's clip leaves its
// scroll bar strip clear). A layer that paints over the whole window widens its draw list's clip
// when it opens.
class DrawClip {
 public:
  explicit DrawClip(const Painter& p) : list_(p.list_) {
    if (!list_) return;
    const ImVec4 cur = list_->_ClipRectStack.Size ? list_->_ClipRectStack.back() : list_->_Data->ClipRectFullscreen;
    const Rect want = p.clip_;
    if (want.x0 <= cur.x && want.y0 <= cur.y && want.x1 >= cur.z && want.y1 >= cur.w) return;
    list_->PushClipRect(ImVec2(want.x0, want.y0), ImVec2(want.x1, want.y1), true);
    pushed_ = true;
  }
  ~DrawClip() {
    if (pushed_) list_->PopClipRect();
  }
  DrawClip(const DrawClip&) = delete;
  DrawClip& operator=(const DrawClip&) = delete;
  ImDrawList* list() const { return list_; }

 private:
  ImDrawList* list_;
  bool pushed_ = false;
};

void Painter::record(ShapeKind kind, Rect r, Rgba c, std::string_view text) const {
  if (recorder_) recorder_->add(kind, r, clip_, text, c);
}

bool Painter::off_clip(const Rect& r) const {
  // A point and a half of room for the smoothed edge that lies outside a shape's geometry.
  constexpr float kFringe = 1.5f;
  return r.x1 + kFringe < clip_.x0 || r.x0 - kFringe > clip_.x1 || r.y1 + kFringe < clip_.y0 ||
         r.y0 - kFringe > clip_.y1;
}

void Painter::rect_filled(Rect r, Rounding rounding, Rgba fill) const {
  record(ShapeKind::Rect, r, fill);
  if (!list_ || fill.a == 0 || off_clip(r)) return;
  DrawClip dc(*this);
  float radius = 0;
  const ImDrawFlags f = corner_flags(rounding, radius);
  dc.list()->AddRectFilled(iv(r.min()), iv(r.max()), col(fill), radius, f);
}

void Painter::rect_stroke(Rect r, Rounding rounding, float width, Rgba color) const {
  record(ShapeKind::Rect, r, color);
  if (!list_ || color.a == 0 || off_clip(r)) return;
  DrawClip dc(*this);
  float radius = 0;
  const ImDrawFlags f = corner_flags(rounding, radius);
  // The toolkit centres a stroke half a point inside the edge; a wider one moves in further.
  const float in = (width - 1.0f) / 2;
  dc.list()->AddRect(ImVec2(r.x0 + in, r.y0 + in), ImVec2(r.x1 - in, r.y1 - in), col(color),
                     std::max(0.0f, radius - in), f, width);
}

void Painter::line(Vec2 a, Vec2 b, float width, Rgba color) const {
  const float h = width / 2;
  const Rect box{std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h};
  record(ShapeKind::Line, box, color);
  if (!list_ || color.a == 0 || off_clip(box)) return;
  DrawClip dc(*this);
  dc.list()->AddLine(iv(a), iv(b), col(color), width);
}

void Painter::circle_filled(Vec2 c, float r, Rgba fill) const {
  const Rect box{c.x - r, c.y - r, c.x + r, c.y + r};
  record(ShapeKind::Circle, box, fill);
  if (!list_ || fill.a == 0 || off_clip(box)) return;
  DrawClip dc(*this);
  dc.list()->AddCircleFilled(iv(c), r, col(fill), 0);
}

void Painter::circle_stroke(Vec2 c, float r, float width, Rgba color) const {
  const float e = r + width / 2;
  const Rect box{c.x - e, c.y - e, c.x + e, c.y + e};
  record(ShapeKind::Circle, box, color);
  if (!list_ || color.a == 0 || off_clip(box)) return;
  DrawClip dc(*this);
  dc.list()->AddCircle(iv(c), r, col(color), 0, width);
}

void Painter::path(std::span<const Vec2> points, bool closed, float width, Rgba color) const {
  if (points.empty()) return;
  Rect box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (Vec2 p : points) box = box.unite(Rect{p.x, p.y, p.x, p.y});
  box = box.expand(width / 2);
  record(ShapeKind::Path, box, color);
  if (!list_ || color.a == 0 || off_clip(box)) return;
  DrawClip dc(*this);
  for (Vec2 p : points) dc.list()->PathLineTo(iv(p));
  dc.list()->PathStroke(col(color), closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
}

TextLayout Painter::layout_text(std::string_view text, FontId font, float wrap_width) const {
  ImFont* f = fonts_ ? fonts_->get(font) : nullptr;
  if (!f) return {};
  const float wrap = wrap_width > 0 ? wrap_width : 0.0f;
  TextMeasures& kept = fonts_->measures();
  Vec2 s;
  if (const Vec2* known = kept.size(fonts_->generation(), f, wrap, text)) {
    s = *known;
  } else {
    // Text that arrives by any road (a run's output, a hosted reply) is drawn through here, so
    // the atlas learns of the code points it lacks (a text measured with this atlas before
    // asked already).
    fonts_->want(text);
    const ImVec2 m = f->CalcTextSizeA(f->FontSize, FLT_MAX, wrap, text.data(), text.data() + text.size());
    s = Vec2{m.x, m.y};
    kept.keep_size(fonts_->generation(), f, wrap, text, s);
  }
  const int lines = f->FontSize > 0 ? std::max(1, static_cast<int>(s.y / f->FontSize + 0.5f)) : 1;
  return {Vec2{s.x, std::max(s.y, f->FontSize)}, lines};
}

std::string Painter::fit_text(std::string_view text, FontId font, float max_width) const {
  ImFont* f = fonts_ ? fonts_->get(font) : nullptr;
  if (!f) return std::string(text);
  TextMeasures& kept = fonts_->measures();
  if (const std::string* known = kept.fitted(fonts_->generation(), f, max_width, 1, text)) return *known;
  std::string fitted = fit_line(f, text, max_width);
  kept.keep_fitted(fonts_->generation(), f, max_width, 1, text, fitted);
  return fitted;
}

std::string Painter::fit_line(ImFont* f, std::string_view text, float max_width) {
  const char* b = text.data();
  const char* e = b + text.size();
  const char* rest = e;
  // A line break would start a second line; the row shows only the first.
  const char* nl = static_cast<const char*>(std::memchr(b, '\n', text.size()));
  const char* line_end = nl ? nl : e;
  f->CalcTextSizeA(f->FontSize, max_width, 0.0f, b, line_end, &rest);
  if (rest == e) return std::string(text);
  static constexpr std::string_view kEllipsis = "\u2026";
  const float room = max_width - f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, kEllipsis.data(),
                                                  kEllipsis.data() + kEllipsis.size()).x;
  rest = b;
  if (room > 0) f->CalcTextSizeA(f->FontSize, room, 0.0f, b, line_end, &rest);
  // Never cut inside a character's bytes.
  while (rest > b && (static_cast<unsigned char>(*rest) & 0xC0) == 0x80) --rest;
  std::string out(b, rest);
  out += kEllipsis;
  return out;
}

std::string Painter::fit_lines(std::string_view text, FontId font, float wrap_width, int max_lines) const {
  ImFont* f = fonts_ ? fonts_->get(font) : nullptr;
  if (!f || max_lines <= 1 || wrap_width <= 0) return fit_text(text, font, wrap_width);
  TextMeasures& kept = fonts_->measures();
  if (const std::string* known = kept.fitted(fonts_->generation(), f, wrap_width, max_lines, text)) return *known;
  std::string fitted = fit_wrapped(f, text, wrap_width, max_lines);
  kept.keep_fitted(fonts_->generation(), f, wrap_width, max_lines, text, fitted);
  return fitted;
}

std::string Painter::fit_wrapped(ImFont* f, std::string_view text, float wrap_width, int max_lines) {
  const char* b = text.data();
  const char* e = b + text.size();
  const char* s = b;
  // Walks the lines as the toolkit wraps them, so that the kept start breaks where it did.
  for (int line = 1; line < max_lines; ++line) {
    if (s >= e) return std::string(text);
    const char* nl = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(e - s)));
    const char* line_end = nl ? nl : e;
    const char* eol = f->CalcWordWrapPositionA(1.0f, s, line_end, wrap_width);
    if (eol == s) {  // one glyph wider than the line still takes a line of its own
      unsigned int c = 0;
      eol = s + std::max(1, ImTextCharFromUtf8(&c, s, e));
    }
    if (eol >= line_end) {
      s = nl ? nl + 1 : e;
      continue;
    }
    s = eol;
    while (s < e && (*s == ' ' || *s == '\t')) ++s;
    if (s < e && *s == '\n') ++s;
  }
  if (s >= e) return std::string(text);
  const std::string_view rest(s, static_cast<std::size_t>(e - s));
  const std::string last = fit_line(f, rest, wrap_width);
  if (last == rest) return std::string(text);
  std::string out(b, s);
  out += last;
  return out;
}

Rect Painter::text(Vec2 pos, Align2 anchor, std::string_view text, FontId font, Rgba color) const {
  const TextLayout l = layout_text(text, font);
  const Vec2 tl{pos.x - l.size.x * anchor.x, pos.y - l.size.y * anchor.y};
  return laid_out_text(tl, l, 0, text, font, color);
}

Rect Painter::text_block(Vec2 tl, float wrap_width, std::string_view text, FontId font, Rgba color) const {
  return laid_out_text(tl, layout_text(text, font, wrap_width), wrap_width, text, font, color);
}

Rect Painter::laid_out_text(Vec2 tl, const TextLayout& l, float wrap_width, std::string_view text, FontId font,
                            Rgba color) const {
  const Rect r = Rect::from_min_size(tl, l.size);
  record(ShapeKind::Text, r, color, text);
  // Lines wholly above or below the clip would be dropped by the toolkit glyph by glyph; a long
  // list scrolled out of view is dropped here at once.
  const bool out_of_view = r.y1 + 1 < clip_.y0 || r.y0 - 1 > clip_.y1;
  if (!list_ || color.a == 0 || text.empty() || out_of_view) return r;
  DrawClip dc(*this);
  ImFont* f = fonts_ ? fonts_->get(font) : nullptr;
  if (!f) return r;
  dc.list()->AddText(f, f->FontSize, iv(tl), col(color), text.data(), text.data() + text.size(),
                     wrap_width > 0 ? wrap_width : 0.0f);
  return r;
}

void Painter::record_group(Rect bounds, Rgba color) const { record(ShapeKind::Vec, bounds, color); }

Painter::DrawnCount Painter::drawn() const {
  if (!list_) return {};
  return {static_cast<std::size_t>(list_->VtxBuffer.Size), static_cast<std::size_t>(list_->IdxBuffer.Size)};
}

void Painter::reserve_more(DrawnCount more) const {
  if (!list_) return;
  // The toolkit counts in int: a request beyond that is left to the list's own growth.
  const auto room = [](int size, std::size_t extra) {
    const std::size_t want = static_cast<std::size_t>(size) + extra;
    return want > static_cast<std::size_t>(INT_MAX) ? size : static_cast<int>(want);
  };
  list_->VtxBuffer.reserve(room(list_->VtxBuffer.Size, more.vertices));
  list_->IdxBuffer.reserve(room(list_->IdxBuffer.Size, more.indices));
}

}  // namespace orv

namespace orv {

namespace {

KeptPicturePresenter g_presenter = nullptr;
void* g_presenter_context = nullptr;

void present_kept_picture(const ImDrawList*, const ImDrawCmd* command) {
  if (g_presenter) g_presenter(*static_cast<const KeptPicture*>(command->UserCallbackData), g_presenter_context);
}

}  // namespace

KeptStretch::Place KeptStretch::place(const Painter& p) {
  Place at;
  const ImDrawList* list = p.draw_list();
  if (!list || list->CmdBuffer.Size == 0) return at;
  const ImDrawCmd& cmd = list->CmdBuffer.back();
  const ImDrawCmdHeader& h = list->_CmdHeader;
  // The current command draws with what the list would draw with next, or the list is between
  // two settings and a stretch is not kept across that.
  if (cmd.ClipRect.x != h.ClipRect.x || cmd.ClipRect.y != h.ClipRect.y || cmd.ClipRect.z != h.ClipRect.z ||
      cmd.ClipRect.w != h.ClipRect.w || cmd.TextureId != h.TextureId || cmd.VtxOffset != h.VtxOffset) {
    return at;
  }
  at.vertices = list->VtxBuffer.Size;
  at.indices = list->IdxBuffer.Size;
  at.commands = list->CmdBuffer.Size;
  at.current = list->_VtxCurrentIdx;
  at.elements = cmd.ElemCount;
  at.vertex_offset = cmd.VtxOffset;
  at.clip[0] = cmd.ClipRect.x, at.clip[1] = cmd.ClipRect.y, at.clip[2] = cmd.ClipRect.z, at.clip[3] = cmd.ClipRect.w;
  at.texture = cmd.TextureId;
  at.callback = cmd.UserCallback != nullptr;
  return at;
}

bool KeptStretch::keep(const Painter& p, const Place& from) {
  kept_ = false;
  const Place now = place(p);
  if (from.vertices < 0 || now.vertices < 0 || from.callback || now.commands != from.commands ||
      now.vertex_offset != from.vertex_offset || now.texture != from.texture ||
      !std::equal(std::begin(now.clip), std::end(now.clip), std::begin(from.clip))) {
    return false;
  }
  const int vertices = now.vertices - from.vertices, indices = now.indices - from.indices;
  if (vertices < 0 || indices < 0 || now.current - from.current != static_cast<unsigned>(vertices) ||
      now.elements - from.elements != static_cast<unsigned>(indices)) {
    return false;
  }
  const ImDrawList& list = *p.draw_list();
  const auto* v = reinterpret_cast<const std::uint8_t*>(list.VtxBuffer.Data + from.vertices);
  const auto* i = reinterpret_cast<const std::uint8_t*>(list.IdxBuffer.Data + from.indices);
  vertices_.assign(v, v + static_cast<std::size_t>(vertices) * sizeof(ImDrawVert));
  indices_.assign(i, i + static_cast<std::size_t>(indices) * sizeof(ImDrawIdx));
  vertex_count_ = vertices;
  index_count_ = indices;
  from_ = from;
  kept_ = true;
  return true;
}

bool KeptStretch::paint_again(const Painter& p) const {
  if (!kept_ || !(place(p) == from_)) return false;
  ImDrawList& list = *p.draw_list();
  // The list stands where it stood, so no new command or vertex offset can come of it.
  list.PrimReserve(index_count_, vertex_count_);
  if (vertex_count_ > 0) std::memcpy(list._VtxWritePtr, vertices_.data(), vertices_.size());
  if (index_count_ > 0) std::memcpy(list._IdxWritePtr, indices_.data(), indices_.size());
  list._VtxWritePtr += vertex_count_;
  list._IdxWritePtr += index_count_;
  list._VtxCurrentIdx += static_cast<unsigned>(vertex_count_);
  return true;
}

KeptPicture::KeptPicture() = default;
KeptPicture::~KeptPicture() = default;

Painter KeptPicture::repaint(const Painter& like, Rect clip, bool last) {
  shapes_.clear();
  clip_ = clip;
  ++version_;
  parts_ = 0;
  repaint_asked_ = false;
  return paint_more(like, last);
}

Painter KeptPicture::paint_more(const Painter& like, bool last) {
  if (!list_) list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  list_->_ResetForNewFrame();
  list_->PushTextureID(ImGui::GetIO().Fonts->TexID);
  list_->PushClipRect(ImVec2(clip_.x0, clip_.y0), ImVec2(clip_.x1, clip_.y1));
  ++parts_;
  finished_ = last;
  dropped_ = false;
  // Shapes are kept only for a pass that records them (tests, the text map); those of every
  // part stay, so that they are the whole picture's once it is finished.
  return Painter(list_.get(), clip_, like.recorder() ? &shapes_ : nullptr, like.fonts());
}

void KeptPicture::drop_commands() {
  if (list_) list_->_ClearFreeMemory();
  dropped_ = true;
}

void Painter::show(const KeptPicture& picture) const {
  if (recorder_) recorder_->add_shown(picture.shapes());
  if (list_ && picture.version() != 0) list_->AddCallback(present_kept_picture, const_cast<KeptPicture*>(&picture));
}

void set_kept_picture_presenter(KeptPicturePresenter presenter, void* context) {
  g_presenter = presenter;
  g_presenter_context = context;
}

bool kept_pictures_presented() { return g_presenter != nullptr; }

const KeptPicture* kept_picture_of(const ImDrawCmd& command) {
  if (command.UserCallback != present_kept_picture) return nullptr;
  return static_cast<const KeptPicture*>(command.UserCallbackData);
}

}  // namespace orv
