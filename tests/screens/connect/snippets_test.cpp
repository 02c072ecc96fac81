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

// Runs the command through the shell and returns what it wrote to standard output, NUL bytes
// included. The exit status is dropped and a pipe that can't be opened gives an empty string, so
// callers judge a command by its output alone.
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

// Called without a context, the three formats carry no variables. The other tests compare against
// these forms, so the exact spaces and line breaks matter here.
TEST(Snippets, PlainPathGivesTheDocumentedLines) {
  const std::string path = "/usr/local/bin/orvelant-native";
  EXPECT_EQ(claude_code_command(path),
            "claude mcp add --transport stdio orvelant -- \"/usr/local/bin/orvelant-native\" --mcp");
  EXPECT_EQ(mcp_servers_json(path),
            "{\n  \"mcpServers\": {\n    \"orvelant\": {\n      \"command\": \"/usr/local/bin/orvelant-native\",\n"
            "      \"args\": [\"--mcp\"]\n    }\n  }\n}");
  // No newline follows the args line: with variables, codex_toml goes on from this text with a
  // newline and the env line.
  EXPECT_EQ(codex_toml(path), "[mcp_servers.orvelant]\ncommand = \"/usr/local/bin/orvelant-native\"\nargs = [\"--mcp\"]");
}

TEST(Snippets, WithoutAPathEverySnippetNamesTheBareCommand) {
  const std::string text = executable_text(std::nullopt);
  EXPECT_EQ(text, "orvelant-native");
  // An empty path counts as no path at all, so no snippet is made with an empty command.
  EXPECT_EQ(executable_text(std::filesystem::path()), "orvelant-native");
  EXPECT_EQ(claude_code_command(text), "claude mcp add --transport stdio orvelant -- \"orvelant-native\" --mcp");
  EXPECT_NE(mcp_servers_json(text).find("\"command\": \"orvelant-native\","), std::string::npos);
  EXPECT_NE(codex_toml(text).find("command = \"orvelant-native\"\n"), std::string::npos);
}

// Parses the whole snippet and compares the command with the path it was made from, so an escape
// that is missing, doubled or wrong shows as a different string or a parse error.
TEST(Snippets, JsonReadsBackToThePath) {
  for (const auto& path : kAwkwardPaths) {
    const std::string snippet = mcp_servers_json(path);
    // JSON allows a raw DEL inside a string, so the parser would take it without complaint. Only
    // this look at the text shows that it was escaped.
    EXPECT_EQ(snippet.find('\x7f'), std::string::npos) << "raw DEL in " << snippet;
    auto parsed = json::parse_value(snippet);
    ASSERT_TRUE(parsed.ok()) << parsed.error() << "\n" << snippet;
    EXPECT_EQ((*parsed)["mcpServers"]["orvelant"]["command"], path);
    EXPECT_EQ((*parsed)["mcpServers"]["orvelant"]["args"], json::Value::array({"--mcp"}));
  }
}

TEST(Snippets, TomlReadsBackToThePathThroughTomllib) {
  // The probe prints 1 only when python3 starts and finds tomllib, which older Python 3 releases
  // lack. In other cases the output is empty, the error text being thrown away, and the test is
  // skipped.
  if (run_capture("python3 -c 'import tomllib; print(1)' 2>/dev/null") != "1\n")
    GTEST_SKIP() << "python3 with tomllib is not installed";
  TempFolder folder;
  std::string files;
  // One file for each path, so that a snippet that does not parse spoils its own answer and leaves
  // the others readable.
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
  // A missing answer stops the test here, before the loop below indexes read_back by the paths'
  // positions.
  ASSERT_EQ(read_back.size(), kAwkwardPaths.size()) << out;
  for (std::size_t i = 0; i < kAwkwardPaths.size(); ++i)
    EXPECT_EQ(read_back[i], kAwkwardPaths[i]) << codex_toml(kAwkwardPaths[i]);
}

// Cuts the output at each NUL. Bytes after the last NUL are dropped, and two NULs in a row give an
// empty word: "a", NUL, NUL, "b", NUL reads as "a", "" and "b". An argument lost to an empty
// string therefore still shows in the comparison.
std::vector<std::string> nul_separated(const std::string& out) {
  std::vector<std::string> words;
  for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos; start = end + 1)
    words.push_back(out.substr(start, end - start));
  return words;
}

const SnippetContext kPosix{{}, platform::CommandShell::posix};

