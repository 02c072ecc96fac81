// The brain JSON written straight as pretty text: the same bytes as json::pretty(brain_json(notes)),
// without building the value (and, for an answer that carries it as a string, straight in its
// escaped form). At tens of thousands of notes the value's allocations (a map per
// node, a string per link, per backlink and per id) cost more than the writing itself.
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
    std::size_t pos = 0;
    while (true) {
      const std::size_t open = body.find("[[", pos);
      if (open == std::string_view::npos) break;
      const std::size_t close = body.find("]]", open + 2);
      if (close == std::string_view::npos) break;
      pos = close + 2;
      const std::string_view link = unicode::trim(body.substr(open + 2, close - open - 2));
      if (link.empty()) continue;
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
    }
  }
  out.first.push_back(static_cast<std::uint32_t>(out.links.size()));
  return out;
}

}  // namespace

std::string brain_json_text(const std::vector<Note>& notes) {
  json::RecordWriter w(0);
  write_brain_json(w, notes);
  return w.take();
}

void write_brain_json(json::RecordWriter& w, const std::vector<Note>& notes) {
  const std::size_t n = notes.size();
  const Links l = read_links(notes);

  // Every link's target: the first note whose title it names; every note's group: the first
  // note of its own title.
  std::unordered_map<std::string_view, std::uint32_t, FoldedHash, FoldedEqual> first_titled;
  first_titled.reserve(n);
  std::vector<std::uint32_t> group_of(n);
  for (std::size_t i = 0; i < n; ++i) {
    group_of[i] = first_titled.try_emplace(notes[i].title, static_cast<std::uint32_t>(i)).first->second;
  }
  std::vector<std::uint32_t> target(l.links.size(), kNone);
  for (std::size_t k = 0; k < l.links.size(); ++k) {
    const auto it = first_titled.find(l.links[k]);
    if (it != first_titled.end()) target[k] = it->second;
  }

  // Backlink sources grouped by the first note of the title they name (each source once per
  // group, in note order); a note's backlinks are its title's group less the sources of its own
  // title.
  std::vector<std::uint32_t> group_size(n + 1, 0);
  const auto for_each_source = [&](auto&& add) {
    for (std::size_t i = 0; i < n; ++i) {
      if (notes[i].stub) continue;
      for (std::uint32_t k = l.first[i]; k < l.first[i + 1]; ++k) {
        if (target[k] != kNone) add(target[k], static_cast<std::uint32_t>(i));
      }
    }
  };
  std::vector<std::uint32_t> last_source(n, kNone);
  for_each_source([&](std::uint32_t g, std::uint32_t i) {
    if (last_source[g] == i) return;
    last_source[g] = i;
    ++group_size[g + 1];
  });
  for (std::size_t g = 0; g < n; ++g) group_size[g + 1] += group_size[g];
  std::vector<std::uint32_t> sources(group_size[n]);
  std::vector<std::uint32_t> fill(group_size.begin(), group_size.end() - 1);
  std::fill(last_source.begin(), last_source.end(), kNone);
  for_each_source([&](std::uint32_t g, std::uint32_t i) {
    if (last_source[g] == i) return;
    last_source[g] = i;
    sources[fill[g]++] = i;
  });

  // Room for the whole text up front (escapes aside): growing a buffer of tens of MB copies it.
  std::size_t bytes = 64;
  for (std::size_t i = 0; i < n; ++i) {
    const Note& note = notes[i];
    bytes += 160 + 2 * note.id.size() + note.title.size();
    for (std::uint32_t k = l.first[i]; k < l.first[i + 1]; ++k) {
      bytes += l.links[k].size() + 12;
      if (target[k] != kNone) bytes += 64 + note.id.size() + notes[target[k]].id.size();
    }
    for (const std::string& tag : note.tags) bytes += tag.size() + 12;
    const std::uint32_t g = group_of[i];
    for (std::uint32_t s = group_size[g]; s < group_size[g + 1]; ++s) bytes += notes[sources[s]].title.size() + 12;
  }
  w.reserve(bytes);
  w.begin_object();
  w.key("edges");
  w.begin_array();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::uint32_t k = l.first[i]; k < l.first[i + 1]; ++k) {
      if (target[k] == kNone) continue;
      w.begin_object();
      w.key("source");
      w.string(notes[i].id);
      w.key("target");
      w.string(notes[target[k]].id);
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
    const std::uint32_t g = group_of[i];
    for (std::uint32_t s = group_size[g]; s < group_size[g + 1]; ++s) {
      const Note& source = notes[sources[s]];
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

}  // namespace orv
