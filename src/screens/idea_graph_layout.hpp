#pragma once
// The idea graph's geometry: which notes link to which, where a small force simulation puts
// them, and which node lies under the pointer. Pure; the Brain screen draws the result.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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
inline GraphLayout layout_graph(const std::vector<Note>& notes, GraphArea area, bool reduce_motion) {
  return layout_graph(graph_key(notes, area, reduce_motion));
}

// Keeps the last layout: the window asks for the same picture every 120 ms, and a fresh run
// costs about n²/2 pair updates per iteration.
class GraphLayoutCache {
 public:
  const GraphLayout& layout(const std::vector<Note>& notes, GraphArea area, bool reduce_motion);
  // Whether the last call reused the kept layout.
  bool last_was_hit() const { return hit_; }

 private:
  // The texts the key was last taken from: while they are unchanged the key is too, and taking
  // it again (links of every body, lower case of every title) is most of a hit's cost.
  bool same_texts(const std::vector<Note>& notes) const;
  void keep_texts(const std::vector<Note>& notes);

  std::optional<GraphKey> key_;
  std::vector<std::string> titles_, bodies_;
  GraphLayout layout_;
  bool hit_ = false;
};

inline float node_radius(bool stub) { return stub ? 4.0f : 6.0f; }
// The node whose hit square (radius + 5 each way) holds the pointer; the later node wins.
std::optional<std::size_t> node_at(const GraphLayout& layout, const std::vector<Note>& notes, GraphPoint pointer);
// Vertical offset of a node's label from its centre.
float label_offset(std::size_t index, float node_y, float area_top);
// "{} nodes · {} edges · {} open stubs"
std::string graph_stats_line(const GraphLayout& layout);

}  // namespace orv
