/*
 * Serves the note tools: search, reading, writing, the link graph and tag counts. Each row of
 * kBrainTools ties a tool name to a lambda that takes what it needs from the ToolCall and returns
 * a ToolOutcome. Search and read see the workspace as const, while brain_write goes through
 * write_note, which edits the notes in memory and adds stubs for links without a note; saving is
 * left to the caller. brain_graph hands back a writer that makes its text later from the notes it
 * holds.
 */
#include "mcp/brain_tools.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>

#include "core/text.hpp"
#include "catalog/tokens.hpp"
#include "core/unicode.hpp"
#include "mcp/tool_frame.hpp"
#include "store/brain.hpp"
#include "store/note_id.hpp"

namespace orv {

namespace {

// The first match in stored order wins. The pointer goes into the vector, so adding a note can
// leave it dangling.
Note* find_by_title(std::vector<Note>& notes, std::string_view title) {
  for (auto& n : notes) {
    if (title_matches(n.title, title)) return &n;
  }
  return nullptr;
}

// The body with line feeds as spaces, cut after 140 characters with an ellipsis.
std::string excerpt(std::string_view body) {
  std::string out;
  std::size_t chars = 0, i = 0;
  while (i < body.size() && chars < 140) {
    const std::size_t at = i;
    // Steps by whole code points, so the cut never falls inside a UTF-8 sequence; an ill-formed
    // byte is copied as it stands and counts as one character.
    unicode::next_code_point(body, i);
    if (body[at] == '\n') out.push_back(' ');
    else out.append(body.substr(at, i - at));
    ++chars;
  }
  // i short of the end means something was left out; a body of exactly 140 characters gets no
  // ellipsis.
  if (i < body.size()) out += "\xE2\x80\xA6";
  return out;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

ToolOutcome brain_search(const json::Value& args, const Workspace& w) {
  const std::string query = string_arg(args, "query").value_or("");
  const std::uint64_t limit = count_arg(args, "limit", 20, 100);
  const std::uint64_t offset = count_arg(args, "offset", 0, 100000);
  const auto tokens = text_tokens(query);
  struct Hit {
    const Note* note;
    int score;
  };
  std::vector<Hit> hits;
  for (const auto& n : w.notes) {
    // A query without tokens lists every note with score 0, so the sort below puts the latest
    // update first.
    if (tokens.empty()) {
      hits.push_back({&n, 0});
      continue;
    }
    std::string joined_tags;
    for (std::size_t k = 0; k < n.tags.size(); ++k) joined_tags += (k ? " " : "") + n.tags[k];
    // The spaces keep the end of one part and the start of the next from joining into a false
    // match.
    const std::string hay = unicode::to_lower(n.title + " " + n.body + " " + joined_tags);
    const std::string low = unicode::to_lower(n.title);
    int score = 0;
    // A token adds 3 for a title hit, else 1 for a hit in the body or tags, never both: one token
    // in the title and another in the body give 4. Matching is by substring, so "art" also hits
    // "start".
    for (const auto& t : tokens) {
      if (contains(low, t)) score += 3;
      else if (contains(hay, t)) score += 1;
    }
    if (score > 0) hits.push_back({&n, score});
  }
  // Notes equal in score and time keep their stored order, so pages asked for one after another
  // fit together while the notes do not change.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.note->updatedAt > b.note->updatedAt;
  });
  json::Value items = json::Value::array();
  for (std::uint64_t k = offset; k < hits.size() && items.size() < limit; ++k) {
    const Note& n = *hits[k].note;
    items.push_back({{"excerpt", excerpt(n.body)}, {"id", n.id}, {"stub", n.stub}, {"tags", n.tags}, {"title", n.title}});
  }
  // Taken before items is moved from below. With 45 hits, offset 40 and limit 20, five are
  // returned and hasMore is 45 < 45, false.
  const std::uint64_t returned = items.size();
  return tool_ok(to_pretty_json({{"hasMore", offset + returned < hits.size()},
                                 {"items", std::move(items)},
                                 {"offset", offset},
                                 {"returned", returned},
                                 {"total", hits.size()}}));
}

ToolOutcome brain_read(const json::Value& args, const Workspace& w) {
  const auto id = string_arg(args, "id");
  if (!id) return tool_error("id is required");
  auto it = std::find_if(w.notes.begin(), w.notes.end(), [&](const Note& n) { return n.id == *id; });
  if (it == w.notes.end()) return tool_error("No note with id " + *id);
  // Backlinks are found by title and links read from the body on each call.
  return tool_ok(to_pretty_json({{"backlinks", backlinks(w.notes, it->title)},
                                 {"body", it->body},
                                 {"createdAt", it->createdAt},
                                 {"id", it->id},
                                 {"links", note_links(it->body)},
                                 {"source", it->source},
                                 {"stub", it->stub},
                                 {"tags", it->tags},
                                 {"title", it->title},
                                 {"updatedAt", it->updatedAt}}));
}

ToolOutcome brain_write(const json::Value& args, Workspace& w, std::int64_t now) {
  const auto title = string_arg(args, "title");
  if (!title) return tool_error("title is required");
  const auto body = string_arg(args, "body");
  if (!body) return tool_error("body is required");
  std::vector<std::string> tags;
  if (args.is_object()) {
    if (auto t = args.find("tags"); t != args.end()) tags = tags_from_json(*t);
  }
  // write_note replaces the tags as a whole, so an update that gives none leaves the note without
  // tags.
  const Note note = write_note(w, string_arg(args, "id"), *title, *body, std::move(tags), now);
  json::Value answer{{"id", note.id}, {"links", note_links(note.body).size()}, {"ok", true}, {"title", note.title}};
  // The text is made first because answer is moved into the outcome on the next line.
  ToolOutcome out = tool_ok(to_compact_json(answer));
  out.note_answer = std::move(answer);
  return out;
}

}  // namespace

