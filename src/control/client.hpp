#pragma once
// The one road to the hosted workspace: a blocking JSON request with the link's bearer token,
// whose every outcome is a JSON value or one English error text.
#include <optional>
#include <string>
#include <string_view>

#include "core/json_write.hpp"
#include "core/result.hpp"
#include "platform/http.hpp"

namespace orv {

struct WorkspaceLink {
  std::string base;   // as found; trailing "/" removed only when a request is built
  std::string token;  // empty: not linked
  // Its settings and its idle connections, which the link's later requests reuse.
  http::Client agent;
  // Why the stored link could not be used, with what to do about it: a credentials.json that
  // exists but cannot be read, does not read as a link, or holds a token this machine cannot
  // unseal. None for a file that is absent or holds no token. Gone once the user links again.
  std::optional<std::string> unreadable;

  bool linked() const { return !token.empty(); }
};

// The client settings every link uses: 30 s to connect and for the whole exchange, at most 5
// redirects (each checked by the address rule, the authorization header never carried along),
// no proxy, answers capped at kMaxAnswerBytes; an answer whose body does not come whole is still
// an answer, so that it is not mistaken for a server that cannot be reached.
http::Options workspace_agent();
WorkspaceLink make_link(std::string base, std::string token);

inline constexpr std::string_view kNotLinkedText = "This workspace is not linked. Open Workspace and paste a token.";
inline constexpr std::string_view kHttpsOnlyText =
    "The workspace URL must start with https:// (http:// is only for a local Worker).";
inline constexpr std::string_view kBadTokenText =
    "The workspace token holds a control character. Paste the token from the website again.";

// The address rule: https to any host, http only to this machine (localhost, 127.0.0.1, [::1]).
// `exact_scheme`: the scheme must be written in lower case (what a typed URL must meet); otherwise
// any letter case passes.
bool workspace_url_allowed(std::string_view url, bool exact_scheme = false);
// A host of the local machine, as it stands in a URL ("[::1]" in brackets).
bool is_local_host(std::string_view host);
// Whether the token holds a byte below U+0020 or U+007F, which must never reach a header.
bool token_has_control(std::string_view token);

// One identifier as one path segment: every byte but ASCII letters, digits and "-._~" as %XX;
// a segment of dots only has its dots encoded too, so it cannot climb out of the path.
std::string path_segment(std::string_view id);

// `path` begins with "/"; `body`, when given, is sent as compact JSON.
Result<json::Value> control_request(const WorkspaceLink& link, std::string_view method, std::string_view path,
                                    const std::optional<json::Value>& body = std::nullopt);

// Strict JSON of a whole answer: white space around one value, 127 levels of nesting at most;
// a repeated key keeps its last value.
Result<json::Value> parse_answer(std::string_view text);

}  // namespace orv
