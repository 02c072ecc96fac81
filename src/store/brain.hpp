#pragma once
// Links between brain notes: a note's title between "[[" and "]]" in another note's body.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json_write.hpp"
#include "core/text.hpp"
#include "core/unicode.hpp"
#include "store/records.hpp"

namespace orv {

// Calls `each` with every link of a body in order, trimmed, repeats included; an empty one is
// no link. A "[[" without a later "]]" ends the body's links.
template <class Each>
void for_each_link(std::string_view body, Each&& each) {
  for (std::size_t pos = 0;;) {
    const std::size_t open = body.find("[[", pos);
    if (open == std::string_view::npos) return;
    const std::size_t close = body.find("]]", open + 2);
    if (close == std::string_view::npos) return;
    pos = close + 2;
    const std::string_view link = unicode::trim(body.substr(open + 2, close - open - 2));
    if (!link.empty()) each(link);
  }
}
// The links of a body, trimmed, each once (exact bytes), in order of first occurrence.
std::vector<std::string> note_links(std::string_view body);
// Titles of the non-stub notes (other than `title`'s own) whose bodies link to `title`, in note
// order.
std::vector<std::string> backlinks(const std::vector<Note>& notes, std::string_view title);
// Whether a link names a note of this title.
inline bool title_matches(std::string_view title, std::string_view link) {
  return title.size() == link.size() && eq_ignore_ascii_case(title, link);
}
// A tags field's text: pieces between commas, trimmed, empty ones dropped, duplicates and order
// kept.
std::vector<std::string> split_tags(std::string_view text);
// The tags as a tags field shows them.
std::string join_tags(const std::vector<std::string>& tags);

// {"edges": [{"source", "target"}…], "nodes": [{"backlinks", "id", "outgoing", "stub", "tags", "title"}…]}
json::Value brain_json(const std::vector<Note>& notes);
// json::pretty(brain_json(notes)) (or json::compact), byte for byte, written without building
// the value.
std::string brain_json_text(const std::vector<Note>& notes, bool compact = false);
// The same text through `w` (which may write it inside a string), in its layout; compact
// whenever the pretty text would be longer than `compact_above` bytes.
void write_brain_json(json::RecordWriter& w, const std::vector<Note>& notes,
                      std::size_t compact_above = static_cast<std::size_t>(-1));

// Every note's links, read once, with the notes indexed by their titles in ASCII lower case:
// for callers that ask about many notes at a time (the brain JSON, the Brain screen). The notes
// must outlive it and stay unchanged.
class BrainLinks {
 public:
  explicit BrainLinks(const std::vector<Note>& notes);
  // note_links of the body of notes[i].
  const std::vector<std::string>& links_of(std::size_t i) const { return links_[i]; }
  // The same answer as backlinks(notes, title).
  std::vector<std::string> backlinks_of(std::string_view title) const;
  // The first note in stored order whose title the link names.
  std::optional<std::size_t> first_titled(std::string_view link) const;

 private:
  const std::vector<Note>& notes_;
  std::vector<std::vector<std::string>> links_;
  // Folded link text → the non-stub notes that hold such a link, each once, in note order.
  std::unordered_map<std::string, std::vector<std::size_t>> sources_;
  // Folded title → the first note with it.
  std::unordered_map<std::string, std::size_t> first_title_;
};

}  // namespace orv
