// The control.json reader: whatever it accepts must write out and read back as the same record,
// and writing that again must give the same text.
#include <cstdio>
#include <cstdlib>

#include "control/records.hpp"
#include "driver.hpp"

namespace orv::fuzz {

// Takes one input through read, write, read and write. A failed comparison aborts, and in fuzz
// mode the driver's SIGABRT handler then saves the input.
void run_one(std::string_view input) {
  auto read = read_control_text(input);
  // Refusing malformed input is a normal result, so it ends the run quietly.
  if (!read) return;
  const std::string text = write_control_text(*read);
  auto again = read_control_text(text);
  // The order matters: again must hold a record before it is dereferenced. Comparing the text as
  // well catches differences that record equality would miss.
  if (!again || !(*again == *read) || write_control_text(*again) != text) {
    std::fprintf(stderr, "control record does not survive a write and a read:\n%s\n", text.c_str());
    std::abort();
  }
}

// The driver inserts these whole, which reaches nested fields that byte changes would seldom
// build. Some carry edge values, such as 4294967296, one past 32 bits.
const std::string_view kDictionary[] = {
    R"("schemaVersion": 1)", R"("account": {"projectId": "p", "revision": 18446744073709551615, "linked": true})",
    R"("contract": {"summary": "s", "rules": ["r"], "decisions": [{"id": "d", "question": "q", "answer": "a", "at": 0}]})",
    R"("integrations": [{"key": "k", "name": "n", "category": "c", "status": "s", "scopes": [{"id": "i", "label": "l", "risk": "r"}]}])",
    R"("pipelines": [{"id": "p", "name": "n", "trigger": "t", "steps": [{"id": "s", "kind": "k", "name": "n", "config": {"a": [1, 2.5, null]}}]}])",
    R"("runs": [{"id": "r", "projectId": "p", "pipelineId": null, "status": "s", "steps": [{"id": "s", "ordinal": 4294967296}]}])",
    R"("approvals": [{"id": "a", "decidedAt": null}])", R"("schedules": [{"id": "s", "enabled": true, "lastRun": 5}])",
    R"("catalog": {"integrations": []})", R"("projects": [])", R"("updated_at": 1)", "1.0", "1e2", "-1", "null", "true",
    "[", "]", "{", "}", "\"", ":", ",", "\\u00e9", "\\ud800",
};
// Bounds the driver's random index into the array.
const std::size_t kDictionarySize = std::size(kDictionary);

}  // namespace orv::fuzz
