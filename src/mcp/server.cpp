/*
 * Serves MCP as JSON-RPC, one message per line, over a pair of file descriptors. A server is first
 * made with its catalogue, sidecar settings and instructions; the serving loop then cuts the input
 * into lines, parses each and writes the answer before taking the next. Tool calls and brain
 * reads, whose answers can be large, are written from a line kept in the server, and other
 * messages go through handle_message. The workspace is held in the server and reloaded when its
 * file has changed.
 */
#include "mcp/server.hpp"


#include <cerrno>

#include "core/text.hpp"
#include "core/json_cursor.hpp"
#include "core/unicode.hpp"
#include "mcp/instructions.hpp"
#include "mcp/resources.hpp"
#include "mcp/tool_frame.hpp"
#include "platform/files.hpp"
#include "store/load.hpp"

namespace orv {

// A const at namespace scope is private to its source file by default; `extern` makes this name
// refer to the definition held elsewhere.
extern const std::string_view kToolDefinitions;

std::string_view tool_definitions_text() { return kToolDefinitions; }

void McpServerDeleter::operator()(McpServer* server) const { delete server; }

McpServerPtr new_mcp_server(const std::filesystem::path& data_dir) {
  auto server = McpServerPtr(new McpServer{});
  server->store = WorkspaceStore{data_dir, {}};
  // A workspace that is there waits for the first call that needs it, so that the answer to
  // `initialize` does not wait for a large brain to be read. A missing one is seeded now.
  if (platform::file_absent(server->store.workspace_path())) server->workspace = load_workspace(server->store);
  server->catalogue = build_catalogue();
  server->sidecar = read_ovix_settings();
  // Takes the finished catalogue, so it must come after build_catalogue.
  server->instructions = server_instructions(server->catalogue);
  return server;
}

// Loads on first use and again whenever the file no longer matches the revision held, so a change
// made by another process is picked up. A reload assigns over the same member, so do not count on
// a reference kept from an earlier call still showing the same contents.
const Workspace& current_workspace(McpServer& server) {
  if (!server.workspace || !server.store.file_unchanged(server.workspace->revision)) {
    server.workspace = load_workspace(server.store);
  }
  return *server.workspace;
}

json::Value rpc_result(const json::Value& id, json::Value result) {
  return json::Value{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json::Value rpc_error(const json::Value& id, int code, std::string message) {
  return json::Value{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", std::move(message)}}}};
}

namespace {

// The self-test looks up serverInfo.version and protocolVersion by these names; renamed here, they
// would show as "?" there.
json::Value initialize_result(const McpServer& server) {
  return json::Value{
      {"protocolVersion", "2024-11-05"},
      {"capabilities",
       {{"tools", {{"listChanged", false}}}, {"resources", {{"listChanged", false}, {"subscribe", false}}}}},
      {"serverInfo", {{"name", "orvelant"}, {"version", "0.1.0"}}},
      {"instructions", server.instructions},
  };
}

json::Value tool_list() {
  // The definitions are compiled in and never change: read them once, on the first request.
  static const json::Value list = [] {
    auto tools = json::parse_value(tool_definitions_text());
    // Definitions that do not parse to an array give an empty tool list, so the client still gets
    // a well-formed answer.
    if (!tools || !tools->is_array()) return json::Value{{"tools", json::Value::array()}};
    return json::Value{{"tools", std::move(*tools)}};
  }();
  return list;
}

}  // namespace

namespace {

// A missing or non-string method becomes "", which matches no known method and ends in the -32601
// answer if the message has an id.
std::string method_of(const json::Value& message) {
  auto m = message.find("method");
  return m != message.end() && m->is_string() ? m->get<std::string>() : "";
}

// The tool's name and arguments of a tools/call's params.
std::pair<std::string, json::Value> tool_call_of(const json::Value& params) {
  std::string name;
  json::Value arguments = json::Value::object();
  if (params.is_object()) {
    auto n = params.find("name");
    if (n != params.end() && n->is_string()) name = n->get<std::string>();
    auto a = params.find("arguments");
    if (a != params.end()) arguments = *a;
  }
  return {std::move(name), std::move(arguments)};
}

// Returns a reference into the message, which must outlive it; the static null serves messages
// without params, where a local would dangle.
const json::Value& params_of(const json::Value& message) {
  static const json::Value none(nullptr);
  auto p = message.find("params");
  return p != message.end() ? *p : none;
}

}  // namespace

// Gives nothing when no answer is due: for a value that is not an object, a notification, or a
// message without an id. An id that is present but null still gets an answer.
std::optional<json::Value> handle_message(McpServer& server, const json::Value& message) {
  if (!message.is_object()) return std::nullopt;
  const std::string method = method_of(message);
  // Tested before the id, so a notification that carries one stays unanswered too.
  if (method.rfind("notifications/", 0) == 0) return std::nullopt;
  auto id_it = message.find("id");
  if (id_it == message.end()) return std::nullopt;
  const json::Value& id = *id_it;
  const json::Value& params = params_of(message);

  if (method == "initialize") return rpc_result(id, initialize_result(server));
  if (method == "ping") return rpc_result(id, json::Value::object());
  if (method == "tools/list") return rpc_result(id, tool_list());
  if (method == "tools/call") {
    const auto [name, arguments] = tool_call_of(params);
    return call_tool(server, id, name, arguments);
  }
  if (method == "prompts/list") return rpc_result(id, json::Value{{"prompts", json::Value::array()}});
  if (method == "resources/list") return rpc_result(id, resource_list());
  if (method == "resources/templates/list") {
    return rpc_result(id, json::Value{{"resourceTemplates", json::Value::array()}});
  }
  if (method == "resources/read") return read_resource(server, id, params);
  return rpc_error(id, -32601, "method not found: " + method);
}

// `start` marks the first byte of the buffer not yet consumed. Lines already read are served
// without touching the input, and bytes are moved only when more must be read. A failed read ends
// the loop with its error.
Status serve_fds(McpServer& server, int in_fd, int out_fd) {
  std::string buffer;
  std::size_t start = 0;
  bool eof = false;
  char chunk[65536];
  while (true) {
    // Take the next line: up to and including a line feed, or the rest at the end of input.
    std::size_t nl = buffer.find('\n', start);
    while (nl == std::string::npos && !eof) {
      if (start > 0) {
        buffer.erase(0, start);
        start = 0;
      }
      auto got = platform::read_bytes(in_fd, chunk, sizeof chunk);
      if (!got) return std::move(got).take_error();
      const std::size_t n = *got;
      if (n == 0) {
        eof = true;
      } else {
        // Only the new bytes are searched, as the earlier ones held no line feed; a long line
        // arriving in many chunks is not scanned again from its beginning.
        const std::size_t searched = buffer.size();
        buffer.append(chunk, static_cast<std::size_t>(n));
        nl = buffer.find('\n', searched);
      }
    }
    // Reached with nothing left only at the end of input, which is the normal way to stop.
    if (start >= buffer.size()) return {};
    // With "{}\n[]" as the whole input, the first line ends at 3 and the second, without a line
    // feed, at 5.
    const std::size_t end = nl == std::string::npos ? buffer.size() : nl + 1;
    std::string_view line(buffer.data() + start, end - start);
    start = end;
    // Ends the serving with an error, unlike a line that is valid text but bad JSON, which gets an
    // answer and lets the loop go on.
    if (!unicode::is_valid_utf8(line)) return fail("stream did not contain valid UTF-8");
    // The line feed must go first, or the carriage return of a "\r\n" ending would not be last and
    // would stay.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (is_blank(line)) continue;

    std::optional<json::Value> response;
    // The whole line is one value, with the depth limit of stored files.
    auto parsed = json::parse_value(line);
    // Without an id the call falls through to handle_message, which returns nothing, so the tool
    // is not run.
    if (parsed && parsed->is_object() && parsed->contains("id") && method_of(*parsed) == "tools/call") {
      // A tool's answer, tens of MB for a large brain, is written straight into its line, in the
      // memory of the last one.
      const auto [name, arguments] = tool_call_of(params_of(*parsed));
      ToolOutcome outcome = run_tool_call(server, name, arguments);
      ORV_TRY(platform::write_all(out_fd, write_tool_result_line(server.answer_line, parsed->at("id"), outcome, &server.last_graph)));
      continue;
    }
    if (parsed && parsed->is_object() && parsed->contains("id") && method_of(*parsed) == "resources/read") {
      // A read of another resource gives nothing here and goes on to handle_message.
      if (auto line = brain_resource_line(server, parsed->at("id"), params_of(*parsed))) {
        ORV_TRY(platform::write_all(out_fd, *line));
        continue;
      }
    }
    if (parsed) {
      response = handle_message(server, *parsed);
    } else {
      // The id is null because none could be read from a line that did not parse.
      response = rpc_error(nullptr, -32700, "parse error: " + parsed.error());
    }
    if (!response) continue;
    std::string out = json::compact(*response);
    // Frees the value tree before the write, so only its text is held while a slow reader drains
    // the output.
    response.reset();
    out.push_back('\n');
    ORV_TRY(platform::write_all(out_fd, out));
  }
}

// Descriptors 0 and 1 are standard input and output. Anything else printed to standard output
// would land among the answer lines.
Status serve_stdio(McpServer& server) { return serve_fds(server, 0, 1); }

}  // namespace orv
