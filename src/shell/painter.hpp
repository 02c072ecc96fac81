#pragma once
// Every primitive and text a screen paints goes through the Painter. It draws into the toolkit's
// draw list and, beside that, records each shape (kind, visual rectangle, clip, text, colour) in
// the pass's shape recorder: the probe prints it and the UI driver's tests read it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/color.hpp"
#include "shell/fonts.hpp"
#include "shell/geometry.hpp"

struct ImDrawList;
struct ImDrawCmd;

namespace orv {

enum class ShapeKind : std::uint8_t { Rect, Text, Line, Circle, Path, Vec, Other, Slot };

struct Shape {
  ShapeKind kind = ShapeKind::Other;
  Rect rect;  // the area the shape paints
  Rect clip;
  std::string text;
  Rgba color;
};

class ShapeRecorder {
 public:
  // A pass records what the pass before it did: the shapes of the pass before are kept aside,
  // and each new shape takes over the text's storage of the one recorded in its place.
  void clear() {
    spare_.swap(shapes_);
    shapes_.clear();
    shown_.clear();
    flat_ready_ = false;
  }
  void add(Shape s) {
    shapes_.push_back(std::move(s));
    flat_ready_ = false;
  }
  void add(ShapeKind kind, const Rect& rect, const Rect& clip, std::string_view text, Rgba color);
  void add_copy(const Shape& s) { add(s.kind, s.rect, s.clip, s.text, s.color); }
  // Shapes kept elsewhere (a kept picture's), shown here as they are: they are not copied, so
  // they must stay unchanged until this pass's shapes have been read.
  void add_shown(const std::vector<Shape>& shapes);
  // A place for shapes painted later but shown before what follows (a card's frame).
  std::size_t reserve_slot() {
    Shape slot;
    slot.kind = ShapeKind::Slot;
    add(std::move(slot));
    return shapes_.size() - 1;
  }
  void fill_slot(std::size_t slot, std::vector<Shape> shapes);
  // How many shapes the recorder holds of its own, and those from `from` on: what a part of the
  // pass recorded, when nothing was shown from elsewhere meanwhile.
  std::size_t own_count() const { return shapes_.size(); }
  std::vector<Shape> own_since(std::size_t from) const {
    return {shapes_.begin() + static_cast<std::ptrdiff_t>(std::min(from, shapes_.size())), shapes_.end()};
  }
  bool shown_since(std::size_t from) const { return !shown_.empty() && shown_.back().at >= from; }
  // Every shape in the order shown; those shown from elsewhere are copied in only here.
  const std::vector<Shape>& shapes() const;
  // The same shapes in the same order, without copying any.
  template <class F>
  void for_each(F&& f) const {
    std::size_t next = 0;
    for (const Shown& s : shown_) {
      for (; next < s.at; ++next) f(shapes_[next]);
      for (const Shape& shape : *s.shapes) f(shape);
    }
    for (; next < shapes_.size(); ++next) f(shapes_[next]);
  }

 private:
  // Shapes from elsewhere, shown before the recorder's own shape `at`.
  struct Shown {
    std::size_t at = 0;
    const std::vector<Shape>* shapes = nullptr;
  };
  std::vector<Shape> shapes_;
  std::vector<Shape> spare_;  // the pass before's, whose texts' storage is taken over
  std::vector<Shown> shown_;
  mutable std::vector<Shape> flat_;
  mutable bool flat_ready_ = false;
};

struct Rounding {
  float nw = 0, ne = 0, sw = 0, se = 0;
  static constexpr Rounding same(float r) { return {r, r, r, r}; }
  static constexpr Rounding top(float r) { return {r, r, 0, 0}; }
  static constexpr Rounding bottom(float r) { return {0, 0, r, r}; }
};

struct TextLayout {
  Vec2 size;
  int lines = 1;
};

class KeptPicture;

class Painter {
 public:
  Painter() = default;
  Painter(ImDrawList* list, Rect clip, ShapeRecorder* recorder, FontRegistry* fonts)
      : list_(list), clip_(clip), recorder_(recorder), fonts_(fonts) {}

