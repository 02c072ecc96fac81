/*
 * Turns notes and the links between them into node positions for a graph, and decides which node
 * labels can be drawn. A run starts the nodes on an ellipse, then repeats a repulsion sweep,
 * spring pulls along the edges and a pull to the centre. The cache compares each request with the
 * key of the last one and hands a changed graph to a worker thread. Until that run ends the caller
 * gets interim positions, and a later layout() call picks up the result. The worker writes only
 * its own fields under its mutex, so the cache's members change on the caller's side alone.
 */
#include "screens/brain/idea_graph_layout.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <string_view>
#include <unordered_map>

#include "core/unicode.hpp"
#include "screens/brain/repulsion_sweep.hpp"
#include "store/brain.hpp"

namespace orv {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kStartRadiusX = 90.0f, kStartRadiusY = 70.0f;
constexpr int kIterations = 90, kReducedIterations = 40;
// A spring is at rest at 80 points. At 180 it moves each end (180 - 80) * 0.02 = 2 points inwards
// per iteration, at 30 it moves each end 1 point outwards.
constexpr float kSpringLength = 80.0f, kSpringStiffness = 0.02f;
constexpr float kCentring = 0.012f;
constexpr float kInsetX = 26.0f, kInsetY = 20.0f;

// Holds v inside [lo, hi]; an area too small to have such a band holds v at its middle.
float hold(float v, float lo, float hi, float middle) { return lo > hi ? middle : std::clamp(v, lo, hi); }

}  // namespace

// Keeps the links of a body but not its text, so an edit that leaves the links as they were gives
// an equal key and needs no new run.
GraphKey graph_key(const std::vector<Note>& notes, GraphArea area, bool reduce_motion) {
  GraphKey key{area, reduce_motion, {}};
  key.notes.reserve(notes.size());
  for (const auto& n : notes) key.notes.push_back({unicode::to_lower(n.title), note_links(n.body), n.stub});
  return key;
}

std::vector<GraphEdge> graph_edges(const GraphKey& key) {
  std::unordered_map<std::string_view, std::size_t> first_by_title;
  first_by_title.reserve(key.notes.size());
  // emplace keeps the first entry, so with duplicate titles a link leads to the earliest note. The
  // views point into the key, which outlives the map.
  for (std::size_t i = 0; i < key.notes.size(); ++i) first_by_title.emplace(key.notes[i].lower_title, i);
  std::vector<GraphEdge> edges;
  for (std::size_t i = 0; i < key.notes.size(); ++i) {
    for (const auto& link : key.notes[i].links) {
      // Links are trimmed already; titles are compared untrimmed.
      const auto it = first_by_title.find(unicode::to_lower(link));
      // Links to unknown titles and to the note itself give no edge. Two notes that link to each
      // other give two edges, and so are pulled together twice per iteration.
      if (it != first_by_title.end() && it->second != i) edges.push_back({i, it->second});
    }
  }
  return edges;
}

// Needs n above zero. Spreads the nodes evenly by angle so that they start apart: with n = 4, node
// 1 sits at a quarter turn, 70 points from the centre along y.
GraphPoint start_position(std::size_t i, std::size_t n, GraphArea area) {
  const GraphPoint c = area.centre();
  const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
  return {c.x + kStartRadiusX * std::cos(angle), c.y + kStartRadiusY * std::sin(angle)};
}

namespace {

// The simulation, given up as soon as `cancelled()` holds (looked at before every block of rows
// of each repulsion sweep, so a large run stops within a fraction of one iteration).
// `progress` hears the share of the run done (0 to 1) after every iteration.
template <class Cancelled>
std::optional<GraphLayout> run_layout(const GraphKey& key, Cancelled&& cancelled,
                                      const std::function<void(float)>& progress = {}) {
  GraphLayout out;
  out.edges = graph_edges(key);
  out.stubs = static_cast<std::size_t>(
      std::count_if(key.notes.begin(), key.notes.end(), [](const GraphKey::NoteKey& n) { return n.stub; }));
  const std::size_t n = key.notes.size();
  // An empty graph is a finished layout, not a cancelled run, so it returns a value and not
  // nullopt.
  if (n == 0) return out;

  const GraphArea& a = key.area;
  const GraphPoint c = a.centre();
  const GraphPoint lo{a.left + kInsetX, a.top + kInsetY};
  const GraphPoint hi{a.left + a.width - kInsetX, a.top + a.height - kInsetY};

  // Flat coordinates: the repulsion sweep reads and writes nothing else.
  std::vector<float> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const GraphPoint q = start_position(i, n, a);
    x[i] = q.x;
    y[i] = q.y;
  }
  const std::function<bool()> stop = std::forward<Cancelled>(cancelled);

