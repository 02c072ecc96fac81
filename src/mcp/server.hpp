#pragma once
// The MCP server: JSON-RPC 2.0 messages, one per line, on standard input and output.
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "catalog/catalogue.hpp"
#include "control/control_file.hpp"
#include "core/json_write.hpp"
#include "core/result.hpp"
#include "mcp/tool_frame.hpp"
#include "sidecar/settings.hpp"
#include "store/data_dir.hpp"
#include "store/records.hpp"

namespace orv {

struct McpServer {
  OvixSettings sidecar;
  CellCatalogue catalogue;
  WorkspaceStore store;
  // The server instructions, composed once from the catalogue's presets.
  std::string instructions;
  // What workspace.json held when this server last read or wrote it (the store's known file),
  // and the same for control.json: each is read again only when its file changed.
  std::optional<Workspace> workspace;
  std::optional<LoadedControl> control;
  // The copy a call works on. Kept between calls, so that copying the workspace into it reuses
  // the room of the last copy instead of allocating a large brain anew.
  Workspace scratch;
  // Writes each tool answer's line, in the memory of the last one.
  json::RecordWriter answer_line{std::string(), 0, json::RecordWriter::InsideString{}};
  std::optional<LastGraph> last_graph;
};

// The workspace as workspace.json holds it now, read only when the file is not the one the
// server last read or wrote.
const Workspace& current_workspace(McpServer& server);

struct McpServerDeleter {
  void operator()(McpServer* server) const;
};
using McpServerPtr = std::unique_ptr<McpServer, McpServerDeleter>;

// Makes sure the data folder and workspace.json exist, builds the catalogue, reads the sidecar
// settings.
McpServerPtr new_mcp_server(const std::filesystem::path& data_dir);
// Answers JSON-RPC lines from standard input until it ends; a failure of the standard streams
// (or input that is not UTF-8) is the error.
Status serve_stdio(McpServer& server);
// The same loop over any pair of file descriptors.
Status serve_fds(McpServer& server, int in_fd, int out_fd);

// The answer to one parsed message, or none (notifications, batches, messages without an id).
std::optional<json::Value> handle_message(McpServer& server, const json::Value& message);

json::Value rpc_result(const json::Value& id, json::Value result);
json::Value rpc_error(const json::Value& id, int code, std::string message);

// The 29 tool definitions, as compiled into the program.
std::string_view tool_definitions_text();

}  // namespace orv