  const Rect& clip() const { return clip_; }
  Painter with_clip(Rect clip) const {
    Painter p = *this;
    p.clip_ = clip;
    return p;
  }
  ImDrawList* draw_list() const { return list_; }
  ShapeRecorder* recorder() const { return recorder_; }
  FontRegistry* fonts() const { return fonts_; }

  void rect_filled(Rect r, Rounding rounding, Rgba fill) const;
  // A stroke drawn inside the rectangle's edge.
  void rect_stroke(Rect r, Rounding rounding, float width, Rgba color) const;
  void line(Vec2 a, Vec2 b, float width, Rgba color) const;
  void circle_filled(Vec2 center, float radius, Rgba fill) const;
  void circle_stroke(Vec2 center, float radius, float width, Rgba color) const;
  void path(std::span<const Vec2> points, bool closed, float width, Rgba color) const;
  // One line of text anchored at `pos`; returns the rectangle it covers.
  Rect text(Vec2 pos, Align2 anchor, std::string_view text, FontId font, Rgba color) const;
  // Text wrapped at `wrap_width` (0: no wrapping) from its top-left corner.
  // The longest start of `text` that fits `max_width` on one line, ending in "…" when cut; the
  // text itself when it fits. Measures only as far as the width reaches, however long the text.
  std::string fit_text(std::string_view text, FontId font, float max_width) const;
  // The longest start of `text` that wraps at `wrap_width` into at most `max_lines` lines, its
  // last line ending in "…" when cut; the text itself when it fits.
  std::string fit_lines(std::string_view text, FontId font, float wrap_width, int max_lines) const;
  Rect text_block(Vec2 top_left, float wrap_width, std::string_view text, FontId font, Rgba color) const;
  TextLayout layout_text(std::string_view text, FontId font, float wrap_width = 0) const;

  // A group of primitives recorded as one "vec" shape with the group's bounding rectangle.
  void record_group(Rect bounds, Rgba color = {}) const;

  // Shows a kept picture here, over what this painter's list holds so far.
  void show(const KeptPicture& picture) const;

  // What the painter's list holds so far (nothing without a list).
  struct DrawnCount {
    std::size_t vertices = 0, indices = 0;
  };
  DrawnCount drawn() const;
  // Room for `more` beyond what the list holds: a painting whose size is known ahead grows its
  // list once instead of copying everything drawn so far at every growth.
  void reserve_more(DrawnCount more) const;

 private:
  friend class DrawClip;
  ImDrawList* list_ = nullptr;
  Rect clip_;
  ShapeRecorder* recorder_ = nullptr;
  FontRegistry* fonts_ = nullptr;

  void record(ShapeKind kind, Rect r, Rgba c, std::string_view text = {}) const;
  // The fittings themselves, measured afresh.
  static std::string fit_line(ImFont* f, std::string_view text, float max_width);
  static std::string fit_wrapped(ImFont* f, std::string_view text, float wrap_width, int max_lines);
  // Whether a shape covering `r` leaves nothing inside the clip: what a painter draws never
  // shows outside it, so such a shape is recorded but not drawn.
  bool off_clip(const Rect& r) const;
  Rect laid_out_text(Vec2 top_left, const TextLayout& layout, float wrap_width, std::string_view text, FontId font,
                     Rgba color) const;
};

// What a stretch of a pass painted into its painter's list, kept so that a later pass which
// reaches the same place, with the list standing exactly where it stood then, paints the same
// commands by copying them: that pass would have painted the same bytes.
class KeptStretch {
 public:
  // Where a list stands: its buffers' sizes, its current command and what that command draws with.
  struct Place {
    int vertices = -1, indices = 0, commands = 0;
    unsigned current = 0, elements = 0, vertex_offset = 0;
    float clip[4] = {0, 0, 0, 0};
    void* texture = nullptr;
    bool callback = false;
    friend bool operator==(const Place&, const Place&) = default;
  };
  static Place place(const Painter& p);
  // Keeps what the list took since `from`; nothing is kept (false) unless all of it went into the
  // current command, which then draws with what it drew with before.
  bool keep(const Painter& p, const Place& from);
  // Paints the kept stretch again when the list stands where it stood before it; false otherwise.
  bool paint_again(const Painter& p) const;
  void forget() { kept_ = false; }
  bool kept() const { return kept_; }

