// A notice never changes the tool's own answer: every tool, on a call whose read set
// workspace.json aside and restored its backup, answers first what the same call answers without
// it, and the notices stand in a second text item (and in the warning, for a tool that has one).
// The answers are read from the line the server writes on its standard output.
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "mcp_fixture.hpp"
#include "platform/files.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::McpTest;

constexpr const char* kControl = R"({
  "schemaVersion": 1,
  "account": {"linked": true, "projectId": "p1", "projectName": "Shop", "base": "http://127.0.0.1:9"},
  "contract": {"summary": "A shop", "frontend": "React"},
  "pipelines": [{"id": "pl1", "name": "Release", "trigger": "manual", "steps": []}],
  "catalog": {"integrations": [{"key": "dns", "name": "DNS", "category": "infra", "blurb": "Names.",
                                "risk": "medium", "scopes": []}]}
})";

class NoticeItemTest : public McpTest {
 protected:
  void use(const fs::path& folder) {
    server.store = WorkspaceStore{folder, {}};
    server.store.clock = [] { return std::int64_t{1'750'000'000'000}; };
    server.workspace.reset();
    server.control.reset();
    server.last_graph.reset();
  }
  // The answer as the server writes it on its output, parsed.
  json::Value streamed(const std::string& name, const json::Value& args) {
    ToolOutcome outcome = run_tool_call(server, name, args);
    return json::Value::parse(write_tool_result_line(server.answer_line, 7, outcome));
  }
};

TEST_F(NoticeItemTest, EveryToolAnswersWholeBesideTheNotices) {
  const struct {
    const char* tool;
    const char* args;
    bool json;
  } cases[] = {
      {"search_skills", R"({"query": "cache"})", true},
      {"list_skills_by_category", R"({"category": "engineering"})", true},
      {"list_categories", "{}", true},
      {"list_collections", "{}", true},
      {"get_skill", R"({"skillId": "rust"})", true},
      {"presets", "{}", true},
      {"workspace_manifest", "{}", false},
      {"install_skill", R"({"skillId": "cache-layer"})", false},
      {"uninstall_skill", R"({"skillId": "rust"})", false},
      {"run_skill", R"({"skillId": "rust", "prompt": "lifetimes"})", false},
      {"list_runs", "{}", true},
      {"recommend_skills", R"({"task": "add a cache"})", true},
      {"route_task", R"({"task": "add a cache"})", true},
      {"brain_search", R"({"query": "kept"})", true},
      {"brain_read", R"({"id": "NOTE"})", true},
      {"brain_write", R"({"title": "Fresh", "body": "b [[Kept note]]"})", true},
      {"brain_graph", "{}", true},
      {"brain_tags", "{}", true},
      {"get_project_context", "{}", true},
      {"project_contract", R"({"updates": {"billing": "Invoices"}})", true},
      {"record_decision", R"({"question": "Region?", "answer": "EU"})", true},
      {"list_integrations", "{}", true},
      {"request_integration", R"({"key": "dns"})", true},
      {"list_pipelines", "{}", true},
      {"list_pipeline_runs", "{}", true},
      {"run_pipeline", R"({"pipelineId": "pl1"})", false},  // refused: not linked
      {"list_approvals", "{}", true},
      {"request_approval", R"({"action": "Deploy"})", true},
      {"list_schedules", "{}", true},
  };
  // The table holds every tool the server offers.
  std::set<std::string> named;
  for (const auto& c : cases) named.insert(c.tool);
  for (const auto& tool : json::Value::parse(tool_definitions_text()))
    EXPECT_EQ(named.count(tool["name"].get<std::string>()), 1u) << tool["name"];
  EXPECT_EQ(named.size(), std::size(cases));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    // Two folders alike: `plain` as it stands, `spoiled` one save further on and then broken, so
    // that its backup restores exactly what `plain` holds.
    testing::TempFolder plain, spoiled;
    use(plain.path());
    plain.write("control.json", kControl);
    ASSERT_FALSE(call("install_skill", {{"skillId", "rust"}}).isError);
    const json::Value written = call_json("brain_write", {{"title", "Kept note"}, {"body", "kept #tag"}});
    ASSERT_FALSE(call("run_skill", {{"skillId", "rust"}, {"prompt", "p"}}).isError);
    for (const auto& e : fs::recursive_directory_iterator(plain.path())) {
      const fs::path to = spoiled.path() / fs::relative(e.path(), plain.path());
      if (e.is_directory()) {
        fs::create_directories(to);
      } else {
        fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
      }
    }
    use(spoiled.path());
    ASSERT_FALSE(call("list_categories").isError);
    ASSERT_TRUE(platform::write_file(spoiled.path() / "workspace.json", "{\"notes\": ["));

    std::string args = c.args;
    if (const auto at = args.find("NOTE"); at != std::string::npos)
      args.replace(at, 4, written["id"].get<std::string>());
    use(plain.path());
    const ToolOutcome expected = call(c.tool, json::Value::parse(args));
    EXPECT_TRUE(expected.notices.empty());
    use(spoiled.path());
    const json::Value answer = streamed(c.tool, json::Value::parse(args));

    const json::Value& result = answer["result"];
    EXPECT_EQ(result["isError"], expected.isError);
    ASSERT_EQ(result["content"].size(), 2u) << answer.dump();
    const std::string first = result["content"][0]["text"].get<std::string>();
    EXPECT_EQ(result["content"][1]["type"], "text");
    const std::string notices = result["content"][1]["text"].get<std::string>();
    EXPECT_EQ(notices.rfind("workspace.json did not parse (", 0), 0u) << notices;
    EXPECT_NE(notices.find("\nworkspace.json was set aside; restored the last backup, workspace.json.bak"),
              std::string::npos)
        << notices;
    if (!c.json) {
      EXPECT_EQ(first, expected.text);
      continue;
    }
    // A sidecar that cannot be reached is said with how long the connect took, which no two
    // calls share.
    const auto untimed = [](const std::string& text) {
      static const std::regex took("after [0-9]+ ms");
      return std::regex_replace(text, took, "after N ms");
    };
    auto got = json::parse_value(untimed(first));
    ASSERT_TRUE(got) << first;
    json::Value want = json::Value::parse(untimed(expected.text));
    if (want.is_object() && want.contains("warning")) {
      // The warning names the notices too; the rest of the answer is as without them.
      ASSERT_TRUE((*got)["warning"].is_string()) << first;
      EXPECT_EQ((*got)["warning"].get<std::string>(), notices);
      EXPECT_EQ(want["warning"], nullptr);
      got->erase("warning");
      want.erase("warning");
    }
    EXPECT_EQ(*got, want);
  }
}

}  // namespace
}  // namespace orv
