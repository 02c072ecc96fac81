/*
 * Places notes by a fixed number of simulation rounds from computed start positions. In each round
 * every pair pushes apart, linked notes are drawn towards the spring length, and then each point
 * moves a little to the centre and is held inside the inset area. The stages share one position
 * array, so their order shapes the result.
 */
#include "reference_graph_layout.hpp"

#include <algorithm>
#include <cmath>

namespace orv::reference {

namespace {

constexpr int kIterations = 90, kReducedIterations = 40;
constexpr float kRepulsion = 5200.0f, kMaxRepulsion = 8.0f;
constexpr float kSpringLength = 80.0f, kSpringStiffness = 0.02f;
constexpr float kCentring = 0.012f;
constexpr float kInsetX = 26.0f, kInsetY = 20.0f;

// std::clamp is undefined when lo exceeds hi, which happens once the area is narrower than 52 (two
// insets of 26) or lower than 40; the middle is used then.
float hold(float v, float lo, float hi, float middle) { return lo > hi ? middle : std::clamp(v, lo, hi); }

}  // namespace

GraphLayout layout_graph(const GraphKey& key) {
  GraphLayout out;
  out.edges = graph_edges(key);
  out.stubs = static_cast<std::size_t>(
      std::count_if(key.notes.begin(), key.notes.end(), [](const GraphKey::NoteKey& n) { return n.stub; }));
  const std::size_t n = key.notes.size();
  if (n == 0) return out;

  const GraphArea& a = key.area;
  const GraphPoint c = a.centre();
  const GraphPoint lo{a.left + kInsetX, a.top + kInsetY};
  const GraphPoint hi{a.left + a.width - kInsetX, a.top + a.height - kInsetY};

  auto& p = out.positions;
  p.resize(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = start_position(i, n, a);

  const int iterations = key.reduce_motion ? kReducedIterations : kIterations;
  for (int it = 0; it < iterations; ++it) {
    // Moves take effect at once, so later pairs see them; another pair order or summing the forces
    // first would change the float results.
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const float dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
        const float dist = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
        // At distance 100 the push is 5200 / 10000 = 0.52; below about 25.5 it stays at 8.
        const float f = std::min(kRepulsion / (dist * dist), kMaxRepulsion);
        const float vx = f * dx / dist, vy = f * dy / dist;
        p[i].x += vx;
        p[i].y += vy;
        p[j].x -= vx;
        p[j].y -= vy;
      }
    }
    for (const auto& e : out.edges) {
      GraphPoint& pa = p[e.from];
      GraphPoint& pb = p[e.to];
      const float dx = pb.x - pa.x, dy = pb.y - pa.y;
      const float dist = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
      // At distance 180 each end moves 2 inwards; at 40 the value is -0.8 and pushes them apart.
      const float s = (dist - kSpringLength) * kSpringStiffness;
      const float vx = s * dx / dist, vy = s * dy / dist;
      pa.x += vx;
      pa.y += vy;
      pb.x -= vx;
      pb.y -= vy;
    }
    for (auto& q : p) {
      q.x += (c.x - q.x) * kCentring;
      q.y += (c.y - q.y) * kCentring;
      q.x = hold(q.x, lo.x, hi.x, c.x);
      q.y = hold(q.y, lo.y, hi.y, c.y);
    }
  }
  return out;
}

}  // namespace orv::reference
