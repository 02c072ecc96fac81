#include "screens/brain/idea_graph_layout.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string_view>
#include <unordered_map>

#include "core/unicode.hpp"
#include "platform/thread_priority.hpp"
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
  for (const auto& n : notes) key.notes.push_back({unicode::to_lower(n.title), note_links(n.body), n.stub});
  return key;
}

std::vector<GraphEdge> graph_edges(const GraphKey& key) {
  std::unordered_map<std::string_view, std::size_t> first_by_title;
  first_by_title.reserve(key.notes.size());
  for (std::size_t i = 0; i < key.notes.size(); ++i) first_by_title.emplace(key.notes[i].lower_title, i);
  std::vector<GraphEdge> edges;
  for (std::size_t i = 0; i < key.notes.size(); ++i) {
    for (const auto& link : key.notes[i].links) {
      // Links are trimmed already; titles are compared untrimmed.
      const auto it = first_by_title.find(unicode::to_lower(link));
      if (it != first_by_title.end() && it->second != i) edges.push_back({i, it->second});
    }
  }
  return edges;
}

GraphPoint start_position(std::size_t i, std::size_t n, GraphArea area) {
  const GraphPoint c = area.centre();
  const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
  return {c.x + kStartRadiusX * std::cos(angle), c.y + kStartRadiusY * std::sin(angle)};
}

