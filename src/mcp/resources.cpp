/*
 * Lists the readable resources and answers reads of them over JSON-RPC. One table supplies the
 * URIs, names and MIME types, and both read paths load the workspace through workspace_for_read.
 * brain_resource_line writes a complete answer line for the notes into a buffer held by the server
 * and gives nullopt for other URIs; read_resource builds a JSON value and covers every URI in the
 * table.
 */
#include "mcp/resources.hpp"

#include <array>
#include <chrono>
#include <string_view>

#include "catalog/manifest.hpp"
#include "mcp/server.hpp"
#include "mcp/tool_frame.hpp"
#include "store/brain.hpp"
#include "store/load.hpp"

namespace orv {

namespace {

struct Resource {
  std::string_view uri, name, description, mime;
};

// The order matters: brain_resource_line picks the notes entry by index 3, so an entry added or
// moved ahead of it needs a change there too.
constexpr std::array<Resource, 7> kResources = {{
    {"orvelant://manifest", "Workspace manifest",
     "The active cells, their text and the operating doctrine as a markdown manifest.", "text/markdown"},
    {"orvelant://presets", "Preset doctrine",
     "The presets active in this workspace, the muted ones and the mission doctrine.", "text/markdown"},
    {"orvelant://guide", "Operating guide", "What Orvelant is, the selection rule and the tool order.",
     "text/markdown"},
    {"orvelant://brain", "Second brain", "Every note and link as JSON.", "application/json"},
    {"orvelant://contract", "Project Contract", "The shared decisions, rules and open questions for this project.",
     "application/json"},
    {"orvelant://integrations", "Integrations", "The integration catalogue and each connection's status and scopes.",
     "application/json"},
    {"orvelant://pipelines", "Pipelines",
     "Pipeline definitions and their recent runs, including the approval gate.", "application/json"},
}};

}  // namespace

json::Value resource_list() {
  json::Value list = json::Value::array();
  for (const auto& r : kResources) {
    list.push_back({{"uri", r.uri}, {"name", r.name}, {"description", r.description}, {"mimeType", r.mime}});
  }
  return json::Value{{"resources", std::move(list)}};
}

std::vector<std::string_view> resource_uris() {
  std::vector<std::string_view> uris;
  for (const auto& r : kResources) uris.push_back(r.uri);
  return uris;
}

namespace {

std::string uri_of(const json::Value& params) {
  if (params.is_object()) {
    auto u = params.find("uri");
    if (u != params.end() && u->is_string()) return u->get<std::string>();
  }
  // Params that are not an object, and a uri that is absent or not a string, end up here and match
  // no table entry, so read_resource answers them as an unknown resource.
  return "";
}

// Every read looks at the workspace file first, so a missing one is seeded even for an unknown URI.
// A read answers from the file as it stands: it never waits for another writer's lock.
const Workspace& workspace_for_read(McpServer& server) {
  server.store.lock_deadline = std::chrono::steady_clock::now();
  const Workspace& workspace = current_workspace(server);
  // The deadline has already passed, so it is cleared to keep it from applying to later store
  // calls.
  server.store.lock_deadline.reset();
  return workspace;
}

}  // namespace

std::optional<std::string_view> brain_resource_line(McpServer& server, const json::Value& id,
                                                    const json::Value& params) {
  const Resource& brain = kResources[3];
  if (uri_of(params) != brain.uri) return std::nullopt;
  const Workspace& workspace = workspace_for_read(server);
  // The keys in the order compact() sorts them: id, jsonrpc, result; mimeType, text, uri.
  json::RecordWriter& line = server.answer_line;
  line.restart();
  // The envelope is written by hand and stops inside an open string; write_brain_json fills that
  // string and the last raw piece closes it. The id goes through json::compact, so a string id
  // keeps its quotes, while the MIME type and URI are table literals with nothing to escape.
  line.raw("{\"id\":" + json::compact(id) + ",\"jsonrpc\":\"2.0\",\"result\":{\"contents\":[{\"mimeType\":\"" +
           std::string(brain.mime) + "\",\"text\":\"");
  line.set_compact(true);
  write_brain_json(line, workspace.notes);
  line.set_compact(false);
  line.raw("\",\"uri\":\"" + std::string(brain.uri) + "\"}]}}\n");
  server.last_graph.reset();  // the line holds no tool's graph now
  // The result is a view of the server's buffer, so it must be used before the next restart().
  return line.text();
}

json::Value read_resource(McpServer& server, const json::Value& id, const json::Value& params) {
  const std::string uri = uri_of(params);
  const Workspace& workspace = workspace_for_read(server);
  const Resource* found = nullptr;
  for (const auto& r : kResources) {
    if (r.uri == uri) found = &r;
  }
  // An unknown URI is the caller's error (-32602, invalid params) and is reported ahead of an
  // unreadable store (-32603, internal error).
  if (!found) return rpc_error(id, -32602, "unknown resource: " + uri);
  if (server.store.unreadable) return rpc_error(id, -32603, *server.store.unreadable);

  std::string text;
  if (uri == "orvelant://manifest") {
    text = build_workspace_manifest(server.catalogue, workspace);
  } else if (uri == "orvelant://presets") {
    text = build_preset_doctrine(server.catalogue, workspace.mutedPresets);
  } else if (uri == "orvelant://guide") {
    text = server.instructions;
  } else if (uri == "orvelant://brain") {
    text = brain_json_text(workspace.notes, /*compact=*/true);
  } else {
    // Contract, integrations and pipelines are handled here and need a second check, for the
    // control records. A new table entry without its own branch would land here as well.
    if (auto unreadable = control_unreadable(server)) return rpc_error(id, -32603, *unreadable);
    text = control_resource_text(server, uri);
  }
  return rpc_result(id, json::Value{{"contents", json::Value::array({json::Value{
                                                     {"uri", uri}, {"mimeType", found->mime}, {"text", std::move(text)}}})}});
}

}  // namespace orv
