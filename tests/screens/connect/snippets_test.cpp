// The agent-client snippets must survive the trip through the parser the client uses, and the
// command line through a POSIX shell, for any path the executable may live under.
#include "screens/connect/snippets.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/temp_folder.hpp"
#include "core/json_cursor.hpp"

namespace orv::screens {
namespace {

using orv::testing::TempFolder;

// Paths a folder name can really produce, each with one character a format must escape.
const std::vector<std::string> kAwkwardPaths = {
    R"(C:\Tools\orvelant-native.exe)",
    "/opt/with \"quotes\"/orvelant-native",
    "/opt/tab\there/orvelant-native",
    "/opt/line\nfeed/orvelant-native",
    "/opt/del\x7f/orvelant-native",
    "/opt/Ünïcödé 漢字/orvelant-native",
    "/home/a user/my builds/orvelant-native",
    "/opt/bell\x07 and nul-free controls\x1f/orvelant-native",
};

std::string run_capture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

TEST(Snippets, PlainPathGivesTheDocumentedLines) {
  const std::string path = "/usr/local/bin/orvelant-native";
  EXPECT_EQ(claude_code_command(path),
            "claude mcp add --transport stdio orvelant -- \"/usr/local/bin/orvelant-native\" --mcp");
  EXPECT_EQ(mcp_servers_json(path),
            "{\n  \"mcpServers\": {\n    \"orvelant\": {\n      \"command\": \"/usr/local/bin/orvelant-native\",\n"
            "      \"args\": [\"--mcp\"]\n    }\n  }\n}");
  EXPECT_EQ(codex_toml(path), "[mcp_servers.orvelant]\ncommand = \"/usr/local/bin/orvelant-native\"\nargs = [\"--mcp\"]");
}

TEST(Snippets, WithoutAPathEverySnippetNamesTheBareCommand) {
  const std::string text = executable_text(std::nullopt);
  EXPECT_EQ(text, "orvelant-native");
  EXPECT_EQ(executable_text(std::filesystem::path()), "orvelant-native");
  EXPECT_EQ(claude_code_command(text), "claude mcp add --transport stdio orvelant -- \"orvelant-native\" --mcp");
  EXPECT_NE(mcp_servers_json(text).find("\"command\": \"orvelant-native\","), std::string::npos);
  EXPECT_NE(codex_toml(text).find("command = \"orvelant-native\"\n"), std::string::npos);
}

TEST(Snippets, JsonReadsBackToThePath) {
  for (const auto& path : kAwkwardPaths) {
    const std::string snippet = mcp_servers_json(path);
    EXPECT_EQ(snippet.find('\x7f'), std::string::npos) << "raw DEL in " << snippet;
    auto parsed = json::parse_value(snippet);
    ASSERT_TRUE(parsed.ok()) << parsed.error() << "\n" << snippet;
    EXPECT_EQ((*parsed)["mcpServers"]["orvelant"]["command"], path);
    EXPECT_EQ((*parsed)["mcpServers"]["orvelant"]["args"], json::Value::array({"--mcp"}));
  }
}

TEST(Snippets, TomlReadsBackToThePathThroughTomllib) {
  if (run_capture("python3 -c 'import tomllib; print(1)' 2>/dev/null") != "1\n")
    GTEST_SKIP() << "python3 with tomllib is not installed";
  TempFolder folder;
  std::string files;
  for (std::size_t i = 0; i < kAwkwardPaths.size(); ++i) {
    const std::string name = "snippet" + std::to_string(i) + ".toml";
    folder.write(name, codex_toml(kAwkwardPaths[i]));
    files += ' ';
    files += (folder.path() / name).string();
  }
  // Each file's command, NUL-terminated; a file that does not parse prints "!error".
  const std::string out = run_capture(
      "python3 -c 'import sys, tomllib\n"
      "for f in sys.argv[1:]:\n"
      "  try:\n"
      "    d = tomllib.load(open(f, \"rb\")); s = d[\"mcp_servers\"][\"orvelant\"]\n"
      "    assert s[\"args\"] == [\"--mcp\"] and len(d) == 1 and len(s) == 2\n"
      "    sys.stdout.buffer.write(s[\"command\"].encode() + b\"\\0\")\n"
      "  except Exception as e:\n"
      "    sys.stdout.buffer.write(b\"!error \" + repr(e).encode() + b\"\\0\")\n"
      "'" + files);
  std::vector<std::string> read_back;
  for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos; start = end + 1)
    read_back.push_back(out.substr(start, end - start));
  ASSERT_EQ(read_back.size(), kAwkwardPaths.size()) << out;
  for (std::size_t i = 0; i < kAwkwardPaths.size(); ++i)
    EXPECT_EQ(read_back[i], kAwkwardPaths[i]) << codex_toml(kAwkwardPaths[i]);
}

// The Claude Code line is pasted into a shell: run it with `claude` defined to print its
// arguments, and the path must come back as the one word after "--".
TEST(Snippets, ClaudeCodeLineKeepsThePathOneShellWord) {
  const std::vector<std::string> paths = {
      "/opt/cost $HOME/orvelant-native", "/opt/say \"hi\"/orvelant-native", "/opt/`id`/orvelant-native",
      R"(C:\Tools\orvelant-native.exe)",  "/opt/bang!/orvelant-native",      "/opt/it's $here/orvelant-native",
      "/home/a user/orvelant-native"};
  TempFolder folder;
  for (const auto& path : paths) {
    folder.write("line.sh", "claude() { printf '%s\\0' \"$@\"; }\n" + claude_code_command(path) + "\n");
    const std::string out = run_capture("sh " + (folder.path() / "line.sh").string());
    std::vector<std::string> words;
    for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos; start = end + 1)
      words.push_back(out.substr(start, end - start));
    const std::vector<std::string> expected = {"mcp", "add", "--transport", "stdio", "orvelant", "--", path, "--mcp"};
    EXPECT_EQ(words, expected) << claude_code_command(path);
  }
}

