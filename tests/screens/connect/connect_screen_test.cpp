// The Connect screen through the headless driver: what a user sees, copies and tests.
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "../../support/temp_folder.hpp"
#include "control/link.hpp"
#include "core/json_cursor.hpp"
#include "mcp/self_test.hpp"
#include "platform/env.hpp"
#include "platform/process.hpp"
#include "screens/connect/snippets.hpp"
#include "screens/connect/tool_entries.hpp"
#include "shell/frame.hpp"
#include "shell/widgets.hpp"
#include "standin/seeded_workspace.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using namespace std::chrono_literals;
using testing::DriverOptions;
using testing::UiDriver;

// The MCP self-test's broken servers: one program, one mode each.
std::vector<std::string> fake(const std::string& mode) { return {ORV_FAKE_MCP_SERVER, mode}; }

// Tall enough that every card of the screen lies in view.
DriverOptions tall() {
  DriverOptions o;
  o.size = {1440, 3200};
  return o;
}

void open_connect(UiDriver& d) {
  d.start();
  navigate(d.state(), Screen::Connect);
  d.pass();
}

// The screen's own texts: the window's chrome (the command bar names the screen too) is left out.
std::vector<const Shape*> texts(const UiDriver& d, std::string_view text) {
  const Rect central = central_rect(window_card(Rect{0, 0, d.host().size.x, d.host().size.y}));
  std::vector<const Shape*> out;
  for (const Shape& s : d.shapes()) {
    const bool on_screen = s.clip.x0 >= central.x0 && s.clip.y0 >= central.y0 && s.clip.x1 <= central.x1 &&
                           s.clip.y1 <= central.y1;
    if (on_screen && s.kind == ShapeKind::Text && s.text == text) out.push_back(&s);
  }
  return out;
}

// Polls passes (with real time passing, as the child runs on it) until the test has ended.
void pass_until_tested(UiDriver& d, int max_passes = 6000) {
  for (int i = 0; i < max_passes && d.state().connect.self_test.running(); ++i) {
    d.pass();
    std::this_thread::sleep_for(5ms);
  }
  d.pass();
}

