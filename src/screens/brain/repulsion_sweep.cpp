#include "screens/brain/repulsion_sweep.hpp"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Four lanes of single precision; every operation on it is the scalar one in each lane, with the
// same rounding.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));

constexpr std::size_t kLanesPerVector = 4;
// Rows swept together: enough independent updates in flight to hide the latency of one pair's
// chain of square root and divisions.
constexpr std::size_t kVectors = 4;
constexpr std::size_t kRows = kVectors * kLanesPerVector;

inline float root(float v) { return std::sqrt(v); }
inline Lanes root(Lanes v) {
#if defined(__SSE__)
  return __builtin_ia32_sqrtps(v);
#else
  return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
// std::max(v, lo) and std::min(v, hi), lane by lane: v unless lo < v (hi < v) says otherwise.
inline float at_least(float v, float lo) { return std::max(v, lo); }
inline Lanes at_least(Lanes v, float lo) {
  const Lanes l = Lanes{} + lo;
  return v < l ? l : v;
}
inline float at_most(float v, float hi) { return std::min(v, hi); }
inline Lanes at_most(Lanes v, float hi) {
  const Lanes h = Lanes{} + hi;
  return h < v ? h : v;
}

// One update of the pair (i, j): the points move apart by min(5200 / d², 8) along their line,
// d being their distance and at least 1.
template <class T>
inline void push_apart(T& xi, T& yi, T& xj, T& yj) {
  const T dx = xi - xj, dy = yi - yj;
  const T dist = at_least(root(dx * dx + dy * dy), 1.0f);
  const T f = at_most(5200.0f / (dist * dist), 8.0f);
  const T vx = f * dx / dist, vy = f * dy / dist;
  xi += vx;
  yi += vy;
  xj -= vx;
  yj -= vy;
}

// Rows i0 .. i0 + rows − 1 as a pipeline: at step s, lane k (row i0 + k) meets column s − k, and
// the point of that column moves on to lane k + 1 for the next step. So each column's point meets
// the block's rows in row order, right after the updates of the rows above, and each row meets
// the columns in column order: the order of the double loop. Lane k takes its own row's point
// when that point reaches it, after the rows above it have met it as a column.
struct Block {
  std::size_t i0, rows, n;
  float* x;
  float* y;
  Lanes own_x[kVectors], own_y[kVectors];   // each lane's row point
  Lanes col_x[kVectors], col_y[kVectors];   // the column point each lane holds

  float get(const Lanes* v, std::size_t k) const { return v[k / kLanesPerVector][k % kLanesPerVector]; }
  static void set(Lanes* v, std::size_t k, float f) { v[k / kLanesPerVector][k % kLanesPerVector] = f; }

  // The column points move one lane on; lane 0 takes column s.
  void shift(float xs, float ys) {
    const LaneMask up{7, 0, 1, 2};
    for (std::size_t v = kVectors - 1; v > 0; --v) {
      col_x[v] = __builtin_shuffle(col_x[v], col_x[v - 1], up);
      col_y[v] = __builtin_shuffle(col_y[v], col_y[v - 1], up);
    }
    col_x[0] = __builtin_shuffle(col_x[0], Lanes{} + xs, up);
    col_y[0] = __builtin_shuffle(col_y[0], Lanes{} + ys, up);
  }

  // The last lane's column after step s − 1 goes back to memory when it was a real meeting.
  void put_back_last(std::size_t s) {
    const std::size_t last = rows - 1;
    if (s < rows) return;
    const std::size_t j = s - rows;
    if (j > i0 + last && j < n) {
      x[j] = get(col_x, last);
      y[j] = get(col_y, last);
    }
  }

  // Any step, lane by lane: the pipeline filling, draining, or a short block.
  void step_by_lane(std::size_t s) {
    put_back_last(s);
    shift(s < n ? x[s] : 0.0f, s < n ? y[s] : 0.0f);
    for (std::size_t k = 0; k < rows && k <= s; ++k) {
      const std::size_t j = s - k, row = i0 + k;
      if (j == row) {
        set(own_x, k, get(col_x, k));
        set(own_y, k, get(col_y, k));
      } else if (j > row && j < n) {
        float xi = get(own_x, k), yi = get(own_y, k), xj = get(col_x, k), yj = get(col_y, k);
        push_apart(xi, yi, xj, yj);
        set(own_x, k, xi);
        set(own_y, k, yi);
        set(col_x, k, xj);
        set(col_y, k, yj);
      }
    }
  }

  // A step where every lane of a full block meets a column past its row.
  void step_full(std::size_t s) {
    x[s - kRows] = col_x[kVectors - 1][kLanesPerVector - 1];
    y[s - kRows] = col_y[kVectors - 1][kLanesPerVector - 1];
    shift(x[s], y[s]);
    for (std::size_t v = 0; v < kVectors; ++v) push_apart(own_x[v], own_y[v], col_x[v], col_y[v]);
  }

  void run() {
    for (std::size_t v = 0; v < kVectors; ++v) own_x[v] = own_y[v] = col_x[v] = col_y[v] = Lanes{};
    const std::size_t end = n + rows - 1;  // one past the last step: lane rows − 1 meets column n − 1
    for (std::size_t s = i0; s < end; ++s) {
      if (rows == kRows && s >= i0 + 2 * kRows && s < n) {
        step_full(s);
      } else {
        step_by_lane(s);
      }
    }
    put_back_last(end);
    for (std::size_t k = 0; k < rows; ++k) {
      x[i0 + k] = get(own_x, k);
      y[i0 + k] = get(own_y, k);
    }
  }
};

}  // namespace

bool repulsion_sweep(float* x, float* y, std::size_t n, const std::function<bool()>& cancelled) {
  for (std::size_t i0 = 0; i0 < n; i0 += kRows) {
    if (cancelled()) return false;
    Block b{i0, std::min(kRows, n - i0), n, x, y, {}, {}, {}, {}};
    b.run();
  }
  return true;
}

}  // namespace orv