TEST(Snippets, OnlyRiskyPathsLeaveTheDoubleQuotes) {
  EXPECT_EQ(claude_code_command("/opt/it's/x"), "claude mcp add --transport stdio orvelant -- \"/opt/it's/x\" --mcp");
  EXPECT_EQ(claude_code_command("/opt/$x/it's"),
            "claude mcp add --transport stdio orvelant -- '/opt/$x/it'\\''s' --mcp");
}

TEST(Snippets, ClientTableRowsInOrder) {
  ASSERT_EQ(kClientConfigs.size(), 4u);
  EXPECT_EQ(kClientConfigs[0].label, "Claude Code");
  EXPECT_EQ(kClientConfigs[3].label, "Codex");
  const std::string path = R"(C:\Tools\orvelant-native.exe)";
  EXPECT_EQ(kClientConfigs[1].format(path), kClientConfigs[2].format(path));  // Cursor, Claude Desktop
  EXPECT_EQ(kClientConfigs[3].format(path), codex_toml(path));
}

TEST(ExecutableText, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(executable_text(std::filesystem::path("/opt/a\xff" "b/orvelant-native")),
            "/opt/a\xEF\xBF\xBD" "b/orvelant-native");
  EXPECT_EQ(executable_text(std::filesystem::path("/opt/ü/x")), "/opt/ü/x");
}

TEST(ExecutableText, ElidesBeyondFortyFourCharacters) {
  struct Case {
    std::size_t length;
    bool elided;
  };
  for (const Case c : {Case{60, true}, Case{45, true}, Case{44, false}, Case{10, false}}) {
    // Two-byte characters, so counting bytes instead of characters shows.
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text += (i % 2 ? "é" : "a");
    const std::string shown = elide_executable_text(text);
    if (!c.elided) {
      EXPECT_EQ(shown, text) << c.length;
      continue;
    }
    std::string tail;
    for (std::size_t i = c.length - 43; i < c.length; ++i) tail += (i % 2 ? "é" : "a");
    EXPECT_EQ(shown, "…" + tail) << c.length;
  }
}

}  // namespace
}  // namespace orv::screens
