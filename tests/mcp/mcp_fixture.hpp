/*
 * Runs an McpServer in process, its store in a temporary folder and its catalogue built from the
 * JSON documents below. SetUp loads the workspace first, then installs the catalogue and derives
 * the instructions from it, so those last two steps keep their order. Tests act on that one server
 * through call, call_json or rpc, and disk reads back what the calls left in workspace.json.
 */
#pragma once
// A server over a temporary data folder and a small catalogue, and helpers that speak to it the
// way a client does.
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "mcp/instructions.hpp"
#include "mcp/server.hpp"
#include "mcp/tool_frame.hpp"
#include "store/load.hpp"
#include "store/workspace_json.hpp"

namespace orv::testing {

// Only mission-complete has capabilities, an example and updatedAt, and the preset goal-contract
// matches no skill in these documents; the build in SetUp has to succeed all the same.
inline constexpr const char* kBaseDoc = R"({
  "categories": [
    {"key": "engineering", "label": "Engineering", "blurb": "Build software.", "hue": 26},
    {"key": "modes", "label": "Modes", "blurb": "How the agent works.", "hue": 337}
  ],
  "skills": [
    {"id": "mission-complete", "name": "Mission Complete", "tagline": "Finish the mission.", "description": "Hold to the goal until it is verified.", "category": "modes", "tags": ["mission"], "status": "stable", "hue": 337, "capabilities": ["restate the goal", "verify before stop"], "example": "Finish the migration.", "updatedAt": 1700000000000},
    {"id": "taste-skill", "name": "Taste Skill", "tagline": "Copy with taste.", "description": "Rewrite copy so it sounds like the product.", "category": "engineering", "tags": ["copy"], "status": "stable", "hue": 26},
    {"id": "rust", "name": "Rust", "tagline": "Borrow checker eyes.", "description": "Read ownership and lifetimes.", "category": "engineering", "tags": ["rust", "lifetimes"], "status": "stable", "hue": 26},
    {"id": "cache-layer", "name": "Cache Layer", "tagline": "Caching for services.", "description": "Design a cache in front of a slow service.", "category": "engineering", "tags": ["cache", "latency"], "status": "beta", "hue": 26}
  ],
  "collections": [{"id": "ship-it-pack", "name": "Ship It Pack", "description": "Ship.", "skillIds": ["rust", "cache-layer", "mission-complete"], "hue": 26, "updatedAt": 1}],
  "presets": ["mission-complete", "goal-contract"]
})";
inline constexpr const char* kPresetsDoc = R"({"skills": [], "presets": []})";
inline constexpr const char* kImportedDoc = R"({"skills": []})";

class McpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cat = build_catalogue_from(kBaseDoc, kPresetsDoc, kImportedDoc);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a catalogue
    // that did not build.
    ASSERT_TRUE(cat) << cat.error();
    server.store = WorkspaceStore{dir.path(), {}};
    (void)load_workspace(server.store);
    server.catalogue = std::move(*cat);
    server.instructions = server_instructions(server.catalogue);
    server.sidecar.baseUrl = "http://127.0.0.1:9";  // nothing listens there
  }

  // A tools/call as a client sends it: the text and the error flag of the answer, and the lines
  // of its notice item, when it has one.
  ToolOutcome call(const std::string& name, const json::Value& args = json::Value::object()) {
    const json::Value response = call_tool(server, 1, name, args);
    const auto& result = response.at("result");
    const auto& content = result.at("content");
    ToolOutcome o = tool_outcome(result.at("isError").get<bool>(), content.at(0).at("text").get<std::string>());
    // This check does not stop the test: with three or more items the notices stay empty and the
    // failure is still recorded.
    EXPECT_LE(content.size(), 2u);
    if (content.size() == 2) {
      EXPECT_EQ(content.at(1).at("type"), "text");
      const std::string lines = content.at(1).at("text").get<std::string>();
      // Splits at line feeds and keeps empty lines: "a\nb" pushes "a" (at 0, end 1), then "b" (at
      // 2, end 3), and stops at 4. The <= lets an empty text give one empty notice.
      for (std::size_t at = 0; at <= lines.size();) {
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        o.notices.push_back(lines.substr(at, end - at));
        at = end + 1;
      }
    }
    return o;
  }
  json::Value call_json(const std::string& name, const json::Value& args = json::Value::object()) {
    // A tool error is recorded but does not return, so the parse below then runs on the error
    // text.
    const ToolOutcome o = call(name, args);
    EXPECT_FALSE(o.isError) << o.text;
    return json::Value::parse(o.text);
  }
  // One request through the message handler.
  std::optional<json::Value> rpc(const std::string& line) { return handle_message(server, json::Value::parse(line)); }
  // Reads the file anew instead of server.workspace; workspace.json has to exist and parse.
  Workspace disk() const { return *read_workspace_json(dir.read("workspace.json")); }

  // Members are destroyed in reverse order, so the folder outlives the server whose store points
  // into it.
  TempFolder dir;
  McpServer server;
};

}  // namespace orv::testing
