// The brain JSON written straight as text: the same bytes as json::pretty(brain_json(notes)) or
// json::compact, without building the value (and, for an answer that carries it as a string, straight in its
// escaped form). At tens of thousands of notes the value's allocations (a map per
// node, a string per link, per backlink and per id) cost more than the writing itself.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/unicode.hpp"
#include "store/brain.hpp"

namespace orv {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Hash and equality of texts as titles match links: ASCII letters in either case.
struct FoldedHash {
  std::size_t operator()(std::string_view s) const {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(fold(c))) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const { return title_matches(a, b); }
};

// Every note's links as views into its body, the notes' in one list: note i's are
// links[first[i] .. first[i + 1]).
struct Links {
  std::vector<std::string_view> links;
  std::vector<std::uint32_t> first;
};

Links read_links(const std::vector<Note>& notes) {
  Links out;
  out.first.reserve(notes.size() + 1);
  std::unordered_set<std::string_view> seen;  // only for bodies with many links
  for (const Note& note : notes) {
    const std::size_t begin = out.links.size();
    out.first.push_back(static_cast<std::uint32_t>(begin));
    const std::string_view body = note.body;
    seen.clear();
    for_each_link(body, [&](std::string_view link) {
      // A body's few links are compared one by one; a long list goes through a set.
      constexpr std::size_t kScan = 16;
      const std::size_t count = out.links.size() - begin;
      bool repeat = false;
      if (count < kScan) {
        for (std::size_t k = begin; k < out.links.size() && !repeat; ++k) repeat = out.links[k] == link;
      } else {
        if (count == kScan) seen.insert(out.links.begin() + static_cast<std::ptrdiff_t>(begin), out.links.end());
        repeat = !seen.insert(link).second;
      }
      if (!repeat) out.links.push_back(link);
    });
  }
  out.first.push_back(static_cast<std::uint32_t>(out.links.size()));
  return out;
}

// What the text is written from: every note's links and their targets, every note's group (the
// first note of its title) and the backlink sources of each group.
struct Graph {
  Links l;
  std::vector<std::uint32_t> group_of;
  std::vector<std::uint32_t> target;
  std::vector<std::uint32_t> group_size;
  std::vector<std::uint32_t> sources;
};

Graph read_graph(const std::vector<Note>& notes) {
  const std::size_t n = notes.size();
  Graph g{read_links(notes), std::vector<std::uint32_t>(n), {}, std::vector<std::uint32_t>(n + 1, 0), {}};
  const Links& l = g.l;

  // Every link's target: the first note whose title it names; every note's group: the first
  // note of its own title.
  std::unordered_map<std::string_view, std::uint32_t, FoldedHash, FoldedEqual> first_titled;
  first_titled.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    g.group_of[i] = first_titled.try_emplace(notes[i].title, static_cast<std::uint32_t>(i)).first->second;
  }
  g.target.assign(l.links.size(), kNone);
  for (std::size_t k = 0; k < l.links.size(); ++k) {
    const auto it = first_titled.find(l.links[k]);
    if (it != first_titled.end()) g.target[k] = it->second;
  }

  // Backlink sources grouped by the first note of the title they name (each source once per
  // group, in note order); a note's backlinks are its title's group less the sources of its own
  // title.
  std::vector<std::uint32_t>& group_size = g.group_size;
  const auto for_each_source = [&](auto&& add) {
    for (std::size_t i = 0; i < n; ++i) {
      if (notes[i].stub) continue;
      for (std::uint32_t k = l.first[i]; k < l.first[i + 1]; ++k) {
        if (g.target[k] != kNone) add(g.target[k], static_cast<std::uint32_t>(i));
      }
    }
  };
  std::vector<std::uint32_t> last_source(n, kNone);
  for_each_source([&](std::uint32_t t, std::uint32_t i) {
    if (last_source[t] == i) return;
    last_source[t] = i;
    ++group_size[t + 1];
  });
  for (std::size_t t = 0; t < n; ++t) group_size[t + 1] += group_size[t];
  g.sources.resize(group_size[n]);
  std::vector<std::uint32_t> fill(group_size.begin(), group_size.end() - 1);
  std::fill(last_source.begin(), last_source.end(), kNone);
  for_each_source([&](std::uint32_t t, std::uint32_t i) {
    if (last_source[t] == i) return;
    last_source[t] = i;
    g.sources[fill[t]++] = i;
  });
  return g;
}

// The text through `w`: a RecordWriter, or a TextSize that only counts it.
template <class Writer>
void write_graph(Writer& w, const std::vector<Note>& notes, const Graph& g) {
  const std::size_t n = notes.size();
  const Links& l = g.l;
  w.begin_object();
  w.key("edges");
  w.begin_array();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::uint32_t k = l.first[i]; k < l.first[i + 1]; ++k) {
      if (g.target[k] == kNone) continue;
      w.begin_object();
      w.key("source");
      w.string(notes[i].id);
      w.key("target");
      w.string(notes[g.target[k]].id);
      w.end_object();
    }
  }
  w.end_array();
  w.key("nodes");
  w.begin_array();
  for (std::size_t i = 0; i < n; ++i) {
    const Note& note = notes[i];
    w.begin_object();
    w.key("backlinks");
    w.begin_array();
    const std::uint32_t group = g.group_of[i];
    for (std::uint32_t s = g.group_size[group]; s < g.group_size[group + 1]; ++s) {
      const Note& source = notes[g.sources[s]];
      if (!title_matches(source.title, note.title)) w.string(source.title);
    }
    w.end_array();
    w.key("id");
    w.string(note.id);
    w.key("outgoing");
    w.begin_array();
    for (std::uint32_t k = l.first[i]; k < l.first[i + 1]; ++k) w.string(l.links[k]);
    w.end_array();
    w.key("stub");
    w.boolean(note.stub);
    w.key("tags");
    w.begin_array();
    for (const std::string& tag : note.tags) w.string(tag);
    w.end_array();
    w.key("title");
    w.string(note.title);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

}  // namespace

std::string brain_json_text(const std::vector<Note>& notes, bool compact) {
  json::RecordWriter w(0);
  w.set_compact(compact);
  write_brain_json(w, notes);
  return w.take();
}

void write_brain_json(json::RecordWriter& w, const std::vector<Note>& notes, std::size_t compact_above) {
  const Graph g = read_graph(notes);
  // The text's length in the writer's layout, counted first: it picks the layout, and room for
  // the whole text is made up front (growing a buffer of tens of MB copies it).
  json::TextSize size(w.compact());
  write_graph(size, notes, g);
  const bool was_compact = w.compact();
  if (size.size() > compact_above) w.set_compact(true);
  w.reserve(size.size());
  write_graph(w, notes, g);
  w.set_compact(was_compact);
}

}  // namespace orv
