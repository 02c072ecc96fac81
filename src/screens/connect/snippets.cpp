#include "screens/connect/snippets.hpp"

#include <vector>

#include "core/json_write.hpp"
#include "core/unicode.hpp"
#include "store/data_dir.hpp"

namespace orv::screens {

namespace {

constexpr std::size_t kShownChars = 44;

void append_hex_escape(std::string& out, unsigned char c, bool upper) {
  const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += "\\u00";
  out.push_back(hex[c >> 4]);
  out.push_back(hex[c & 15]);
}

// Inside double quotes a shell still expands $ and backquotes, treats \ as an escape, ends the
// word at " and, interactively, expands history on !.
bool needs_single_quotes(std::string_view path) {
  return path.find_first_of("\"$`\\!") != std::string_view::npos;
}

std::string single_quoted(std::string_view path) {
  std::string out = "'";
  for (char c : path) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// One word of the command line, for the shell it is pasted into.
std::string shell_word(std::string_view word, platform::CommandShell shell) {
  if (shell == platform::CommandShell::posix && needs_single_quotes(word)) return single_quoted(word);
  std::string out = "\"";
  out += word;
  // The program's own reading of its command line takes a backslash before the closing quote as
  // an escaped quote; two of them read as one.
  if (shell == platform::CommandShell::windows) {
    for (std::size_t i = word.size(); i > 0 && word[i - 1] == '\\'; --i) out.push_back('\\');
  }
  out.push_back('"');
  return out;
}

// A JSON string body. DEL is escaped as well, so no control character reaches the snippet raw.
std::string json_string_body(std::string_view s) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != '\x7f') continue;
    std::string quoted;
    json::append_quoted(quoted, s.substr(start, i - start));
    out.append(quoted, 1, quoted.size() - 2);
    if (i < s.size()) append_hex_escape(out, 0x7f, false);
    start = i + 1;
  }
  return out;
}

// A TOML basic string's body: the escapes JSON would use, in TOML's spelling.
std::string toml_string_body(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) append_hex_escape(out, c, true);
        else out.push_back(ch);
    }
  }
  return out;
}

}  // namespace

std::string executable_text(const std::optional<std::filesystem::path>& path) {
  if (!path || path->empty()) return std::string(kBareCommandName);
  // The name's bytes where names are bytes, its UTF-8 form where they are UTF-16; a UTF-16 name
  // with a lone surrogate has no UTF-8 form, and the bare command is shown instead.
  std::u8string name;
  try {
    name = path->u8string();
  } catch (const std::exception&) {
    return std::string(kBareCommandName);
  }
  const std::string_view bytes(reinterpret_cast<const char*>(name.data()), name.size());
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) unicode::append_utf8(out, unicode::next_code_point(bytes, i));
  return out;
}

std::string elide_executable_text(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    unicode::next_code_point(text, i);
  }
  if (starts.size() <= kShownChars) return std::string(text);
  return "…" + std::string(text.substr(starts[starts.size() - (kShownChars - 1)]));
}

SnippetContext window_snippet_context() { return SnippetContext{folder_environment(), platform::command_shell()}; }

std::string claude_code_command(std::string_view path, const SnippetContext& context) {
  // The options follow the server's name: the variables' option takes every word up to the "--".
  std::string out = "claude mcp add --transport stdio orvelant ";
  for (const platform::EnvSetting& e : context.env) out += "-e " + shell_word(e.name + "=" + e.value, context.shell) + " ";
  out += "-- " + shell_word(path, context.shell) + " --mcp";
  return out;
}

std::string mcp_servers_json(std::string_view path, const SnippetContext& context) {
  std::string out =
      "{\n"
      "  \"mcpServers\": {\n"
      "    \"orvelant\": {\n"
      "      \"command\": \"";
  out += json_string_body(path);
  out +=
      "\",\n"
      "      \"args\": [\"--mcp\"]";
  if (!context.env.empty()) {
    out += ",\n      \"env\": {";
    for (std::size_t i = 0; i < context.env.size(); ++i) {
      out += i > 0 ? ",\n" : "\n";
      out += "        \"" + json_string_body(context.env[i].name) + "\": \"" + json_string_body(context.env[i].value) + "\"";
    }
    out += "\n      }";
  }
  out +=
      "\n"
      "    }\n"
      "  }\n"
      "}";
  return out;
}

std::string codex_toml(std::string_view path, const SnippetContext& context) {
  std::string out = "[mcp_servers.orvelant]\ncommand = \"" + toml_string_body(path) + "\"\nargs = [\"--mcp\"]";
  if (context.env.empty()) return out;
  out += "\nenv = { ";
  for (std::size_t i = 0; i < context.env.size(); ++i) {
    if (i > 0) out += ", ";
    out += context.env[i].name + " = \"" + toml_string_body(context.env[i].value) + "\"";
  }
  out += " }";
  return out;
}

}  // namespace orv::screens
