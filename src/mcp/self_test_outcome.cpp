/*
 * Turns the facts of a finished self-test into one line of text and decides whether the handshake
 * counts as a success. A step other than Answered has fixed words; an answer must be valid UTF-8
 * and parse as JSON.
 */
#include "mcp/self_test_outcome.hpp"

#include <fmt/format.h>

#include "core/json_cursor.hpp"
#include "core/unicode.hpp"
#include "mcp/server.hpp"

namespace orv {

namespace {

// Follows the keys down nested objects; a missing key, a non-object on the way or a final value
// that is not a string gives "?".
std::string string_at(const json::Value& answer, std::initializer_list<const char*> keys) {
  const json::Value* at = &answer;
  for (const char* key : keys) {
    if (!at->is_object()) return "?";
    auto it = at->find(key);
    if (it == at->end()) return "?";
    at = &*it;
  }
  return at->is_string() ? at->get<std::string>() : "?";
}

}  // namespace

std::string self_test_outcome(const SelfTestFacts& facts, std::size_t tool_count) {
  switch (facts.step) {
    case SelfTestStep::LaunchFailed: return "could not launch the executable";
    case SelfTestStep::NoStdin: return "could not open stdin";
    case SelfTestStep::WriteFailed: return "could not write the handshake";
    case SelfTestStep::NoStdout: return "could not read stdout";
    case SelfTestStep::ReadFailed: return "no answer to initialize";
    case SelfTestStep::Answered: break;
  }
  if (!unicode::is_valid_utf8(facts.answer)) return "no answer to initialize";
  auto answer = json::parse_value(facts.answer);
  if (!answer) return "initialize did not return JSON";
  return fmt::format("handshake ok · {} · protocol {} · {} tools · 7 resources",
                     string_at(*answer, {"result", "serverInfo", "version"}),
                     string_at(*answer, {"result", "protocolVersion"}), tool_count);
}

// Must keep the same conditions as self_test_outcome, so that it is true exactly when the text
// says "handshake ok". SelfTest::finish uses it to choose between ending the child and letting it
// close.
bool handshake_succeeded(const SelfTestFacts& facts) {
  return facts.step == SelfTestStep::Answered && unicode::is_valid_utf8(facts.answer) &&
         json::parse_value(facts.answer).ok();
}

std::size_t embedded_tool_count() {
  auto tools = json::parse_value(tool_definitions_text());
  return tools && tools->is_array() ? tools->size() : 0;
}

}  // namespace orv
