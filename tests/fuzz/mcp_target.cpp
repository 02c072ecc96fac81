// The MCP server's line reader and message handler: the input is what a client writes to
// standard input. Built twice: as the whole transport (lines, parsing, answers) and as the
// handler of one already parsed message.
#include <sys/mman.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/json_cursor.hpp"
#include "driver.hpp"
#include "mcp/instructions.hpp"
#include "mcp/server.hpp"
#include "store/load.hpp"

namespace orv::fuzz {

namespace {

// Feeds fuzz input to one long-lived MCP server that is built on first use over a scratch folder
// and the small catalogue below. With ORV_FUZZ_LINES defined, the bytes pass through an in-memory
// file into the server's descriptor loop; otherwise they are parsed as one JSON value and handed
// straight to the message handler. Answers are thrown away in both builds, so a finding shows as a
// crash and not as a wrong answer. The server outlives a single input, so what one input changes
// is still there for the next.
constexpr const char* kBase = R"({
  "categories": [{"key": "engineering", "label": "Engineering", "blurb": "b", "hue": 26},
                 {"key": "modes", "label": "Modes", "blurb": "m", "hue": 337}],
  "skills": [
    {"id": "mission-complete", "name": "Mission Complete", "tagline": "Finish.", "description": "Hold to the goal.", "category": "modes", "tags": ["mission"], "status": "stable", "hue": 337, "capabilities": ["restate the goal"], "example": "Finish it."},
    {"id": "cache-layer", "name": "Cache Layer", "tagline": "Caching.", "description": "A cache in front of a slow service; latency tests.", "category": "engineering", "tags": ["cache", "latency"], "status": "beta", "hue": 26},
    {"id": "caf\u00e9-ui", "name": "Caf\u00e9 \u03a3\u039f\u03a6\u0399\u0391 Screen", "tagline": "Stra\u00dfe.", "description": "Design the screen.", "category": "engineering", "tags": ["ui"], "status": "beta", "hue": 26}
  ],
  "collections": [{"id": "ship", "name": "Ship", "description": "d", "skillIds": ["cache-layer"], "hue": 26}],
  "presets": ["mission-complete"]
})";

// The lambda runs on the first call alone and its server is never deleted, so later inputs skip
// the setup and no destructor runs at exit.
McpServer& server() {
  static McpServer* s = [] {
    // mkdtemp overwrites the six X characters in place, so this must be a writable array; the
    // returned pointer points into it.
    char tmpl[] = "/tmp/orv-fuzz-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (!dir) std::abort();
    auto* srv = new McpServer{};
    srv->store = WorkspaceStore{dir, {}};
    (void)load_workspace(srv->store);
    auto cat = build_catalogue_from(kBase, R"({"skills": []})", R"({"skills": []})");
    if (!cat) std::abort();
    srv->catalogue = std::move(*cat);
    // Built from the catalogue, so it has to follow the move above.
    srv->instructions = server_instructions(srv->catalogue);
    srv->sidecar.baseUrl = "http://127.0.0.1:9";  // nothing listens there
    return srv;
  }();
  return *s;
}

}  // namespace

void run_one(std::string_view input) {
#ifdef ORV_FUZZ_LINES
  static const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // A memory file gives the reader a real descriptor with a definite end, which a fixed input
  // needs.
  const int in = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  if (in < 0) std::abort();
  // The write leaves the offset at the end, hence the rewind that follows. Empty input skips the
  // write and reads as end of file.
  if (!input.empty() && ::write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  ::lseek(in, 0, SEEK_SET);
  (void)serve_fds(server(), in, out);
  ::close(in);
#else
  auto parsed = json::parse_value(input);
  if (!parsed) return;
  // Turning the answer into text puts the serialiser under test too, though the text is dropped.
  if (auto answer = handle_message(server(), *parsed)) (void)json::compact(*answer);
#endif
}

// Doubled backslashes keep an escape as text for the JSON parser to decode, while "\n" is a real
// line break.
const std::string_view kDictionary[] = {
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_skills","arguments":{}}})",
    R"("method":"tools/call")", R"("method":"resources/read")", R"("method":"initialize")", R"("id":null)",
    R"("params":{"uri":"orvelant://manifest"})", R"("name":"route_task")", R"("name":"recommend_skills")",
    R"("name":"get_skill")", R"("name":"install_skill")", R"("name":"uninstall_skill")", R"("name":"run_skill")",
    R"("name":"brain_write")", R"("name":"brain_search")", R"("name":"brain_graph")", R"("name":"brain_tags")",
    R"("name":"list_skills_by_category")", R"("name":"workspace_manifest")", R"("name":"presets")",
    R"("name":"project_contract")", R"("name":"request_approval")", R"("name":"brain_read")", R"("name":"list_runs")",
    R"("arguments":{"task":"make the cache fast","limit":3,"install":false})", R"("query":"cache")",
    R"("id":"cache-layer")", R"("category":"engineering")", R"("activeOnly":true)", R"("offset":18446744073709551615)",
    R"("title":"A [[B]] note")", R"("body":"see [[A]]")", R"("tags":["x"])", "orvelant://guide", "orvelant://presets",
    "orvelant://brain", "orvelant://contract", "notifications/", "\n", "\r\n", "\\u0000", "\\ud800", "1e999", "-0",
    "true", "false", "null", "[", "]", "{", "}", "\"", ":", ",",
};
const std::size_t kDictionarySize = std::size(kDictionary);

}  // namespace orv::fuzz
