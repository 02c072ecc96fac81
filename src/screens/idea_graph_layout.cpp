/*
 * Builds the idea graph in three steps: a key is taken from the notes, edges are found in it by
 * title, and a fixed number of simulation steps moves the nodes from a ring to their places. A
 * node is known by its note's index throughout, so a layout has to be read with the same notes in
 * the same order. The cache stands in front and reruns the simulation when the area, the motion
 * setting or the derived key differs.
 */
#include "screens/idea_graph_layout.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/unicode.hpp"
#include "store/brain.hpp"

namespace orv {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kStartRadiusX = 90.0f, kStartRadiusY = 70.0f;
constexpr int kIterations = 90, kReducedIterations = 40;
constexpr float kRepulsion = 5200.0f, kMaxRepulsion = 8.0f;
constexpr float kSpringLength = 80.0f, kSpringStiffness = 0.02f;
constexpr float kCentring = 0.012f;
constexpr float kInsetX = 26.0f, kInsetY = 20.0f;

// Holds v inside [lo, hi]; an area too small to have such a band holds v at its middle.
float hold(float v, float lo, float hi, float middle) { return lo > hi ? middle : std::clamp(v, lo, hi); }

}  // namespace

GraphKey graph_key(const std::vector<Note>& notes, GraphArea area, bool reduce_motion) {
  GraphKey key{area, reduce_motion, {}};
  key.notes.reserve(notes.size());
  // A body enters the key through its links alone, so rewording text around them leaves the key
  // equal.
  for (const auto& n : notes) key.notes.push_back({unicode::to_lower(n.title), note_links(n.body), n.stub});
  return key;
}

std::vector<GraphEdge> graph_edges(const GraphKey& key) {
  std::unordered_map<std::string_view, std::size_t> first_by_title;
  first_by_title.reserve(key.notes.size());
  // emplace leaves an existing entry as it is, which is how the first note of a title keeps it.
  // The views point into key.notes, which must outlive the map.
  for (std::size_t i = 0; i < key.notes.size(); ++i) first_by_title.emplace(key.notes[i].lower_title, i);
  std::vector<GraphEdge> edges;
  for (std::size_t i = 0; i < key.notes.size(); ++i) {
    for (const auto& link : key.notes[i].links) {
      // Links are trimmed already; titles are compared untrimmed.
      const auto it = first_by_title.find(unicode::to_lower(link));
      // With note 0 "Plan" and note 2 "plan", a link to Plan in note 2 gives edge (2, 0); the same
      // link in note 0 gives none.
      if (it != first_by_title.end() && it->second != i) edges.push_back({i, it->second});
    }
  }
  return edges;
}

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
  for (std::size_t i = 0; i < n; ++i) {
    const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
    p[i] = {c.x + kStartRadiusX * std::cos(angle), c.y + kStartRadiusY * std::sin(angle)};
  }

  const int iterations = key.reduce_motion ? kReducedIterations : kIterations;
  for (int it = 0; it < iterations; ++it) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const float dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
        const float dist = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
        // The cap applies below a distance of about 25.5; at 80 the push is 5200 / 6400, about
        // 0.81. The floor of 1 on dist prevents division by zero.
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
      // Beyond 80 the spring pulls, below it pushes: at 180 each end moves 100 * 0.02 = 2 towards
      // the other.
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
      // In an area 50 wide, lo is left + 26 and hi is left + 24, so hold returns the centre;
      // std::clamp requires lo <= hi.
      q.x = hold(q.x, lo.x, hi.x, c.x);
      q.y = hold(q.y, lo.y, hi.y, c.y);
    }
  }
  return out;
}

bool GraphLayoutCache::same_texts(const std::vector<Note>& notes) const {
  if (notes.size() != titles_.size()) return false;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // Reads key_ unchecked: layout() tests it first, and keeps it the same length as titles_.
    if (notes[i].stub != key_->notes[i].stub || notes[i].title != titles_[i] || notes[i].body != bodies_[i]) {
      return false;
    }
  }
  return true;
}

void GraphLayoutCache::keep_texts(const std::vector<Note>& notes) {
  titles_.resize(notes.size());
  bodies_.resize(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    titles_[i] = notes[i].title;
    bodies_[i] = notes[i].body;
  }
}

const GraphLayout& GraphLayoutCache::layout(const std::vector<Note>& notes, GraphArea area, bool reduce_motion) {
  hit_ = key_ && key_->area == area && key_->reduce_motion == reduce_motion && same_texts(notes);
  if (hit_) return layout_;
  GraphKey key = graph_key(notes, area, reduce_motion);
  // Changed texts can still give an equal key, as after an edit that touches no link. The kept
  // layout then stands, but the texts are stored anew so that the next call passes the cheaper
  // test.
  hit_ = key_ && *key_ == key;
  if (!hit_) layout_ = layout_graph(key);
  key_ = std::move(key);
  keep_texts(notes);
  return layout_;
}

std::optional<std::size_t> node_at(const GraphLayout& layout, const std::vector<Note>& notes, GraphPoint pointer) {
  std::optional<std::size_t> found;
  const std::size_t n = std::min(layout.positions.size(), notes.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float reach = node_radius(notes[i].stub) + 5.0f;
    const GraphPoint q = layout.positions[i];
    if (std::fabs(pointer.x - q.x) <= reach && std::fabs(pointer.y - q.y) <= reach) found = i;
  }
  return found;
}

float label_offset(std::size_t index, float node_y, float area_top) {
  if (index % 2 == 0) return 16.0f;
  // Odd nodes carry their label above, unless they lie less than 26 below the area's top: at top +
  // 20 the label goes below.
  return area_top + 26.0f > node_y ? 16.0f : -14.0f;
}

std::string graph_stats_line(const GraphLayout& layout) {
  return std::to_string(layout.positions.size()) + " nodes \xC2\xB7 " + std::to_string(layout.edges.size()) +
         " edges \xC2\xB7 " + std::to_string(layout.stubs) + " open stubs";
}

}  // namespace orv