namespace {

// The simulation, given up as soon as `cancelled()` holds (looked at once per node of every
// repulsion sweep, so a large run stops within a fraction of one iteration).
template <class Cancelled>
std::optional<GraphLayout> run_layout(const GraphKey& key, Cancelled&& cancelled) {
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
    for (std::size_t i = 0; i < n; ++i) {
      if (cancelled()) return std::nullopt;
      for (std::size_t j = i + 1; j < n; ++j) {
        const float dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
        const float dist = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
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

}  // namespace

GraphLayout layout_graph(const GraphKey& key) {
  return *run_layout(key, [] { return false; });
}

std::optional<GraphLayout> layout_graph(const GraphKey& key, const std::atomic<bool>& cancelled) {
  return run_layout(key, [&] { return cancelled.load(std::memory_order_relaxed); });
}

// One thread that runs the newest layout asked for; a newer request cancels the run under way,
// and a pause holds it between two nodes of a sweep until it is resumed or cancelled.
struct GraphLayoutCache::Worker {
  std::mutex m;
  std::condition_variable wake;  // a job, a resume, or the end
  std::condition_variable idle;  // a run ended
  std::optional<std::pair<std::uint64_t, std::shared_ptr<const GraphKey>>> job;
  std::optional<std::pair<std::uint64_t, GraphLayout>> result;
  bool busy = false;
  bool stop = false;
  std::atomic<bool> cancel{false};
  std::atomic<bool> hold{false};
  // Nodes visited by the runs so far (one per node of every sweep): what a watcher sees move
  // while a run goes on, however slowly the machine lets it.
  std::atomic<std::uint64_t> steps{0};
  std::thread thread;

  Worker() : thread([this] { run(); }) {}
  ~Worker() {
    {
      std::lock_guard l(m);
      stop = true;
      cancel = true;
    }
    wake.notify_all();
    thread.join();
  }

  void post(std::uint64_t generation, std::shared_ptr<const GraphKey> key) {
    {
      std::lock_guard l(m);
      job.emplace(generation, std::move(key));
      cancel = true;
    }
    wake.notify_all();
  }

  void drop() {
    {
      std::lock_guard l(m);
      job.reset();
      result.reset();
      cancel = true;
    }
    wake.notify_all();
  }

  void set_hold(bool on) {
    {
      std::lock_guard l(m);
      hold = on;
    }
    if (!on) wake.notify_all();
  }

  // Whether the run should end; while held, waits here first.
  bool cancelled() {
    if (hold.load(std::memory_order_relaxed)) {
      std::unique_lock l(m);
      wake.wait(l, [&] { return !hold || cancel || stop; });
    }
    return cancel.load(std::memory_order_relaxed);
  }

  void run() {
    platform::lower_this_thread_priority();
    std::unique_lock l(m);
    for (;;) {
      wake.wait(l, [&] { return stop || job; });
      if (stop) return;
      auto [generation, key] = std::move(*job);
      job.reset();
      cancel = false;
      busy = true;
      l.unlock();
      std::optional<GraphLayout> out = run_layout(*key, [this] {
        steps.fetch_add(1, std::memory_order_relaxed);
        return cancelled();
      });
      key.reset();
      l.lock();
      busy = false;
      if (out) result.emplace(generation, std::move(*out));
      idle.notify_all();
    }
  }
};

GraphLayoutCache::GraphLayoutCache() = default;
GraphLayoutCache::~GraphLayoutCache() = default;

std::uint64_t GraphLayoutCache::layout_steps() const {
  return worker_ ? worker_->steps.load(std::memory_order_relaxed) : 0;
}

bool GraphLayoutCache::same_texts(const CowVector<Note>& notes) const {
  if (notes.shares_with(notes_)) return true;
  if (notes.size() != notes_.size()) return false;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Note& a = notes[i];
    const Note& b = notes_[i];
    if (a.stub != b.stub || a.title != b.title || a.body != b.body) return false;
  }
  return true;
}

void GraphLayoutCache::take_finished() {
  if (!worker_ || !pending()) return;
  std::lock_guard l(worker_->m);
  auto& result = worker_->result;
  if (!result) return;
  if (result->first == wanted_) {
    finished_ = std::move(result->second);
    finished_key_ = key_;
    finished_notes_ = notes_;
    finished_generation_ = shown_generation_ = wanted_;
    ++version_;
  }
  result.reset();
}

void GraphLayoutCache::show_interim(const std::vector<Note>& notes) {
  std::unordered_map<std::string_view, std::size_t> finished_at;
  const std::vector<Note>& before = finished_notes_;
  finished_at.reserve(before.size());
  for (std::size_t i = 0; i < before.size() && i < finished_.positions.size(); ++i) finished_at.emplace(before[i].id, i);
  const std::size_t n = notes.size();
  interim_.positions.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto it = finished_at.find(notes[i].id);
    interim_.positions[i] = it != finished_at.end() ? finished_.positions[it->second] : start_position(i, n, key_->area);
  }
  interim_.edges = graph_edges(*key_);
  interim_.stubs = static_cast<std::size_t>(std::count_if(notes.begin(), notes.end(), [](const Note& x) { return x.stub; }));
}

void GraphLayoutCache::pause() {
  if (paused_) return;
  paused_ = true;
  if (worker_) worker_->set_hold(true);
}

const GraphLayout& GraphLayoutCache::layout(const CowVector<Note>& notes, float width, float height,
                                            bool reduce_motion) {
  if (paused_) {
    paused_ = false;
    if (worker_) worker_->set_hold(false);
  }
  take_finished();
  const GraphArea area{0, 0, width, height};
  if (key_ && key_->area == area && key_->reduce_motion == reduce_motion && same_texts(notes)) {
    if (!notes.shares_with(notes_)) {
      // Equal texts: share the caller's notes from now on, and draw their ids and stubs.
      notes_ = notes;
      if (!pending()) finished_notes_ = notes_;
      ++version_;
    }
    return current();
  }
  auto key = std::make_shared<const GraphKey>(graph_key(notes, area, reduce_motion));
  ++version_;
  if (key_ && *key_ == *key) {
    notes_ = notes;
    if (!pending()) finished_notes_ = notes_;
    return current();
  }
  key_ = std::move(key);
  notes_ = notes;
  hit_ = false;
  if (finished_key_ && *finished_key_ == *key_) {
    // Back to what the last finished layout shows: the run under way is of no use any more.
    if (worker_) worker_->drop();
    wanted_ = shown_generation_ = finished_generation_;
    finished_notes_ = notes_;
    hit_ = true;
    return finished_;
  }
  if (!worker_) worker_ = std::make_unique<Worker>();
  wanted_ = ++generations_;
  ++runs_;
  calls_during_run_ = 1;
  worker_->post(wanted_, key_);
  show_interim(notes);
  return interim_;
}

const GraphLayout& GraphLayoutCache::current() {
  hit_ = !pending();
  if (hit_) return finished_;
  ++calls_during_run_;
  return interim_;
}

bool GraphLayoutCache::wait_idle(std::chrono::milliseconds bound) {
  if (!worker_) return true;
  // A held run does not end until it is resumed.
  if (paused_) return !pending();
  std::unique_lock l(worker_->m);
  return worker_->idle.wait_for(l, bound, [&] { return !worker_->busy && !worker_->job; });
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
  return area_top + 26.0f > node_y ? 16.0f : -14.0f;
}

std::string graph_stats_line(const GraphLayout& layout) {
  return std::to_string(layout.positions.size()) + " nodes \xC2\xB7 " + std::to_string(layout.edges.size()) +
         " edges \xC2\xB7 " + std::to_string(layout.stubs) + " open stubs";
}

}  // namespace orv
