/*
 * Plain value types for layout arithmetic, with y growing downwards: each operation returns a new
 * value, and none checks or reorders the edges of a rectangle.
 */
#pragma once
// Points and rectangles in the toolkit's points.
#include <algorithm>

namespace orv {

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  // Compares floats exactly, so results that differ only by rounding are unequal.
  friend bool operator==(Vec2, Vec2) = default;
};

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static Rect from_min_size(Vec2 min, Vec2 size) { return {min.x, min.y, min.x + size.x, min.y + size.y}; }
  static Rect from_center_size(Vec2 c, Vec2 size) {
    return {c.x - size.x / 2, c.y - size.y / 2, c.x + size.x / 2, c.y + size.y / 2};
  }
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  Vec2 min() const { return {x0, y0}; }
  Vec2 max() const { return {x1, y1}; }
  Vec2 size() const { return {width(), height()}; }
  Vec2 center() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
  Vec2 left_center() const { return {x0, (y0 + y1) / 2}; }
  Vec2 right_center() const { return {x1, (y0 + y1) / 2}; }
  // All four edges count as inside, so a point on the shared edge of two adjoining rectangles is
  // in both.
  bool contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  Rect expand(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  Rect shrink(float dx, float dy) const { return {x0 + dx, y0 + dy, x1 - dx, y1 - dy}; }
  // Rectangles that do not meet give an inverted result: spans 0 to 10 and 20 to 30 yield x0 = 20,
  // x1 = 10, width -10, which contains no point.
  Rect intersect(const Rect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  // A default Rect is not neutral here: it stretches the result to include the origin.
  Rect unite(const Rect& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a text or a box is anchored: 0 left/top, 0.5 centre, 1 right/bottom.
struct Align2 {
  float x = 0, y = 0;
  static constexpr Align2 left_top() { return {0, 0}; }
  static constexpr Align2 left_center() { return {0, 0.5f}; }
  static constexpr Align2 center() { return {0.5f, 0.5f}; }
  static constexpr Align2 right_center() { return {1, 0.5f}; }
  static constexpr Align2 center_top() { return {0.5f, 0}; }
};

}  // namespace orv