  const int iterations = key.reduce_motion ? kReducedIterations : kIterations;
  for (int it = 0; it < iterations; ++it) {
    // A cancelled sweep throws away the whole run; half-moved positions are never returned.
    if (!repulsion_sweep(x.data(), y.data(), n, stop)) return std::nullopt;
    for (const auto& e : out.edges) {
      // References, so each edge sees the moves made by the edges before it in the same iteration.
      float &ax = x[e.from], &ay = y[e.from], &bx = x[e.to], &by = y[e.to];
      const float dx = bx - ax, dy = by - ay;
      // The floor of 1 avoids a division by zero when two nodes share a point.
      const float dist = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
      const float s = (dist - kSpringLength) * kSpringStiffness;
      const float vx = s * dx / dist, vy = s * dy / dist;
      ax += vx;
      ay += vy;
      bx -= vx;
      by -= vy;
    }
    // Holding comes after the pull to the centre, so every iteration ends with the nodes inside
    // the insets. An area 40 wide from 0 gives lo 26 and hi 14, so x goes to the centre.
    for (std::size_t i = 0; i < n; ++i) {
      x[i] += (c.x - x[i]) * kCentring;
      y[i] += (c.y - y[i]) * kCentring;
      x[i] = hold(x[i], lo.x, hi.x, c.x);
      y[i] = hold(y[i], lo.y, hi.y, c.y);
    }
    if (progress) progress(static_cast<float>(it + 1) / static_cast<float>(iterations));
  }
  out.positions.resize(n);
  for (std::size_t i = 0; i < n; ++i) out.positions[i] = {x[i], y[i]};
  return out;
}

}  // namespace

