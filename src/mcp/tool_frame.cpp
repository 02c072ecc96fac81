#include "mcp/tool_frame.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <tuple>

#include "core/scope_exit.hpp"
#include "mcp/server.hpp"
#include "platform/clock.hpp"
#include "store/load.hpp"
#include "store/save.hpp"

namespace orv {

namespace {

const json::Value* member(const json::Value& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  auto it = arguments.find(key);
  return it == arguments.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> string_arg(const json::Value& arguments, std::string_view key) {
  const json::Value* v = member(arguments, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::uint64_t count_arg(const json::Value& arguments, std::string_view key, std::uint64_t fallback,
                        std::uint64_t max) {
  const json::Value* v = member(arguments, key);
  // Only whole numbers as written: the reader keeps 5.0 and 1e2 as floating point.
  if (!v || !v->is_number_integer()) return fallback;
  std::uint64_t n;
  if (v->is_number_unsigned()) {
    n = v->get<std::uint64_t>();
  } else {
    const std::int64_t i = v->get<std::int64_t>();
    if (i < 0) return fallback;
    n = static_cast<std::uint64_t>(i);
  }
  return n > max ? max : n;
}

bool flag_arg(const json::Value& arguments, std::string_view key, bool fallback) {
  const json::Value* v = member(arguments, key);
  if (!v || !v->is_boolean()) return fallback;
  return v->get<bool>();
}

std::string to_pretty_json(const json::Value& value) {
  std::string text = json::pretty(value);
  return text.size() > kPrettyAnswerMax ? json::compact(value) : text;
}
std::string to_compact_json(const json::Value& value) { return json::compact(value); }

namespace {

std::string notice_lines(const std::vector<std::string>& notices) {
  std::string text;
  for (const std::string& notice : notices) {
    if (!text.empty()) text += '\n';
    text += notice;
  }
  return text;
}

}  // namespace

json::Value tool_result(const json::Value& id, std::string text, bool is_error,
                        const std::vector<std::string>& notices) {
  json::Value content = json::Value::array({json::Value{{"type", "text"}, {"text", std::move(text)}}});
  if (!notices.empty()) content.push_back(json::Value{{"type", "text"}, {"text", notice_lines(notices)}});
  return json::Value{
      {"jsonrpc", "2.0"}, {"id", id}, {"result", {{"content", std::move(content)}, {"isError", is_error}}}};
}

ToolOutcome tool_warned(json::Value answer) {
  ToolOutcome outcome = tool_ok(to_pretty_json(answer));
  outcome.warned_answer = std::move(answer);
  return outcome;
}

const std::vector<ToolRow>& tool_table() {
  static const std::vector<ToolRow> table = [] {
    std::vector<ToolRow> all;
    for (auto family : {catalogue_tools, selection_tools, routing_tools, brain_tools, control_tools}) {
      const std::span<const ToolRow> rows = family();
      all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
  }();
  return table;
}

ToolOutcome dispatch_tool(McpServer& server, const std::string& name, const json::Value& arguments,
                          Workspace& workspace, std::int64_t now) {
  for (const ToolRow& tool : tool_table()) {
    if (tool.name == name) return tool.handler(ToolCall{server, arguments, workspace, now});
  }
  return tool_error("Unknown tool: " + name);
}

namespace {

// Whether a tool changed the workspace's content beyond the count of its call; the revision and
// schema version, which a save sets, are not compared.
bool content_changed(const Workspace& after, const Workspace& before) {
  auto tracked = [](const Workspace& w) {
    return std::tie(w.name, w.createdAt, w.installed, w.mutedPresets, w.runs, w.notes, w.customPacks, w.appearance);
  };
  return tracked(after) != tracked(before);
}

// The same with the revision and schema version, for a workspace no save has touched yet.
bool changed_beyond_count(const Workspace& after, const Workspace& before) {
  return after.schemaVersion != before.schemaVersion || after.revision != before.revision ||
         content_changed(after, before);
}

}  // namespace

std::string outcome_text(ToolOutcome& outcome) {
  if (!outcome.write_text) return std::move(outcome.text);
  json::RecordWriter w(0);
  outcome.write_text(w);
  return w.take();
}

std::string_view write_tool_result_line(json::RecordWriter& line, const json::Value& id, ToolOutcome& outcome,
                                        std::optional<LastGraph>* last) {
  // The keys in the order compact() sorts them: id, jsonrpc, result; content, isError; text, type.
  const std::string head = "{\"id\":" + json::compact(id) + ",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"";
  const bool again = last && *last && outcome.graph_of && outcome.graph_of->shares_with((*last)->notes);
  if (again) {
    line.keep_between(head, (*last)->begin, (*last)->end);
  } else {
    line.restart();
    line.raw(head);
    if (outcome.write_text) {
      outcome.write_text(line);
    } else {
      line.written_value(outcome.text);
    }
  }
  if (last) {
    if (outcome.graph_of) *last = LastGraph{*outcome.graph_of, head.size(), line.size()};
    else last->reset();
  }
  line.raw("\",\"type\":\"text\"}");
  if (!outcome.notices.empty()) {
    line.raw(",{\"text\":\"");
    line.written_value(notice_lines(outcome.notices));
    line.raw("\",\"type\":\"text\"}");
  }
  line.raw(outcome.isError ? "],\"isError\":true}}\n" : "],\"isError\":false}}\n");
  return line.text();
}

json::Value call_tool(McpServer& server, const json::Value& id, const std::string& name,
                      const json::Value& arguments) {
  ToolOutcome outcome = run_tool_call(server, name, arguments);
  const bool is_error = outcome.isError;
  return tool_result(id, outcome_text(outcome), is_error, outcome.notices);
}

namespace {

// What the reads and the save of this call (or the server's start) set aside or restored, so
// that an agent knows the newest change may be one save behind and where the kept copy is. The
// tool's text stays whole, and a parser of its JSON still parses it; an answer with a warning
// names them there too.
void tell_notices(WorkspaceStore& store, ToolOutcome& outcome) {
  std::move(store.notices.begin(), store.notices.end(), std::back_inserter(outcome.notices));
  store.notices.clear();
  if (!outcome.warned_answer) return;
  json::Value& answer = *outcome.warned_answer;
  std::string warning = answer["warning"].is_string() ? answer["warning"].get<std::string>() : std::string();
  for (const std::string& notice : outcome.notices) {
    if (warning.find(notice) != std::string::npos) continue;
    if (!warning.empty()) warning += '\n';
    warning += notice;
  }
  if (!warning.empty()) answer["warning"] = warning;
  outcome.text = to_pretty_json(answer);
}

}  // namespace

ToolOutcome run_tool_call(McpServer& server, const std::string& name, const json::Value& arguments) {
  // The base is what the file holds; the call works on its own copy (which shares the notes until
  // the tool changes them) and saves against it. The load and the save of one call share one wait
  // for another writer's lock, and one confirmation of what the file holds.
  server.store.lock_deadline = std::chrono::steady_clock::now() + server.store.lock_wait;
  server.store.begin_call();
  ScopeExit call_ends([&store = server.store] {
    store.lock_deadline.reset();
    store.end_call();
  });
  const Workspace& base = current_workspace(server);
  // A workspace.json that cannot be read is no workspace to answer from, and nothing may be
  // saved over it.
  if (server.store.unreadable) {
    ToolOutcome refused = tool_error(*server.store.unreadable + "; nothing was read or written");
    tell_notices(server.store, refused);
    return refused;
  }
  Workspace& workspace = server.scratch;
  workspace = base;
  const std::int64_t now = server.store.now();
  // The count stops at its largest value rather than wrap to a small one.
  if (workspace.mcpCalls != std::numeric_limits<std::uint64_t>::max()) workspace.mcpCalls += 1;
  workspace.mcpCallTimes.push_back(now);
  if (workspace.mcpCallTimes.size() > 512) {
    workspace.mcpCallTimes.erase(workspace.mcpCallTimes.begin(),
                                 workspace.mcpCallTimes.end() - 512);
  }
  workspace.lastAgentAt = now;

  ToolOutcome outcome = dispatch_tool(server, name, arguments, workspace, now);
  // Whether the tool changed anything matters only when the save fails, and after a tool that
  // wrote a note telling walks every note. A save over a file nobody else wrote keeps the
  // workspace as the tool left it, so the question waits for a failure; ahead of a merge, which
  // may replace it, it is asked now.
  std::optional<bool> changed;
  // The load above confirmed the file a moment ago: one look at its version is enough here, as it
  // is for the save.
  if (!server.store.file_unchanged(base.revision, WorkspaceStore::Look::version_only)) {
    changed = changed_beyond_count(workspace, base);
  }
  const SaveOutcome saved = save_workspace(server.store, workspace, base);
  if (saved.written) {
    std::swap(*server.workspace, workspace);  // what the file holds now
    // The notes as they were before the call are not held until the next one.
    workspace.notes.clear();
  }
  // Unless another writer came in between, the failed save left the tool's workspace with only
  // its revision and schema version set; after a merge it may hold the change or not.
  if (!saved.written && !changed) changed = saved.merged || content_changed(workspace, base);
  // A change the tool reports must not be lost silently: say that it never reached the disk.
  if (!saved.written && *changed) {
    outcome = tool_error("the workspace could not be saved: " + saved.error);
  } else if (outcome.note_answer) {
    json::Value& answer = *outcome.note_answer;
    answer["id"] = saved.saved_id(answer["id"].get<std::string>());
    outcome.text = to_compact_json(answer);
  }
  tell_notices(server.store, outcome);
  return outcome;
}

}  // namespace orv