 private:
  Place from_;
  std::vector<std::uint8_t> vertices_;
  std::vector<std::uint8_t> indices_;
  int vertex_count_ = 0, index_count_ = 0;
  bool kept_ = false;
};

// What a part of the screen painted once, shown again on later passes without painting it
// anew: its draw commands and its shapes. A pass that shows it costs the same however much it
// holds; the window renders the commands once per version into pixels of its own and copies
// those into every frame that shows the picture.
class KeptPicture {
 public:
  KeptPicture();
  ~KeptPicture();
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;

  // Empties the picture and gives a painter that paints into it with `like`'s fonts, clipped to
  // `clip`; the version changes. What is painted must not depend on what lies beneath the
  // picture, and must stay within `clip`. Unless `last` is false the picture is finished with
  // this part; otherwise `paint_more` adds the next parts on later passes.
  Painter repaint(const Painter& like, Rect clip, bool last = true);
  // The next part of an unfinished picture, painted over the parts before it; the commands of
  // the part before must have been taken (`part_taken`). The version stays.
  Painter paint_more(const Painter& like, bool last);
  // The part painted last turned out to be the last one (before the window takes it).
  void finish() { finished_ = true; }
  std::uint64_t version() const { return version_; }
  const Rect& clip() const { return clip_; }
  // Parts painted into this version so far, and whether the last of them is in. The window shows
  // the picture only once it holds every part, and until then what lies beneath it.
  std::uint32_t parts() const { return parts_; }
  bool finished() const { return finished_; }
  // The window has rendered the latest part's commands (only a window ever takes them).
  bool part_taken() const { return dropped_; }
  // The version whose pixels the window shows (0: none yet); an older one while a newer is
  // still coming in parts.
  std::uint64_t shown_version() const { return shown_version_; }
  void mark_shown(std::uint64_t version) { shown_version_ = version; }
  // The latest part's commands, until the window has rendered them (null after): a whole graph
  // at tens of thousands of nodes is hundreds of megabytes, which the window's pixels replace.
  const ImDrawList* commands() const { return dropped_ ? nullptr : list_.get(); }
  const std::vector<Shape>& shapes() const { return shapes_.shapes(); }

  // For the window: the commands are rendered, let them go.
  void drop_commands();
  // For the window: it needs the commands again (its pixels were lost) but they are gone; the
  // owner paints the picture anew on its next pass.
  void ask_repaint() { repaint_asked_ = true; }
  bool repaint_asked() const { return repaint_asked_; }

 private:
  std::unique_ptr<ImDrawList> list_;
  ShapeRecorder shapes_;
  Rect clip_;
  std::uint64_t version_ = 0;
  std::uint32_t parts_ = 0;
  std::uint64_t shown_version_ = 0;
  bool finished_ = false;
  bool dropped_ = false;
  bool repaint_asked_ = false;
};

// How the window shows a kept picture at its place in a frame's commands, called while the frame
// renders; without one (no window) only its shapes are recorded.
using KeptPicturePresenter = void (*)(const KeptPicture& picture, void* context);
void set_kept_picture_presenter(KeptPicturePresenter presenter, void* context);
// Whether a window renders kept pictures into pixels (a picture painted anew costs it a render).
bool kept_pictures_presented();
// The picture a draw command shows, if it is one.
const KeptPicture* kept_picture_of(const ImDrawCmd& command);

}  // namespace orv