GraphLayout layout_graph(const GraphKey& key) {
  // The dereference relies on the predicate never asking for a stop.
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
  // A single slot: a newer request replaces one that has not started.
  std::optional<std::pair<std::uint64_t, std::shared_ptr<const GraphKey>>> job;
  std::optional<std::pair<std::uint64_t, GraphLayout>> result;
  bool busy = false;
  bool stop = false;
  std::atomic<bool> cancel{false};
  std::atomic<bool> hold{false};
  // Blocks of rows the runs have swept so far: what a watcher sees move while a run goes on,
  // however slowly the machine lets it.
  std::atomic<std::uint64_t> steps{0};
  std::atomic<float> done{0};  // share of the newest run done
  // Declared last because members are initialised in order, and run() uses the mutex and flags
  // above as soon as the thread starts.
  std::thread thread;

  Worker() : thread([this] { run(); }) {}
  ~Worker() {
    {
      std::lock_guard l(m);
      stop = true;
      // cancel is needed besides stop: it makes the run under way give up, so that join() does not
      // wait for the full layout. It also frees a held run.
      cancel = true;
    }
    wake.notify_all();
    thread.join();
  }

  void post(std::uint64_t generation, std::shared_ptr<const GraphKey> key) {
    {
      std::lock_guard l(m);
      job.emplace(generation, std::move(key));
      // Aimed at the run under way. The new job is not hit, because run() clears the flag when it
      // takes the job.
      cancel = true;
      done = 0;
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
      // The lock keeps the flag from changing between a waiter's test and its sleep, which would
      // lose the wake-up.
      std::lock_guard l(m);
      hold = on;
    }
    if (!on) wake.notify_all();
  }

  // Whether the run should end; while held, waits here first.
  bool cancelled() {
    // The unlocked look keeps the usual case cheap; the wait tests the flag again under the lock.
    // A cancel ends the wait too, so a held run can still be replaced.
    if (hold.load(std::memory_order_relaxed)) {
      std::unique_lock l(m);
      wake.wait(l, [&] { return !hold || cancel || stop; });
    }
    return cancel.load(std::memory_order_relaxed);
  }

  void run() {
    std::unique_lock l(m);
    for (;;) {
      wake.wait(l, [&] { return stop || job; });
      if (stop) return;
      auto [generation, key] = std::move(*job);
      job.reset();
      // Cleared under the same lock that took the job. Done after unlocking, it could wipe out the
      // cancel of a newer post().
      cancel = false;
      busy = true;
      done = 0;
      // The run must not hold the mutex: post(), drop() and set_hold() need it meanwhile, and
      // cancelled() locks it from inside the run.
      l.unlock();
      std::optional<GraphLayout> out = run_layout(
          *key,
          [this] {
            steps.fetch_add(1, std::memory_order_relaxed);
            return cancelled();
          },
          [this](float share) { done = share; });
      // Lets go of the key before locking, so that freeing a large one does not hold up the
      // caller.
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

// Ids are not compared, so notes with equal texts but new ids still pass.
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
  // A run may finish just before it sees its cancel, so a result of an older generation can turn
  // up here; it is dropped. On a match, key_ and notes_ are still those the run was asked for.
  if (result->first == wanted_) {
    finished_ = std::move(result->second);
    finished_key_ = key_;
    finished_notes_ = notes_;
    finished_generation_ = shown_generation_ = wanted_;
    ++version_;
  }
  result.reset();
}

// Notes known by id stay where the last finished layout put them, so the picture does not jump;
// new ones take their starting place. A sixth note added at the end starts 45 points right of the
// centre and about 61 above it. Edges and stubs are already the new ones.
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

void GraphLayoutCache::resume() {
  if (!paused_) return;
  paused_ = false;
  if (worker_) worker_->set_hold(false);
}

const GraphLayout& GraphLayoutCache::layout(const CowVector<Note>& notes, float width, float height,
                                            bool reduce_motion) {
  // A pause lasts only until the next call. Taking the result comes before the comparisons, so
  // that a run just ended is shown in this call.
  resume();
  take_finished();
  const GraphArea area{0, 0, width, height};
  if (key_ && key_->area == area && key_->reduce_motion == reduce_motion && same_texts(notes)) {
    if (!notes.shares_with(notes_)) {
      // Equal texts: share the caller's notes from now on, and draw their ids and stubs.
      notes_ = notes;
      // While a run is pending, finished_ still belongs to the older notes, and show_interim()
      // must be able to match its positions to their ids.
      if (!pending()) finished_notes_ = notes_;
      ++version_;
    }
    return current();
  }
  // Building the key reads every body for links, so it waits until the cheaper comparison has
  // failed.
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
  // Happens when a link is added and removed again before its run ends.
  if (finished_key_ && *finished_key_ == *key_) {
    // Back to what the last finished layout shows: the run under way is of no use any more.
    if (worker_) worker_->drop();
    wanted_ = shown_generation_ = finished_generation_;
    finished_notes_ = notes_;
    hit_ = true;
    return finished_;
  }
  if (!worker_) worker_ = std::make_unique<Worker>();
  // Generations only grow, so a late result of an earlier run cannot match the new one.
  wanted_ = ++generations_;
  ++runs_;
  calls_during_run_ = 1;
  // The worker shares the key, which is const, and so reads it without a lock.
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

float GraphLayoutCache::progress() const {
  return pending() && worker_ ? worker_->done.load(std::memory_order_relaxed) : 1.0f;
}

// Returns false when the bound passes first. True does not mean the result is shown: the next
// layout() call takes it.
bool GraphLayoutCache::wait_idle(std::chrono::milliseconds bound) {
  if (!worker_) return true;
  // A held run does not end until it is resumed.
  if (paused_) return !pending();
  std::unique_lock l(worker_->m);
  return worker_->idle.wait_for(l, bound, [&] { return !worker_->busy && !worker_->job; });
}

// The hit area is a square reaching 5 points past the node's radius. Where several overlap, the
// last one wins.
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
  // Odd labels go above their node unless it is too near the top edge: with the top at 0, a node
  // at 20 gets 16 and one at 30 gets -14.
  return area_top + 26.0f > node_y ? 16.0f : -14.0f;
}

std::vector<std::size_t> label_order(const GraphLayout& layout, std::optional<std::size_t> open) {
  const std::size_t n = layout.positions.size();
  std::vector<std::uint32_t> degree(n, 0);
  std::vector<char> neighbour(n, 0);
  for (const GraphEdge& e : layout.edges) {
    if (e.from >= n || e.to >= n) continue;
    ++degree[e.from];
    ++degree[e.to];
    if (open && e.from == *open) neighbour[e.to] = 1;
    if (open && e.to == *open) neighbour[e.from] = 1;
  }
  const auto rank = [&](std::size_t i) { return open && i == *open ? 0 : neighbour[i] ? 1 : 2; };
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  // The open note comes first, then its neighbours, then the rest, each group by falling number of
  // edges. The stable sort keeps ties in index order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return degree[a] > degree[b];
  });
  return order;
}

