// The workspace.json reader: whatever it accepts must write out and read back as the same record,
// and writing that again must give the same text.
#include <cstdio>
#include <cstdlib>

#include "driver.hpp"
#include "store/workspace_json.hpp"

namespace orv::fuzz {

// Reads the input, writes the record out, reads that text back and writes it again, aborting on a
// mismatch so that the driver sees a crash; input the reader rejects ends the run quietly.
void run_one(std::string_view input) {
  auto read = read_workspace_json(input);
  if (!read) return;
  const std::string text = write_workspace_json(*read);
  auto again = read_workspace_json(text);
  // The failed read is tested first because the later operands dereference the result. Comparing
  // the texts also catches a difference that record equality does not look at.
  if (!again || !(*again == *read) || write_workspace_json(*again) != text) {
    std::fprintf(stderr, "workspace record does not survive a write and a read:\n%s\n", text.c_str());
    std::abort();
  }
}

// Has a surrogate pair and a lone surrogate, both as escape text for the reader to decode.
const std::string_view kDictionary[] = {
    R"("schemaVersion": 2)", R"("revision": 18446744073709551615)", R"("installed": [{"skillId": "a", "installedAt": 1}])",
    R"("mutedPresets": ["a"])", R"("runs": [])", R"("notes": [{"id": "n", "title": "T", "body": "[[U]]", "tags": [], "createdAt": 1, "updatedAt": 2}])",
    R"("packs": [{"id": "p", "name": "P", "description": "", "skillIds": [], "hue": 1, "custom": true}])",
    R"("appearance": {"accent": "#5EEAD4", "theme": "phosphor", "density": "compact", "reduceMotion": true, "customThemes": []})",
    R"("mcpCalls": 3)", R"("mcpCallTimes": [1, 2])", R"("lastAgentAt": null)", R"("name": "W")", R"("createdAt": -1)",
    R"("completion": 0.5)", R"("tokens": null)", "1.0", "1e2", "-1", "null", "true", "[", "]", "{", "}", "\"", ":", ",",
    "\\u00e9", "\\ud83d\\ude00", "\\ud800",
};
const std::size_t kDictionarySize = std::size(kDictionary);

}  // namespace orv::fuzz
