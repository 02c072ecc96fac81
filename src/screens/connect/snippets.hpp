#pragma once
// The agent-client snippets that register this program's MCP mode, and the executable text they
// are made for. Each snippet is what the Connect screen shows and exactly what "Copy" copies.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/self_test.hpp"

namespace orv::screens {

// The path as UTF-8 text, each byte that is not part of valid UTF-8 replaced by U+FFFD; the
// bare command name when there is no path.
std::string executable_text(const std::optional<std::filesystem::path>& path);
// What the "executable" row shows: the whole text up to 44 characters, else "…" and its last 43.
std::string elide_executable_text(std::string_view text);

// `claude mcp add --transport stdio orvelant -- "{}" --mcp`. A path that a shell would expand or
// that would end the double quotes early is single-quoted instead.
std::string claude_code_command(std::string_view path);
// The mcpServers fragment for clients that read JSON; eight lines, no final line feed.
std::string mcp_servers_json(std::string_view path);
// The [mcp_servers.orvelant] fragment for clients that read TOML; three lines, no final line feed.
std::string codex_toml(std::string_view path);

// One row of the client table: who the snippet is for, where it goes, and how it is made.
struct ClientConfig {
  std::string_view label;
  std::string_view where;
  std::string (*format)(std::string_view path);
};

inline constexpr std::array<ClientConfig, 4> kClientConfigs = {{
    {"Claude Code", "claude mcp add --transport stdio orvelant --", claude_code_command},
    {"Cursor", "~/.cursor/mcp.json", mcp_servers_json},
    {"Claude Desktop", "claude_desktop_config.json", mcp_servers_json},
    {"Codex", "~/.codex/config.toml", codex_toml},
}};

}  // namespace orv::screens
