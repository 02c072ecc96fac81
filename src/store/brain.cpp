/*
 * Works out which notes link to which by title, as lists or as JSON. backlinks scans the bodies
 * anew on each call, while BrainLinks scans them once and answers from maps keyed by lower-cased
 * text; brain_json builds one and asks it about each note. Both ways keep the same rules: a stub
 * is no source, and a note is no backlink of its own title.
 */
#include "store/brain.hpp"

#include <unordered_set>

#include "core/unicode.hpp"

namespace orv {

std::vector<std::string> note_links(std::string_view body) {
  std::vector<std::string> links;
  std::unordered_set<std::string_view> seen;  // views into `body`
  for_each_link(body, [&](std::string_view link) {
    if (seen.insert(link).second) links.emplace_back(link);
  });
  return links;
}

std::vector<std::string> split_tags(std::string_view text) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  // For "a,,b" the pieces start at 0, 2 and 3; the empty middle one is dropped, and start becomes
  // 5, past the size of 4, which ends the loop.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view piece = unicode::trim(text.substr(start, comma - start));
    if (!piece.empty()) tags.emplace_back(piece);
    start = comma + 1;
  }
  return tags;
}

std::string join_tags(const std::vector<std::string>& tags) {
  std::string out;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i) out += ", ";
    out += tags[i];
  }
  return out;
}

std::vector<std::string> backlinks(const std::vector<Note>& notes, std::string_view title) {
  std::vector<std::string> out;
  for (const auto& note : notes) {
    if (note.stub || title_matches(note.title, title)) continue;
    for (const auto& link : note_links(note.body)) {
      if (title_matches(link, title)) {
        out.push_back(note.title);
        break;
      }
    }
  }
  return out;
}

BrainLinks::BrainLinks(const std::vector<Note>& notes) : notes_(notes) {
  links_.reserve(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    links_.push_back(note_links(notes[i].body));
    // try_emplace keeps the earlier index, so the first of several notes with one title wins;
    // stubs are indexed here too.
    first_title_.try_emplace(ascii_lowered(notes[i].title), i);
    if (notes[i].stub) continue;  // a stub is never the source of a backlink
    for (const auto& link : links_.back()) {
      auto& from = sources_[ascii_lowered(link)];
      // Notes are visited in ascending order, so checking the last entry is enough to list a body
      // holding both [[Plan]] and [[plan]] once.
      if (from.empty() || from.back() != i) from.push_back(i);
    }
  }
}

std::vector<std::string> BrainLinks::backlinks_of(std::string_view title) const {
  std::vector<std::string> out;
  auto it = sources_.find(ascii_lowered(title));
  if (it == sources_.end()) return out;
  for (const std::size_t i : it->second) {
    // Skips other notes that share the title as well as the note itself, as backlinks does.
    if (!title_matches(notes_[i].title, title)) out.push_back(notes_[i].title);
  }
  return out;
}

std::optional<std::size_t> BrainLinks::first_titled(std::string_view link) const {
  auto it = first_title_.find(ascii_lowered(link));
  if (it == first_title_.end()) return std::nullopt;
  return it->second;
}

json::Value brain_json(const std::vector<Note>& notes) {
  const BrainLinks index(notes);
  json::Value nodes = json::Value::array();
  json::Value edges = json::Value::array();
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Note& note = notes[i];
    const auto& links = index.links_of(i);
    nodes.push_back({{"id", note.id},
                     {"title", note.title},
                     {"stub", note.stub},
                     {"tags", note.tags},
                     {"outgoing", links},
                     {"backlinks", index.backlinks_of(note.title)}});
    for (const auto& link : links) {
      // A link that names no note stays in "outgoing" but gives no edge; [[Plan]] and [[plan]] in
      // one body give two edges to the same note.
      if (auto target = index.first_titled(link)) edges.push_back({{"source", note.id}, {"target", notes[*target].id}});
    }
  }
  return json::Value{{"edges", std::move(edges)}, {"nodes", std::move(nodes)}};
}

}  // namespace orv
