// The Claude Code line as the user pastes it into this system's shell: a POSIX shell here
// (`sh -c`), the Windows command processor there (`cmd /c`), with `claude` a stand-in that writes
// down the arguments it got. The path and every variable must arrive whole, spaces and
// non-ASCII letters included.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/temp_folder.hpp"
#include "platform/child_process.hpp"
#include "platform/env.hpp"
#include "platform/files.hpp"
#include "screens/connect/snippets.hpp"

namespace orv::screens {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

TEST(ClaudeLine, ArrivesWordForWordThroughThisSystemsShell) {
  testing::TempFolder folder;
  using platform::utf8_path;
  const fs::path bin = folder.path() / utf8_path("tools ü");
  fs::create_directories(bin);
  SnippetContext context = window_snippet_context();
  const std::string exe = text_of(folder.path() / "Program Files" / utf8_path("Orvelant 漢字 é") / "orvelant-native.exe");
  context.env = {{"ORVELANT_HOME", text_of(folder.path() / utf8_path("my data ü"))}};
  const std::string line = claude_code_command(exe, context);
  const fs::path args = folder.path() / "args.bin";

  std::vector<std::string> argv;
  const fs::path line_file = folder.path() / "line.txt";
  folder.write("line.txt", line);
  if (context.shell == platform::CommandShell::posix) {
    std::ofstream(bin / "claude", std::ios::binary) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$CLAUDE_ARGS_FILE\"\n";
    fs::permissions(bin / "claude", fs::perms::owner_all);
    argv = {"/bin/sh", "-c", line};
  } else {
    fs::copy_file(ORV_CLAUDE_STANDIN, bin / "claude.exe");
    argv = {ORV_LINE_RUNNER, text_of(line_file)};
  }
  const auto old_path = platform::get_env("PATH");
  platform::set_env("PATH", text_of(bin) + platform::path_list_separator() + old_path.value_or(""));
  platform::set_env("CLAUDE_ARGS_FILE", text_of(args));
  platform::ChildOptions options;
  options.argv = argv;
  auto child = platform::ChildProcess::start(options);
  platform::set_env("PATH", old_path);
  platform::set_env("CLAUDE_ARGS_FILE", std::nullopt);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(child->wait(), platform::ExitStatus{}) << line;

  const std::string out = folder.read("args.bin");
  std::vector<std::string> words;
  for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos; start = end + 1)
    words.push_back(out.substr(start, end - start));
  const std::vector<std::string> expected = {"mcp", "add", "--transport", "stdio", "orvelant", "-e",
                                             "ORVELANT_HOME=" + context.env[0].value, "--", exe, "--mcp"};
  EXPECT_EQ(words, expected) << line;
}

}  // namespace
}  // namespace orv::screens