bool reaped(int pid) {
  errno = 0;
  return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(ConnectScreen, ShowsOneHeaderTheServerFactsAndEveryTool) {
  UiDriver d(tall());
  open_connect(d);
  EXPECT_EQ(texts(d, "Connect").size(), 1u);
  EXPECT_NE(d.find_text("stdio · JSON-RPC 2.0"), nullptr);
  EXPECT_NE(d.find_text("21505 cells"), nullptr);
  // The card counts and shows what the server serves, as the self-test reports it.
  EXPECT_NE(d.find_text("7"), nullptr);
  EXPECT_EQ(d.find_text("4"), nullptr);
  for (const char* uri : {"orvelant://manifest", "orvelant://presets", "orvelant://guide", "orvelant://brain",
                          "orvelant://contract", "orvelant://integrations", "orvelant://pipelines"}) {
    EXPECT_NE(d.find_text(uri), nullptr) << uri;
  }
  EXPECT_NE(d.find_text(letter_spaced("what an agent gets")), nullptr);

  const Rgba accent = d.state().theme_state.palette.accent();
  const auto& tools = screens::embedded_tool_entries();
  ASSERT_EQ(tools.size(), 29u);
  std::size_t rows = 0;
  for (const auto& tool : tools) {
    for (const Shape* s : texts(d, tool.name)) rows += s->color == accent;  // the chips are dim
    EXPECT_NE(d.find_text(tool.description), nullptr) << tool.name;
  }
  EXPECT_EQ(rows, 29u);
  // Nothing has been tested yet: no result line.
  EXPECT_TRUE(d.texts_containing("handshake").empty());
  EXPECT_TRUE(d.font_misses().empty());
}

TEST(ConnectScreen, SnippetsAreMadeForThisExecutableAndCopiedAsShown) {
  UiDriver d(tall());
  open_connect(d);
  const std::string exe = screens::executable_text(platform::executable_path());
  EXPECT_NE(d.find_text(screens::elide_executable_text(exe)), nullptr);

  const auto copies = texts(d, "Copy");
  ASSERT_EQ(copies.size(), 4u);
  const screens::SnippetContext context = screens::window_snippet_context();
  const std::string shown_toml = screens::codex_toml(exe, context);
  EXPECT_NE(d.find_text(shown_toml), nullptr);
  EXPECT_EQ(texts(d, screens::mcp_servers_json(exe, context)).size(), 2u);  // Cursor and Claude Desktop

  d.click(copies[3]->rect.center());
  EXPECT_EQ(d.host().clipboard, shown_toml);
  d.click(copies[1]->rect.center());
  EXPECT_EQ(d.host().clipboard, screens::mcp_servers_json(exe, context));
  d.click(copies[0]->rect.center());
  EXPECT_EQ(d.host().clipboard, screens::claude_code_command(exe, context));
}

// A variable of the test's environment, put back as it was when the scope ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name), old_(platform::get_env(name)) {
    platform::set_env(name, value);
  }
  ~ScopedEnv() { platform::set_env(name_, old_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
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

// A client that starts the server with a fixed environment (the SDK client given no environment
// of its own) still opens the window's data folder and unseals the window's token: the snippet
// carries the variables that chose them.
TEST(ConnectScreen, TheSnippetsServerOpensTheWindowsFolderAndKey) {
  if (run_capture("command -v node >/dev/null && echo yes") != "yes\n") GTEST_SKIP() << "node is not installed";
  orv::testing::TempFolder scratch;
  const auto keys = scratch.path() / "config ü";
  const auto agent_home = scratch.path() / "agent home";  // the HOME the client passes
  std::filesystem::create_directories(agent_home);
  standin::SeededWorkspace hosted;
  UiDriver d(tall());
  ScopedEnv home("ORVELANT_HOME", d.folder().string());
  ScopedEnv config("XDG_CONFIG_HOME", keys.string());
  open_connect(d);
  ASSERT_TRUE(link_and_sync(d.state(), hosted.token(), hosted.base_url())) << *d.state().link_error;
  ASSERT_TRUE(std::filesystem::exists(keys / "orvelant"));
  d.pass();

  d.click(texts(d, "Copy")[1]->rect.center());  // Cursor's JSON
  const screens::SnippetContext context = screens::window_snippet_context();
  EXPECT_EQ(context.env, (std::vector<platform::EnvSetting>{{"ORVELANT_HOME", d.folder().string()},
                                                            {"XDG_CONFIG_HOME", keys.string()}}));
  ASSERT_EQ(d.host().clipboard,
            screens::mcp_servers_json(screens::executable_text(platform::executable_path()), context));
  // This executable is the test; the snippet registers the program itself.
  scratch.write("snippet.json", screens::mcp_servers_json(ORV_NATIVE_BINARY, context));
  const std::string out = run_capture("cd " ORV_INTEROP_DIR " && env -i PATH=\"$PATH\" HOME='" + agent_home.string() +
                                      "' node snippet_agent.mjs '" + (scratch.path() / "snippet.json").string() + "'");
  auto answers = json::parse_value(out);
  ASSERT_TRUE(answers.ok()) << out;
  EXPECT_FALSE((*answers)["note"]["isError"].get<bool>()) << out;
  EXPECT_FALSE((*answers)["contract"]["isError"].get<bool>()) << out;

  // The note is in the window's folder, and the window takes it in; nothing went to the
  // fixed environment's default folder.
  EXPECT_NE(d.read_file("workspace.json").find("Note from the agent"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(agent_home / ".local"));
  // The change reached the hosted workspace with the window's token.
  bool pushed = false;
  for (const auto& r : hosted.log()) pushed = pushed || (r.method == "PUT" && r.target == "/api/projects/p1/contract");
  EXPECT_TRUE(pushed) << out;
}

TEST(ConnectScreen, CompactCardsKeepTheirContentFortyFourBelowTheTop) {
  for (const bool compact : {false, true}) {
    UiDriver d(tall());
    d.start();
    d.state().theme_state.compact = compact;
    navigate(d.state(), Screen::Connect);
    d.pass();
    const Shape* title = d.find_text(letter_spaced("client configurations"));
    const Shape* label = d.find_text("Claude Code");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(label, nullptr);
    // The card's outline is the widest rectangle whose top lies just above the title band.
    const Shape* frame = nullptr;
    for (const Shape& s : d.shapes()) {
      if (s.kind != ShapeKind::Rect || s.rect.y0 > title->rect.y0 || s.rect.y0 < title->rect.y0 - 34) continue;
      if (s.rect.x0 <= label->rect.x0 && (!frame || s.rect.x1 - s.rect.x0 > frame->rect.x1 - frame->rect.x0))
        frame = &s;
    }
    ASSERT_NE(frame, nullptr);
    const float margin = compact ? 11.0f : 16.0f;
    EXPECT_NEAR(label->rect.x0 - frame->rect.x0, margin, 0.5f) << compact;
    EXPECT_GE(label->rect.y0 - frame->rect.y0, 44.0f - 0.5f) << compact;
    EXPECT_LE(label->rect.y0 - frame->rect.y0, 44.0f + kInteractionHeight) << compact;
  }
}

TEST(ConnectScreen, TestConnectionAgainstThisProgramShowsTheHandshake) {
  orv::testing::TempFolder home;
  ::setenv("ORVELANT_HOME", home.path().c_str(), 1);
  UiDriver d(tall());
  open_connect(d);
  d.state().connect.self_test = SelfTest(120s);
  d.state().connect.self_test_argv = {ORV_NATIVE_BINARY, "--mcp"};
  d.click_text("Test connection");
  pass_until_tested(d);
  ::unsetenv("ORVELANT_HOME");
  const std::string expected = "handshake ok · 0.1.0 · protocol 2024-11-05 · 29 tools · 7 resources";
  EXPECT_EQ(d.state().connect.last_test_result, expected);
  EXPECT_NE(d.find_text(expected), nullptr);
}

TEST(ConnectScreen, ASilentChildTimesOutWhilePassesGoOnAndTheNextTestReplacesIt) {
  UiDriver d(tall());
  open_connect(d);
  d.state().connect.self_test = SelfTest(1500ms, 100ms);
  d.state().connect.self_test_argv = fake("sleeper");
  d.click_text("Test connection");
  ASSERT_TRUE(d.state().connect.self_test.running());
  const int pid = *d.state().connect.self_test.child_pid();
  const auto passes_before = d.shell().passes();
  // Passes are asked for sooner while the test waits for its child.
  d.host().commands.clear();
  d.pass();
  ASSERT_FALSE(d.host().commands.empty());
  EXPECT_EQ(d.host().commands.back().kind, HostCommand::Kind::RepaintAfter);
  EXPECT_LT(d.host().commands.back().ms, 120);
  // The test goes on while another screen is shown.
  navigate(d.state(), Screen::Runs);
  // A second click while the test runs starts nothing new.
  d.click_text("Test connection");
  EXPECT_EQ(d.state().connect.self_test.child_pid(), pid);
  pass_until_tested(d);
  EXPECT_GT(d.shell().passes() - passes_before, 3u);
  EXPECT_EQ(d.state().connect.last_test_result, "no answer to initialize");
  EXPECT_TRUE(reaped(pid));
  EXPECT_EQ(d.host().commands.back().ms, 120);

  navigate(d.state(), Screen::Connect);
  d.pass();
  EXPECT_NE(d.find_text("no answer to initialize"), nullptr);
  d.state().connect.self_test_argv = fake("error_object");
  d.click_text("Test connection");
  pass_until_tested(d);
  EXPECT_EQ(d.state().connect.last_test_result, "handshake ok · ? · protocol ? · 29 tools · 7 resources");
  EXPECT_EQ(d.find_text("no answer to initialize"), nullptr);

  d.state().connect.self_test_argv = {"/nonexistent/orvelant-native", "--mcp"};
  d.click_text("Test connection");
  EXPECT_EQ(d.state().connect.last_test_result, "could not launch the executable");
}

TEST(ConnectScreen, ClosingTheWindowEndsARunningTest) {
  int pid = 0;
  {
    UiDriver d(tall());
    open_connect(d);
    d.state().connect.self_test_argv = fake("sleeper");
    d.click_text("Test connection");
    ASSERT_TRUE(d.state().connect.self_test.running());
    pid = *d.state().connect.self_test.child_pid();
  }
  EXPECT_TRUE(reaped(pid));
}

TEST(ConnectScreen, OpenOvixGoesToTheOvixScreen) {
  UiDriver d(tall());
  open_connect(d);
  d.click_text("Open Ovix");
  EXPECT_EQ(d.state().screen, Screen::Ovix);
}

}  // namespace
}  // namespace orv
