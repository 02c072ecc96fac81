#include "mcp/server.hpp"

namespace orv {

struct McpServer {
  std::filesystem::path data_dir;
};

void McpServerDeleter::operator()(McpServer* server) const { delete server; }

McpServerPtr new_mcp_server(const std::filesystem::path& data_dir) {
  return McpServerPtr(new McpServer{data_dir});
}

Status serve_stdio(McpServer&) { return fail("the MCP server is not built yet"); }

}  // namespace orv