// The Claude Code line is pasted into a shell: run it with `claude` a program that prints its
// arguments, and the path and each variable must come back as one word each.
TEST(Snippets, ClaudeCodeLineKeepsEachWordWholeInAPosixShell) {
  // Dollar, double quote, backquote and backslash keep a meaning inside a POSIX shell's double
  // quotes, and a single quote ends a single-quoted word. The path with both "it's" and "$here"
  // can't be wrapped in either kind of quotes as it stands.
  const std::vector<std::string> paths = {
      "/opt/cost $HOME/orvelant-native", "/opt/say \"hi\"/orvelant-native", "/opt/`id`/orvelant-native",
      R"(C:\Tools\orvelant-native.exe)",  "/opt/bang!/orvelant-native",      "/opt/it's $here/orvelant-native",
      "/home/a user/Ünïcödé 漢字/orvelant-native"};
  TempFolder folder;
  // The shell's printf repeats its format for each argument, so this script prints every word it
  // was given with a NUL after it.
  folder.write("claude", "#!/bin/sh\nprintf '%s\\0' \"$@\"\n");
  // The shell runs a program found on PATH only if it is executable.
  std::filesystem::permissions(folder.path() / "claude", std::filesystem::perms::owner_all);
  for (const auto& path : paths) {
    SnippetContext context = kPosix;
    // The six characters from position 5 carry some of the path's awkward ones into the value:
    // "/opt/cost $HOME/orvelant-native" gives "cost $", and the backquoted path gives its whole
    // backquoted part.
    context.env = {{"ORVELANT_HOME", "/home/a user/data " + path.substr(5, 6)}, {"XDG_CONFIG_HOME", "/tmp/keys ü"}};
    for (const bool with_env : {false, true}) {
      const std::string line = claude_code_command(path, with_env ? context : kPosix);
      folder.write("line.txt", line);
      // The folder comes first on PATH, so claude is the script above. The line travels in a file
      // because the outer shell does not parse the result of a quoted command substitution again.
      // Only the inner sh reads its quotes, once, as it would a pasted line.
      const std::string out = run_capture("PATH=" + folder.path().string() + ":$PATH sh -c \"$(cat " +
                                          (folder.path() / "line.txt").string() + ")\"");
      std::vector<std::string> expected = {"mcp", "add", "--transport", "stdio", "orvelant"};
      if (with_env) {
        // Name and value come back as one word after -e, blanks included, and all variables stand
        // before the two dashes.
        for (const auto& e : context.env) expected.insert(expected.end(), {"-e", e.name + "=" + e.value});
      }
      expected.insert(expected.end(), {"--", path, "--mcp"});
      EXPECT_EQ(nul_separated(out), expected) << line;
    }
  }
}

// A single quote alone is harmless inside double quotes, so that path keeps them. The dollar in
// the second path forces single quotes, and the apostrophe then has to close the quotes, stand
// escaped and open them again.
TEST(Snippets, OnlyRiskyPathsLeaveTheDoubleQuotes) {
  EXPECT_EQ(claude_code_command("/opt/it's/x", kPosix), "claude mcp add --transport stdio orvelant -- \"/opt/it's/x\" --mcp");
  EXPECT_EQ(claude_code_command("/opt/$x/it's", kPosix),
            "claude mcp add --transport stdio orvelant -- '/opt/$x/it'\\''s' --mcp");
}

