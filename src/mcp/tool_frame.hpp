#pragma once
// What every tool call shares: the frame that loads, counts, runs and saves, the outcome, and
// the lenient argument readers.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_write.hpp"
#include "store/records.hpp"

namespace orv {

struct McpServer;

struct ToolOutcome {
  bool isError = false;
  std::string text;
  // An answer that names a note written by this call: the frame sets its "id" to the id under
  // which the save kept the note (the merge may move it) and writes it as the text.
  std::optional<json::Value> note_answer;
  // A text of tens of MB (the brain's graph) is not built here: this writes it, on demand,
  // straight into the answer; `text` stays empty.
  std::function<void(json::RecordWriter&)> write_text;
  // The notes whose graph `write_text` writes: the same notes give the same text.
  std::optional<CowVector<Note>> graph_of;
  // An answer with a "warning" member: the frame adds to that warning the notices of the call it
  // does not name yet, and writes the answer, pretty, as the text.
  std::optional<json::Value> warned_answer;
  // What the reads and the save of the call set aside or restored, a line each: the frame moves
  // them here from the store, and the answer carries them as a text item of their own after the
  // tool's text, which stays as the tool wrote it.
  std::vector<std::string> notices;
};

// The brain's graph as it stands in the last answer line: the notes it was written from and
// its place in the line. Kept while the line holds it. Holding the notes keeps them from being
// changed in place: a change gives other notes, which are written anew.
struct LastGraph {
  CowVector<Note> notes;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The outcome's text, built when it was left to be written.
std::string outcome_text(ToolOutcome& outcome);

inline ToolOutcome tool_outcome(bool is_error, std::string text) {
  ToolOutcome outcome;
  outcome.isError = is_error;
  outcome.text = std::move(text);
  return outcome;
}
inline ToolOutcome tool_ok(std::string text) { return tool_outcome(false, std::move(text)); }
inline ToolOutcome tool_error(std::string text) { return tool_outcome(true, std::move(text)); }
// An answer with a "warning" member (text or null), written pretty.
ToolOutcome tool_warned(json::Value answer);

json::Value call_tool(McpServer& server, const json::Value& id, const std::string& name,
                      const json::Value& arguments);
// The same call, its outcome as it stands (the text maybe left to be written).
ToolOutcome run_tool_call(McpServer& server, const std::string& name, const json::Value& arguments);
// Writes with `line` (a writer that writes inside a string) the answer
// json::compact(tool_result(id, text, isError)) followed by a line feed, byte for byte, with the
// text written in place inside it, in the memory of the writer's last text; gives the line.
// With `last`, a graph of the very notes the line already holds the graph of is moved, not
// written again, and `last` follows the line.
std::string_view write_tool_result_line(json::RecordWriter& line, const json::Value& id, ToolOutcome& outcome,
                                        std::optional<LastGraph>* last = nullptr);
ToolOutcome dispatch_tool(McpServer& server, const std::string& name, const json::Value& arguments,
                          Workspace& workspace, std::int64_t now);
// With notices, a second text item holds them, a line each.
json::Value tool_result(const json::Value& id, std::string text, bool is_error,
                        const std::vector<std::string>& notices = {});

// The value, or null where there is none; with `to_json`, the value as that function shows it.
template <class T>
json::Value or_null(const std::optional<T>& v) {
  return v ? json::Value(*v) : json::Value(nullptr);
}
template <class T, class ToJson>
json::Value or_null(const std::optional<T>& v, ToJson&& to_json) {
  return v ? json::Value(to_json(*v)) : json::Value(nullptr);
}

// A member that is JSON text, unchanged (an empty text counts).
std::optional<std::string> string_arg(const json::Value& arguments, std::string_view key);
// A non-negative whole JSON number (no fraction or exponent), capped at `max`; else `fallback`.
std::uint64_t count_arg(const json::Value& arguments, std::string_view key, std::uint64_t fallback,
                        std::uint64_t max);
// JSON true or false; anything else gives `fallback`.
bool flag_arg(const json::Value& arguments, std::string_view key, bool fallback);

// Answers longer than this are written compact: clients built on a common SDK drop the whole
// connection on one message line longer than 10 MiB, and the pretty layout of a large answer
// about doubles it.
inline constexpr std::size_t kPrettyAnswerMax = 8 * 1024 * 1024;

// Pretty JSON; the compact text of the same value when the pretty one passes kPrettyAnswerMax.
std::string to_pretty_json(const json::Value& value);
std::string to_compact_json(const json::Value& value);

// One tool call's inputs, as every handler takes them.
struct ToolCall {
  McpServer& server;
  const json::Value& args;
  Workspace& workspace;
  std::int64_t now;
};
using ToolHandler = ToolOutcome (*)(const ToolCall& call);
struct ToolRow {
  std::string_view name;  // as data/tools.json defines it
  ToolHandler handler;
};
// The tool families' tables, each in its own file.
std::span<const ToolRow> catalogue_tools();
std::span<const ToolRow> selection_tools();
std::span<const ToolRow> routing_tools();
std::span<const ToolRow> brain_tools();
std::span<const ToolRow> control_tools();
// Every family's rows, in that order.
const std::vector<ToolRow>& tool_table();
// The text of one of the three resources over the cached hosted workspace.
std::string control_resource_text(McpServer& server, std::string_view uri);
// Why control.json cannot be read, when it stands there and cannot: the answer of every tool and
// resource that would show or change the cache.
std::optional<std::string> control_unreadable(McpServer& server);

}  // namespace orv