// Greedy: a label is dropped if it overlaps one already accepted, so an earlier place in the order
// wins. Boxes missing from the order stay undrawn.
std::vector<bool> labels_that_fit(const std::vector<LabelBox>& boxes, const std::vector<std::size_t>& order) {
  std::vector<bool> drawn(boxes.size(), false);
  if (boxes.empty()) return drawn;
  // Drawn boxes are filed in a grid of cells, so that each candidate meets only its neighbours.
  float x0 = boxes[0].x0, y0 = boxes[0].y0, x1 = boxes[0].x1, y1 = boxes[0].y1;
  for (const LabelBox& b : boxes) {
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }
  constexpr std::size_t kMaxCells = 256;
  // Cells grow with the spread of the boxes to bound the grid: a span of 3200 keeps cells of 32,
  // one of 16384 needs 64, giving 257 columns.
  const float cell = std::max({32.0f, (x1 - x0) / kMaxCells, (y1 - y0) / kMaxCells});
  const auto cols = static_cast<std::size_t>((x1 - x0) / cell) + 1;
  const auto rows = static_cast<std::size_t>((y1 - y0) / cell) + 1;
  std::vector<std::vector<std::size_t>> grid(cols * rows);
  const auto col_of = [&](float x) { return std::min(cols - 1, static_cast<std::size_t>(std::max(0.0f, x - x0) / cell)); };
  const auto row_of = [&](float y) { return std::min(rows - 1, static_cast<std::size_t>(std::max(0.0f, y - y0) / cell)); };
  for (const std::size_t i : order) {
    if (i >= boxes.size() || drawn[i]) continue;
    const LabelBox& b = boxes[i];
    const std::size_t c0 = col_of(b.x0), c1 = col_of(b.x1), r0 = row_of(b.y0), r1 = row_of(b.y1);
    bool free = true;
    for (std::size_t r = r0; r <= r1 && free; ++r) {
      for (std::size_t c = c0; c <= c1 && free; ++c) {
        for (const std::size_t k : grid[r * cols + c]) {
          if (b.overlaps(boxes[k])) {
            free = false;
            break;
          }
        }
      }
    }
    if (!free) continue;
    drawn[i] = true;
    // Filed in every cell it touches. Two overlapping boxes therefore share a cell, and looking
    // through the candidate's own cells is enough.
    for (std::size_t r = r0; r <= r1; ++r) {
      for (std::size_t c = c0; c <= c1; ++c) grid[r * cols + c].push_back(i);
    }
  }
  return drawn;
}

// Counts boxes, not pairs: two boxes that overlap each other give 2. Compares without the grid, so
// the time grows with the square of the number.
std::size_t overlapping_boxes(const std::vector<LabelBox>& boxes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = 0; j < boxes.size(); ++j) {
      if (i != j && boxes[i].overlaps(boxes[j])) {
        ++count;
        break;
      }
    }
  }
  return count;
}

std::string graph_stats_line(const GraphLayout& layout) {
  return std::to_string(layout.positions.size()) + " nodes \xC2\xB7 " + std::to_string(layout.edges.size()) +
         " edges \xC2\xB7 " + std::to_string(layout.stubs) + " open stubs";
}

}  // namespace orv