// Windows paths hold backslashes and the Windows shells keep single quotes: every word stays in
// double quotes, as it is, but for a final backslash, doubled so that it does not escape the quote.
TEST(Snippets, TheWindowsLineKeepsDoubleQuotes) {
  // In a raw string the backslash before the closing parenthesis is an ordinary character, so the
  // first value ends in one backslash and the second in none. Only the first may gain a second
  // one.
  const SnippetContext windows{{{"ORVELANT_HOME", R"(D:\Orvelant data\)"}, {"APPDATA", R"(C:\Users\Zoë\AppData\Roaming)"}},
                               platform::CommandShell::windows};
  EXPECT_EQ(claude_code_command(R"(C:\Program Files\Orvelant 漢字\orvelant-native.exe)", windows),
            R"(claude mcp add --transport stdio orvelant -e "ORVELANT_HOME=D:\Orvelant data\\" )"
            R"(-e "APPDATA=C:\Users\Zoë\AppData\Roaming" -- "C:\Program Files\Orvelant 漢字\orvelant-native.exe" --mcp)");
  // The single quote and the dollar, which together force single quotes for a POSIX shell, change
  // nothing here.
  EXPECT_EQ(claude_code_command(R"(C:\Tools\it's $x.exe)", SnippetContext{{}, platform::CommandShell::windows}),
            R"(claude mcp add --transport stdio orvelant -- "C:\Tools\it's $x.exe" --mcp)");
}

// The variables the window's folders came from travel in every format, and read back unchanged.
TEST(Snippets, EnvironmentReadsBackFromJsonAndToml) {
  // The values hold a quote, a backslash before x, two-byte letters and a tab. Left unescaped, the
  // backslash and x would be an invalid JSON escape.
  const SnippetContext context{{{"ORVELANT_HOME", "/home/a \"user\"/dätä\\x"}, {"XDG_CONFIG_HOME", "/tmp/tab\there"}},
                               platform::CommandShell::posix};
  const std::string path = R"(C:\Tools\orvelant-native.exe)";
  const std::string json_text = mcp_servers_json(path, context);
  auto parsed = json::parse_value(json_text);
  ASSERT_TRUE(parsed.ok()) << parsed.error() << "\n" << json_text;
  const json::Value& server = (*parsed)["mcpServers"]["orvelant"];
  EXPECT_EQ(server["command"], path);
  EXPECT_EQ(server["env"], (json::Value{{"ORVELANT_HOME", context.env[0].value}, {"XDG_CONFIG_HOME", context.env[1].value}}));
  // The lines before the variables are the ones without them.
  const std::string plain = mcp_servers_json(path);
  // rfind with position 0 finds a match only at the very start, so this is a prefix test. The
  // plain text is cut before the brace that closes the server, which leaves it ending in the args
  // line; a comma and the env object must follow.
  EXPECT_EQ(json_text.rfind(plain.substr(0, plain.find("\n    }")) + ",\n      \"env\": {\n", 0), 0u) << json_text;

  const std::string toml_text = codex_toml(path, context);
  EXPECT_EQ(toml_text.rfind(codex_toml(path) + "\nenv = { ", 0), 0u) << toml_text;
  // The JSON and the start of the TOML have been checked by now; only reading the TOML back needs
  // Python.
  if (run_capture("python3 -c 'import tomllib; print(1)' 2>/dev/null") != "1\n")
    GTEST_SKIP() << "python3 with tomllib is not installed";
  TempFolder folder;
  folder.write("c.toml", toml_text);
  // Names and values are printed in turn. A Python dict keeps the order of the file, so the
  // comparison covers the order of the variables too.
  const std::string out = run_capture(
      "python3 -c 'import sys, tomllib\n"
      "e = tomllib.load(open(sys.argv[1], \"rb\"))[\"mcp_servers\"][\"orvelant\"][\"env\"]\n"
      "sys.stdout.buffer.write(b\"\".join(k.encode() + b\"\\0\" + v.encode() + b\"\\0\" for k, v in e.items()))\n"
      "' " + (folder.path() / "c.toml").string());
  EXPECT_EQ(nul_separated(out), (std::vector<std::string>{"ORVELANT_HOME", context.env[0].value, "XDG_CONFIG_HOME",
                                                          context.env[1].value}));
}

// The rows are addressed by position, so their order is part of what is checked. Rows 1 and 2 must
// give the same text, and each format must pass the context on.
TEST(Snippets, ClientTableRowsInOrder) {
  ASSERT_EQ(kClientConfigs.size(), 4u);
  EXPECT_EQ(kClientConfigs[0].label, "Claude Code");
  EXPECT_EQ(kClientConfigs[3].label, "Codex");
  const std::string path = R"(C:\Tools\orvelant-native.exe)";
  const SnippetContext context{{{"ORVELANT_HOME", "/data"}}, platform::CommandShell::posix};
  EXPECT_EQ(kClientConfigs[1].format(path, context), kClientConfigs[2].format(path, context));  // Cursor, Claude Desktop
  EXPECT_EQ(kClientConfigs[3].format(path, context), codex_toml(path, context));
}

TEST(ExecutableText, InvalidBytesBecomeReplacementCharacters) {
  // The byte ff never occurs in UTF-8 and turns into EF BF BD, the encoding of U+FFFD. The
  // literals are split because the b would otherwise be read as another digit of the hex escape.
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
    // At 44 characters this text is 66 bytes long, so a limit counted in bytes would shorten it.
    for (std::size_t i = 0; i < c.length; ++i) text += (i % 2 ? "é" : "a");
    const std::string shown = elide_executable_text(text);
    if (!c.elided) {
      EXPECT_EQ(shown, text) << c.length;
      continue;
    }
    std::string tail;
    // The ellipsis takes one of the 44 places, leaving the last 43 characters. Of 45 characters,
    // the first two go and the tail starts at index 2.
    for (std::size_t i = c.length - 43; i < c.length; ++i) tail += (i % 2 ? "é" : "a");
    EXPECT_EQ(shown, "…" + tail) << c.length;
  }
}

}  // namespace
}  // namespace orv::screens
