/*
 * Finds the [[...]] links in note bodies and turns them into backlinks and a JSON graph.
 * note_links is the one parser: backlinks runs it over the other notes' bodies, and brain_json
 * runs it on each note and also calls backlinks for each. Nothing is kept between calls, so the
 * work of brain_json grows with the square of the note count.
 */
#include "reference_brain.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "core/unicode.hpp"

namespace orv::reference {

namespace {

bool title_matches(std::string_view title, std::string_view link) {
  return title.size() == link.size() && eq_ignore_ascii_case(title, link);
}

}  // namespace

std::vector<std::string> note_links(std::string_view body) {
  std::vector<std::string> links;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = body.find("[[", pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = body.find("]]", open + 2);
    if (close == std::string_view::npos) break;
    const std::string_view link = unicode::trim(body.substr(open + 2, close - open - 2));
    // Repeats are dropped by exact bytes, although titles match without regard to ASCII case:
    // [[Plan]] and [[plan]] stay two links and can give two edges to one note.
    if (!link.empty() && std::find(links.begin(), links.end(), link) == links.end()) links.emplace_back(link);
    pos = close + 2;
  }
  return links;
}

std::vector<std::string> backlinks(const std::vector<Note>& notes, std::string_view title) {
  std::vector<std::string> out;
  for (const auto& note : notes) {
    // A note's link to its own title is no backlink, yet brain_json can still draw an edge for it.
    if (note.stub || title_matches(note.title, title)) continue;
    const auto links = note_links(note.body);
    if (std::any_of(links.begin(), links.end(), [&](const std::string& l) { return title_matches(l, title); })) {
      out.push_back(note.title);
    }
  }
  return out;
}

json::Value brain_json(const std::vector<Note>& notes) {
  json::Value nodes = json::Value::array();
  json::Value edges = json::Value::array();
  for (const auto& note : notes) {
    const auto links = note_links(note.body);
    nodes.push_back({{"id", note.id},
                     {"title", note.title},
                     {"stub", note.stub},
                     {"tags", note.tags},
                     {"outgoing", links},
                     {"backlinks", reference::backlinks(notes, note.title)}});
    for (const auto& link : links) {
      // The first note with a matching title wins; a link without one stays in "outgoing" but gets
      // no edge.
      auto target = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return title_matches(n.title, link); });
      if (target != notes.end()) edges.push_back({{"source", note.id}, {"target", target->id}});
    }
  }
  return json::Value{{"edges", std::move(edges)}, {"nodes", std::move(nodes)}};
}

}  // namespace orv::reference
