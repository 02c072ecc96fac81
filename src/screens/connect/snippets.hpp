#pragma once
// The agent-client snippets that register this program's MCP mode, and the executable text they
// are made for. Each snippet is what the Connect screen shows and exactly what "Copy" copies.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/self_test.hpp"
#include "platform/env.hpp"
#include "platform/process.hpp"

namespace orv::screens {

// What the snippets are made for besides the executable: the variables the agent's server must be
// started with to open the window's data folder and token key, and the shell that the command
// line is pasted into.
struct SnippetContext {
  std::vector<platform::EnvSetting> env;
  platform::CommandShell shell = platform::command_shell();
};
// This window's: the folder variables of its environment and its system's shell.
SnippetContext window_snippet_context();

// The path as UTF-8 text, each byte that is not part of valid UTF-8 replaced by U+FFFD; the
// bare command name when there is no path.
std::string executable_text(const std::optional<std::filesystem::path>& path);
// What the "executable" row shows: the whole text up to 44 characters, else "…" and its last 43.
std::string elide_executable_text(std::string_view text);

// `claude mcp add --transport stdio orvelant -- "{}" --mcp`, with `-e "NAME=value"` before the
// "--" for each variable. For a POSIX shell a word that it would expand or that would end the
// double quotes early is single-quoted instead; for the Windows shells every word stays between
// double quotes as it is (a Windows path cannot hold one).
std::string claude_code_command(std::string_view path, const SnippetContext& context = {});
// The mcpServers fragment for clients that read JSON: eight lines, no final line feed, and an
// "env" object after "args" when there are variables.
std::string mcp_servers_json(std::string_view path, const SnippetContext& context = {});
// The [mcp_servers.orvelant] fragment for clients that read TOML: three lines, no final line
// feed, and an `env` inline table as a fourth when there are variables.
std::string codex_toml(std::string_view path, const SnippetContext& context = {});

// One row of the client table: who the snippet is for, where it goes, and how it is made.
struct ClientConfig {
  std::string_view label;
  std::string_view where;
  std::string (*format)(std::string_view path, const SnippetContext& context);
};

inline constexpr std::array<ClientConfig, 4> kClientConfigs = {{
    {"Claude Code", "claude mcp add --transport stdio orvelant --", claude_code_command},
    {"Cursor", "~/.cursor/mcp.json", mcp_servers_json},
    {"Claude Desktop", "claude_desktop_config.json", mcp_servers_json},
    {"Codex", "~/.codex/config.toml", codex_toml},
}};

}  // namespace orv::screens
