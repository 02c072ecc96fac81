/*
 * Checks the sentence that self_test_outcome makes from the step a self-test reached and the bytes
 * it got back. Both are passed in as plain values, so no server process is started.
 */
#include "mcp/self_test_outcome.hpp"

#include <string>

#include <gtest/gtest.h>

#include "mcp/tool_frame.hpp"

namespace orv {
namespace {

// The answer's tail for the tools the program embeds.
const std::string kToolsTail = std::to_string(embedded_tool_count()) + " tools · 7 resources";

// Pins the exact length, so an edit to the request fails here even if it is still valid JSON. A
// line feed inside it would split the request in two for a reader that takes one message per line.
TEST(SelfTestOutcome, InitializeLineIsTheDocumentedRequest) {
  EXPECT_EQ(kInitializeLine.size(), 157u);
  EXPECT_EQ(kInitializeLine.find('\n'), std::string_view::npos);
}

TEST(SelfTestOutcome, EveryRoadHasItsText) {
  struct Case {
    SelfTestStep step;
    std::string answer;
    std::string outcome;
  };
  const std::string ok_answer =
      R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05","serverInfo":{"name":"orvelant","version":"0.1.0"}}})"
      "\n";
  // For the steps before Answered the step alone picks the text. Once answered, a value that
  // parses counts as a handshake, even an error or an empty array, and what it lacks shows as "?".
  // A blank or non-JSON line gets its own text, while the byte 0xff, which is not valid UTF-8,
  // reads like a failed read.
  const std::vector<Case> cases = {
      {SelfTestStep::LaunchFailed, "", "could not launch the executable"},
      {SelfTestStep::NoStdin, "", "could not open stdin"},
      {SelfTestStep::WriteFailed, "", "could not write the handshake"},
      {SelfTestStep::NoStdout, "", "could not read stdout"},
      {SelfTestStep::ReadFailed, "", "no answer to initialize"},
      {SelfTestStep::Answered, ok_answer, "handshake ok · 0.1.0 · protocol 2024-11-05 · " + kToolsTail},
      // The output ended without a line feed after the value.
      {SelfTestStep::Answered, R"({"result":{"protocolVersion":"p","serverInfo":{"version":"v"}}})",
       "handshake ok · v · protocol p · " + kToolsTail},
      {SelfTestStep::Answered, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"nope"}})" "\n",
       "handshake ok · ? · protocol ? · " + kToolsTail},
      // Members of the wrong type, or a result that is not an object, read as unknown.
      {SelfTestStep::Answered, R"({"result":{"protocolVersion":5,"serverInfo":"x"}})" "\n",
       "handshake ok · ? · protocol ? · " + kToolsTail},
      {SelfTestStep::Answered, R"({"result":[1]})" "\n", "handshake ok · ? · protocol ? · " + kToolsTail},
      {SelfTestStep::Answered, "[]\n", "handshake ok · ? · protocol ? · " + kToolsTail},
      {SelfTestStep::Answered, "", "initialize did not return JSON"},
      {SelfTestStep::Answered, "\n", "initialize did not return JSON"},
      {SelfTestStep::Answered, "orvelant MCP server starting\n", "initialize did not return JSON"},
      {SelfTestStep::Answered, "{\"result\":\xff}\n", "no answer to initialize"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(self_test_outcome({c.step, c.answer}, embedded_tool_count()), c.outcome) << c.answer;
  }
}

// The expected tail above uses the same count that is passed in, so those cases would agree even
// on 0; this ties the count to the tool table.
TEST(SelfTestOutcome, CountsTheEmbeddedTools) {
  EXPECT_GT(embedded_tool_count(), 0u);
  EXPECT_EQ(embedded_tool_count(), tool_table().size());
}

}  // namespace
}  // namespace orv
