#pragma once
// The idea graph's geometry: which notes link to which, where a small force simulation puts
// them, and which node lies under the pointer. Pure; the Brain screen draws the result.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cow_vector.hpp"
#include "store/records.hpp"

namespace orv {

struct GraphPoint {
  float x = 0, y = 0;
  friend bool operator==(const GraphPoint&, const GraphPoint&) = default;
};

struct GraphArea {
  float left = 0, top = 0, width = 0, height = 0;
  GraphPoint centre() const { return {left + width * 0.5f, top + height * 0.5f}; }
  friend bool operator==(const GraphArea&, const GraphArea&) = default;
};

struct GraphEdge {
  std::size_t from = 0, to = 0;
  friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

inline constexpr float kGraphAreaHeight = 360.0f;

// Everything of the notes that the layout reads. Two equal keys give the same layout.
struct GraphKey {
  struct NoteKey {
    std::string lower_title;
    std::vector<std::string> links;
    bool stub = false;
    friend bool operator==(const NoteKey&, const NoteKey&) = default;
  };
  GraphArea area;
  bool reduce_motion = false;
  std::vector<NoteKey> notes;
  friend bool operator==(const GraphKey&, const GraphKey&) = default;
};

struct GraphLayout {
  std::vector<GraphPoint> positions;  // node i is note i
  std::vector<GraphEdge> edges;       // in the order found; a mutual link is two edges
  std::size_t stubs = 0;
};

GraphKey graph_key(const std::vector<Note>& notes, GraphArea area, bool reduce_motion);
// Edge (i, m) for every link of note i whose lower-cased text is the lower-cased title of an
// earlier or later note m ≠ i; the first note of a title takes every link to it.
std::vector<GraphEdge> graph_edges(const GraphKey& key);
// A fresh run of the simulation.
GraphLayout layout_graph(const GraphKey& key);
// The same run, given up (with an empty result) as soon as `cancelled` holds.
std::optional<GraphLayout> layout_graph(const GraphKey& key, const std::atomic<bool>& cancelled);
inline GraphLayout layout_graph(const std::vector<Note>& notes, GraphArea area, bool reduce_motion) {
  return layout_graph(graph_key(notes, area, reduce_motion));
}

// Node i's place before the first iteration: on an ellipse around the area's centre.
GraphPoint start_position(std::size_t i, std::size_t n, GraphArea area);

// Keeps the last layout and makes new ones on a worker thread, so that no pass waits for the
// simulation (at 5,000 notes a run takes seconds). Layouts are in the area's own points, with
// (0, 0) at its top-left corner: the key is the notes, the area's size and reduced motion, so a
// scrolled area keeps its layout. The worker runs at the window's own priority (a busy machine
// must not starve the graph someone is looking at), and only while someone looks: `pause` holds a
// run where it is (nothing of it is lost) until the next `layout`.
class GraphLayoutCache {
 public:
  GraphLayoutCache();
  ~GraphLayoutCache();  // stops a run under way and waits for the thread
  GraphLayoutCache(const GraphLayoutCache&) = delete;
  GraphLayoutCache& operator=(const GraphLayoutCache&) = delete;

  // What to draw now for these notes: the finished layout of this input, else (while its run is
  // under way) the last finished one carried over to these notes by id, with start positions
  // for the notes it did not have. A changed input starts a run and cancels an older one.
  // The cache keeps a copy of `notes` that shares their elements.
  const GraphLayout& layout(const CowVector<Note>& notes, float width, float height, bool reduce_motion);
  // Holds the run under way (if any) until the next call of `layout` or `resume`.
  void pause();
  void resume();
  bool paused() const { return paused_; }
  // The last call neither started a run nor drew anything but a finished layout of its input.
  bool last_was_hit() const { return hit_; }
  // Runs started since the cache was made.
  std::uint64_t layout_runs() const { return runs_; }
  // Calls of `layout` that drew the interim layout while the latest run was under way, that
  // run's starting call included: the passes the window kept drawing meanwhile.
  std::uint64_t calls_during_run() const { return calls_during_run_; }
  // Steps the runs have taken so far (nodes visited, each sweep over again): it grows while a
  // run goes on.
  std::uint64_t layout_steps() const;
  // A run for the current input is under way (or finished but not yet taken by `layout`).
  bool pending() const { return wanted_ != shown_generation_; }
  // The share of the pending run done so far, 0 to 1 (1 with none pending). A run superseded
  // a moment ago may still show its own share until the worker takes the newer one.
  float progress() const;
  // Generation of what `layout` hands out: it changes whenever the positions, the edges or the
  // notes drawn could have.
  std::uint64_t shown_version() const { return version_; }
  // Waits up to `bound` for the run under way to finish; true when none is left running. While
  // paused it does not wait.
  bool wait_idle(std::chrono::milliseconds bound);

 private:
  struct Worker;
  bool same_texts(const CowVector<Note>& notes) const;
  void take_finished();
  void show_interim(const std::vector<Note>& notes);
  // The finished layout, or the interim one while a run goes on.
  const GraphLayout& current();

  std::unique_ptr<Worker> worker_;
  // The input last asked for, and the notes it was taken from (sharing the caller's): while they
  // are unchanged the key is too, and taking it again (links of every body, lower case of every
  // title) is most of the cost of a pass that finds its layout.
  std::shared_ptr<const GraphKey> key_;
  CowVector<Note> notes_;
  std::uint64_t generations_ = 0;
  std::uint64_t wanted_ = 0;  // the generation of `key_`
  // The last finished layout, its input, the generation it was made for and its notes' ids.
  GraphLayout finished_;
  std::shared_ptr<const GraphKey> finished_key_;
  std::uint64_t finished_generation_ = 0;
  CowVector<Note> finished_notes_;
  // What `layout` hands out: the finished layout, or the interim one while a run goes on.
  GraphLayout interim_;
  std::uint64_t shown_generation_ = 0;
  bool hit_ = false;
  bool paused_ = false;
  std::uint64_t version_ = 0;
  std::uint64_t runs_ = 0;
  std::uint64_t calls_during_run_ = 0;
};

inline float node_radius(bool stub) { return stub ? 4.0f : 6.0f; }
// The node whose hit square (radius + 5 each way) holds the pointer; the later node wins.
std::optional<std::size_t> node_at(const GraphLayout& layout, const std::vector<Note>& notes, GraphPoint pointer);
// Vertical offset of a node's label from its centre.
float label_offset(std::size_t index, float node_y, float area_top);

// Where a node's label would sit, in the area's points.
struct LabelBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool overlaps(const LabelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
// The order in which nodes claim room for their labels: the open node, then its neighbours, then
// every other node; within each, the node with more edges first, then note order.
std::vector<std::size_t> label_order(const GraphLayout& layout, std::optional<std::size_t> open);
// Which labels are drawn: in `order`, each one that overlaps no label drawn before it.
std::vector<bool> labels_that_fit(const std::vector<LabelBox>& boxes, const std::vector<std::size_t>& order);
// How many of the boxes overlap at least one other.
std::size_t overlapping_boxes(const std::vector<LabelBox>& boxes);
// "{} nodes · {} edges · {} open stubs"
std::string graph_stats_line(const GraphLayout& layout);

}  // namespace orv
