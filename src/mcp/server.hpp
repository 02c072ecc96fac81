#pragma once
#include <filesystem>
#include <memory>

#include "core/result.hpp"

namespace orv {

struct McpServer;
struct McpServerDeleter {
  void operator()(McpServer* server) const;
};
using McpServerPtr = std::unique_ptr<McpServer, McpServerDeleter>;

McpServerPtr new_mcp_server(const std::filesystem::path& data_dir);
// Answers JSON-RPC lines from standard input until it ends; a failure of the standard streams
// is the error.
Status serve_stdio(McpServer& server);

}  // namespace orv
