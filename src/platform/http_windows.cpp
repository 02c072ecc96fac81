#include "core/text.hpp"
#include "platform/http.hpp"

// The HTTP client is not built here yet: every request fails with a clear error, and the
// catalogue, the brain and the MCP server work without it.
namespace orv::http {

const std::string* Response::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (eq_ignore_ascii_case(h.name, name)) return &h.value;
  }
  return nullptr;
}

Result<Response> send(const Request& request, const Options&) {
  return fail("could not reach " + request.url + ": the HTTP client is not built for this system yet");
}

}  // namespace orv::http
