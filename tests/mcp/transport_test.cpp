// The JSON-RPC line loop, driven through pipes as a client drives standard input and output.
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "mcp/brain_tools.hpp"
#include "mcp/self_test_outcome.hpp"
#include "mcp_fixture.hpp"
#include "mcp/resources.hpp"
#include "store/brain.hpp"

namespace orv {
namespace {

using testing::McpTest;

// Runs the server's loop between two pipes, with a thread at the far end of each. A test can call
// serve more than once on the same server, so what the server keeps from one loop to the next is
// exercised as well.
class TransportTest : public McpTest {
 protected:
  // Feeds `input` to the loop and returns what it wrote and how it ended.
  std::pair<std::string, Status> serve(const std::string& input) {
    // In each pair, index 0 is the end to read from and index 1 the end to write to. The loop
    // reads in[0] and writes out[1], and the threads hold the other two ends.
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    // Writes on a thread of its own, because a pipe holds only a limited number of bytes: a long
    // input written before the loop starts would block for good. Closing in[1] at the end is what
    // gives the loop its end of input.
    std::thread writer([&] {
      std::string_view rest = input;
      while (!rest.empty()) {
        // A write may take only part of the bytes, so the rest is sent in further rounds.
        const ssize_t n = ::write(in[1], rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      ::close(in[1]);
    });
    std::string output;
    // Drains the answers while the loop runs. Without it, a graph larger than the pipe's buffer
    // would leave the loop stuck in its write.
    std::thread reader([&] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(out[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
    });
    // Runs on the test's own thread and returns when the input ends or the loop fails. Closing
    // out[1] straight after it lets the reader see the end of the output; joining the reader first
    // would wait forever.
    Status st = serve_fds(server, in[0], out[1]);
    ::close(out[1]);
    // Joined while in[0] is still open, since a write to a pipe that nobody can read raises
    // SIGPIPE, which by default ends the whole program.
    writer.join();
    reader.join();
    ::close(in[0]);
    ::close(out[0]);
    return {output, std::move(st)};
  }
};

TEST_F(TransportTest, AnswersOneLinePerRequest) {
  // Six of these lines get an answer: the ping with id 1, the ping with id "a" (a carriage return
  // before the newline does no harm), the request without a method, the cut-off object, the line
  // with two values, and the last ping, which has no newline after it. Blank lines, the
  // notification with or without an id, and JSON that is no object are passed over silently.
  const auto [out, st] = serve(
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":\"a\",\"method\":\"ping\"}\r\n"
      "\n \t \n"
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"notifications/initialized\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":2}\n"
      "[]\n5\n"
      "{\n"
      "{\"id\":null,\"method\":\"ping\"} {}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"ping\"}");
  ASSERT_TRUE(st) << st.error();
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const auto nl = out.find('\n', pos);
    lines.push_back(out.substr(pos, nl - pos));
    pos = nl + 1;
  }
  ASSERT_EQ(lines.size(), 6u) << out;
  EXPECT_EQ(lines[0], R"({"id":1,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(lines[1], R"({"id":"a","jsonrpc":"2.0","result":{}})");
  // A request without a method is treated as one with an empty name, so it is reported as not
  // found and keeps its id.
  EXPECT_EQ(lines[2], R"({"error":{"code":-32601,"message":"method not found: "},"id":2,"jsonrpc":"2.0"})");
  // A line that does not parse has no id to give back, so the answer carries null. The loop goes
  // on with the next line.
  EXPECT_EQ(lines[3].rfind(R"({"error":{"code":-32700,"message":"parse error: EOF while parsing an object)", 0), 0u);
  EXPECT_NE(lines[3].find(R"("id":null)"), std::string::npos);
  // The first value on this line is a valid ping, but text after it makes the whole line a parse
  // error, so the ping gets no answer of its own.
  EXPECT_NE(lines[4].find("trailing characters"), std::string::npos);
  EXPECT_EQ(lines[5], R"({"id":4,"jsonrpc":"2.0","result":{}})");
}

TEST_F(TransportTest, ToolAnswersAreTheCompactLinesOfTheirValues) {
  // Notes whose texts need escapes at both steps: inside the tool's text and inside the line.
  call("brain_write", {{"title", "Quote \" and \\ back"}, {"body", "Line\none\ttab [[Quote \" and \\ back]] [[\x01 ctl]]"},
                       {"tags", {"t\"ag", "\xC3\xA9t\xC3\xA9"}}});
  call("brain_write", {{"title", "\xF0\x9F\x98\x80 smile"}, {"body", "[[quote \" AND \\ BACK]] and [[\xF0\x9F\x98\x80 smile]]"}});
  const auto notes = current_workspace(server).notes;
  // The expected texts are made from the notes before the loop runs. That is sound because the
  // calls served next change only the call counters and leave the notes alone.
  const std::string graph = brain_json_text(notes);
  const std::string tags = to_pretty_json(tag_counts_json(notes));
  const auto [out, st] = serve(
      "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"tools/call\",\"params\":{\"name\":\"brain_graph\"}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":\"s\\\"q\",\"method\":\"tools/call\",\"params\":{\"name\":\"brain_tags\",\"arguments\":{}}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":{\"b\":1,\"a\":[2]},\"method\":\"tools/call\",\"params\":{\"name\":\"no_such\"}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"tools/call\",\"params\":{\"name\":\"brain_graph\"}}\n");
  ASSERT_TRUE(st) << st.error();
  // Builds each line the plain way, with the text put into a value and the whole value written
  // compactly, so that the loop's bytes can be held against it. The object used as an id was sent
  // with b before a and comes back with its keys in order, as {"a":[2],"b":1}.
  const std::string expected = json::compact(tool_result(7, graph, false)) + "\n" +
                               json::compact(tool_result("s\"q", tags, false)) + "\n" +
                               json::compact(tool_result(json::Value{{"a", {2}}, {"b", 1}}, "Unknown tool: no_such", true)) +
                               "\n" + json::compact(tool_result(8, graph, false)) + "\n";
  EXPECT_EQ(out, expected);

  // The same graph again is moved into a frame of another length; a written note gives a new one.
  const auto [again, st2] = serve("{\"jsonrpc\":\"2.0\",\"id\":123456789,\"method\":\"tools/call\",\"params\":{\"name\":\"brain_graph\"}}\n"
                                  "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"brain_graph\"}}\n");
  ASSERT_TRUE(st2) << st2.error();
  // The id stands before the result in the line, so going from one digit to the nine of 123456789
  // shifts the text by 8 bytes, and the next request shifts it back.
  EXPECT_EQ(again, json::compact(tool_result(123456789, graph, false)) + "\n" + json::compact(tool_result(1, graph, false)) + "\n");
  const auto [written, st3] = serve(
      "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"brain_write\",\"arguments\":{\"title\":\"New\",\"body\":\"[[Quote \\\" and \\\\ back]]\"}}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"brain_graph\"}}\n");
  ASSERT_TRUE(st3) << st3.error();
  const std::string changed = brain_json_text(current_workspace(server).notes);
  // Makes sure that the write did alter the graph. If it had not, an outdated graph would pass the
  // check below.
  EXPECT_NE(changed, graph);
  // Only the end of the output is compared, because the answer to brain_write comes first and is
  // not what this test checks.
  EXPECT_TRUE(written.ends_with("\n" + json::compact(tool_result(3, changed, false)) + "\n")) << written.substr(0, 300);
}

// The brain resource is written straight into the answer line: the bytes of its value's compact
// line, and a graph answer after it is written again rather than taken from a line it no longer holds.
TEST_F(TransportTest, TheBrainResourceLineIsTheCompactLineOfItsValue) {
  call("brain_write", {{"title", "Quote \" and \\ back"}, {"body", "Line\none [[Doctrine]] [[\x01 ctl]]"}, {"tags", {"t\"ag"}}});
  const json::Value read = {{"uri", "orvelant://brain"}};
  // Taken before the loop runs, although a graph call is served and counted ahead of the resource.
  // The two match only as long as the brain's text holds nothing from the call counters.
  const std::string resource = json::compact(read_resource(server, "r", read)) + "\n";
  const std::string graph = json::compact(tool_result(2, brain_json_text(current_workspace(server).notes), false)) + "\n";
  const std::string read_line = "{\"jsonrpc\":\"2.0\",\"id\":\"r\",\"method\":\"resources/read\",\"params\":{\"uri\":\"orvelant://brain\"}}\n";
  const std::string graph_line = "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"brain_graph\"}}\n";
  const auto [out, st] = serve(graph_line + read_line + graph_line +
                               "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"resources/read\",\"params\":{\"uri\":\"orvelant://guide\"}}\n");
  ASSERT_TRUE(st) << st.error();
  const std::string guide = json::compact(read_resource(server, 3, {{"uri", "orvelant://guide"}})) + "\n";
  EXPECT_EQ(out, graph + resource + graph + guide);
}

TEST_F(TransportTest, InvalidUtf8EndsTheLoop) {
  // The byte FF cannot occur in UTF-8. Unlike bad JSON, which gets an error line, it ends the loop
  // with a failed status: the ping before it has been answered, and the one after it never is.
  const auto [out, st] = serve("{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"\xFF\"}\n{\"id\":3,\"method\":\"ping\"}\n");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST_F(TransportTest, EmptyInputEndsAtOnce) {
  // End of input before the first byte is an ordinary end, so the status is good and nothing is
  // written.
  const auto [out, st] = serve("");
  EXPECT_TRUE(st);
  EXPECT_EQ(out, "");
}

TEST_F(McpTest, InitializeAndLists) {
  const auto init = rpc(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})");
  ASSERT_TRUE(init);
  const auto& r = (*init)["result"];
  // The client asked for another protocol version. The server names the one it speaks instead of
  // repeating the request or refusing it.
  EXPECT_EQ(r["protocolVersion"], "2024-11-05");
  EXPECT_EQ(json::compact(r["capabilities"]),
            R"({"resources":{"listChanged":false,"subscribe":false},"tools":{"listChanged":false}})");
  EXPECT_EQ(json::compact(r["serverInfo"]), R"({"name":"orvelant","version":"0.1.0"})");
  const std::string instructions = r["instructions"].get<std::string>();
  EXPECT_EQ(instructions.rfind("ORVELANT \xE2\x80\x94 a local skill hub and second brain, served over MCP.\n\n", 0), 0u);
  EXPECT_NE(instructions.find("\n- Mission Complete \xE2\x80\x94 Finish the mission.\n"), std::string::npos);
  EXPECT_EQ(instructions.find("{{"), std::string::npos);
  EXPECT_EQ(instructions.back(), '.');

  const auto tools = (*rpc(R"({"id":2,"method":"tools/list"})"))["result"]["tools"];
  ASSERT_EQ(tools.size(), embedded_tool_count());
  EXPECT_EQ(tools.front()["name"], "get_project_context");
  EXPECT_EQ(tools.back()["name"], "list_schedules");
  // Checks that "required" reaches the client as each definition has it. A schema without the key
  // and one with an empty list are told apart: list_runs must not have the key, and list_approvals
  // must have it with nothing in it.
  for (const auto& t : tools) {
    const std::string name = t["name"];
    const auto& schema = t["inputSchema"];
    if (name == "brain_write") {
      EXPECT_EQ(schema["required"], json::Value::parse(R"(["title","body"])"));
    } else if (name == "record_decision") {
      EXPECT_EQ(schema["required"], json::Value::parse(R"(["question","answer"])"));
    } else if (name == "presets" || name == "list_runs" || name == "brain_graph") {
      EXPECT_FALSE(schema.contains("required"));
    } else if (name == "list_approvals") {
      EXPECT_EQ(schema["required"], json::Value::array());
    }
  }
  // Prompts and resource templates are answered with empty lists, not with a "method not found"
  // error.
  EXPECT_EQ(json::compact((*rpc(R"({"id":3,"method":"prompts/list"})"))["result"]), R"({"prompts":[]})");
  EXPECT_EQ(json::compact((*rpc(R"({"id":3,"method":"resources/templates/list"})"))["result"]),
            R"({"resourceTemplates":[]})");
  const auto resources = (*rpc(R"({"id":4,"method":"resources/list"})"))["result"]["resources"];
  ASSERT_EQ(resources.size(), 7u);
  EXPECT_EQ(resources[0]["uri"], "orvelant://manifest");
  EXPECT_EQ(resources[6]["uri"], "orvelant://pipelines");
}

TEST_F(McpTest, ResourcesAreReadAfresh) {
  // The address is put into the JSON text as it is, so it must hold nothing that needs escaping.
  // The result is dereferenced unchecked, which relies on each read getting an answer.
  auto read = [&](const std::string& uri) { return *rpc(R"({"id":1,"method":"resources/read","params":{"uri":")" + uri + "\"}}"); };
  const auto guide = read("orvelant://guide")["result"]["contents"][0];
  EXPECT_EQ(guide["text"], server.instructions);
  EXPECT_EQ(guide["mimeType"], "text/markdown");
  const auto brain = read("orvelant://brain")["result"]["contents"][0];
  EXPECT_EQ(brain["mimeType"], "application/json");
  // The text is compact JSON with its keys in order, so it opens with the edges and has no spaces
  // or line breaks.
  EXPECT_EQ(brain["text"].get<std::string>().substr(0, 10), R"({"edges":[)");
  // Addresses are matched exactly: a capital letter or a slash at the end makes them unknown.
  for (const char* bad : {"orvelant://Manifest", "orvelant://manifest/"}) {
    EXPECT_EQ(read(bad)["error"]["message"], std::string("unknown resource: ") + bad);
  }
  // The read after this names no resource and fails, yet workspace.json is there again afterwards:
  // the workspace is loaded, and made anew if absent, even for a request that ends in an error.
  std::filesystem::remove(dir.path() / "workspace.json");
  const auto none = *rpc(R"({"id":1,"method":"resources/read"})");
  EXPECT_EQ(none["error"]["code"], -32602);
  EXPECT_EQ(none["error"]["message"], "unknown resource: ");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "workspace.json"));
  EXPECT_EQ(disk().mcpCalls, 0u);  // reads are not agent calls
}

}  // namespace
}  // namespace orv