std::vector<std::string> tags_from_json(const json::Value& tags) {
  std::vector<std::string> out;
  if (!tags.is_array()) return out;
  for (const auto& t : tags) {
    // Items that are not strings are skipped without an error.
    if (t.is_string()) out.push_back(t.get<std::string>());
  }
  return out;
}

json::Value tag_counts_json(const std::vector<Note>& notes) {
  // An ordered map, so the tags come out in byte order; tags that differ in case are counted
  // apart.
  std::map<std::string, std::uint64_t> counts;
  for (const auto& n : notes) {
    for (const auto& t : n.tags) ++counts[t];
  }
  json::Value out = json::Value::array();
  for (const auto& [tag, count] : counts) out.push_back({{"count", count}, {"tag", tag}});
  return out;
}

Note write_note(Workspace& workspace, const std::optional<std::string>& id, std::string_view title,
                const std::string& body, std::vector<std::string> tags, std::int64_t now) {
  const std::string t(unicode::trim(title));
  auto& notes = workspace.notes.edit();
  Note* target = nullptr;
  // An id that matches no note is not an error: the title is tried next, and failing that a new
  // note is made under a fresh id, not the one given.
  if (id) {
    auto it = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == *id; });
    if (it != notes.end()) target = &*it;
  }
  if (!target) target = find_by_title(notes, t);
  Note written;
  if (target) {
    // A note found by id takes the new title too, so this is also how a note is renamed.
    target->title = t;
    target->body = body;
    target->tags = std::move(tags);
    target->stub = is_blank(body);
    target->updatedAt = now;
    // Copied before the stubs are added below, since push_back can move the notes and leave target
    // dangling.
    written = *target;
  } else {
    // Ids follow the time they were made; one already taken moves on to the next number.
    written = Note{free_note_id(notes, now), t, body, std::move(tags), is_blank(body), "workspace", now, now};
    notes.push_back(written);
  }
  // Titles (ASCII case folded) and ids as they stand, so that a body with thousands of links
  // costs one look-up per link instead of a pass over every note.
  std::unordered_set<std::string> titles, ids;
  // Runs once the note itself is stored, so a link to its own title opens no stub.
  for (const auto& n : notes) {
    titles.insert(ascii_lowered(n.title));
    ids.insert(n.id);
  }
  for (const auto& link : note_links(body)) {
    // insert both tests and records the title, so a link repeated in the body, even in other ASCII
    // case, opens one stub.
    if (!titles.insert(ascii_lowered(link)).second) continue;
    // The stub's id as free_note_id gives it: the first free one from now + the notes before it.
    std::int64_t n = now + static_cast<std::int64_t>(notes.size());
    // With now = 1000 and three notes the search starts at 1003 and goes on to 1004 if that is
    // taken. At the largest number it goes to 0 instead of overflowing.
    std::string stub_id = make_note_id(n);
    while (ids.count(stub_id)) stub_id = make_note_id(n = n == std::numeric_limits<std::int64_t>::max() ? 0 : n + 1);
    ids.insert(stub_id);
    notes.push_back(Note{std::move(stub_id), link, "", {}, true, "workspace", now, now});
  }
  return written;
}

namespace {

constexpr ToolRow kBrainTools[] = {
    {"brain_search", [](const ToolCall& c) -> ToolOutcome { return brain_search(c.args, c.workspace); }},
    {"brain_read", [](const ToolCall& c) -> ToolOutcome { return brain_read(c.args, c.workspace); }},
    {"brain_write", [](const ToolCall& c) -> ToolOutcome { return brain_write(c.args, c.workspace, c.now); }},
    {"brain_graph",
     [](const ToolCall& c) -> ToolOutcome {
       // The notes as they stand now, shared, not copied: the answer is written after the save.
       ToolOutcome graph = tool_ok("");
       graph.write_text = [notes = c.workspace.notes](json::RecordWriter& w) {
         write_brain_json(w, notes, kPrettyAnswerMax);
       };
       graph.graph_of = c.workspace.notes;
       return graph;
     }},
    {"brain_tags", [](const ToolCall& c) -> ToolOutcome { return tool_ok(to_pretty_json(tag_counts_json(c.workspace.notes))); }},
};

}  // namespace

std::span<const ToolRow> brain_tools() { return kBrainTools; }

}  // namespace orv
