/*
 * Sends one JSON request to the workspace and turns what comes back into a value or an error text.
 * control_request checks the token, joins base and path, puts the full URL through
 * workspace_url_allowed, and only then sends with the link's client. The same address rule runs
 * again on redirects, through the callback set in workspace_agent. Callers encode identifiers with
 * path_segment before they build the path.
 */
#include "control/client.hpp"

#include <fmt/format.h>

#include "core/text.hpp"
#include "control/settings.hpp"
#include "core/json_cursor.hpp"
#include "core/unicode.hpp"

namespace orv {

namespace {

bool iequals(std::string_view a, std::string_view b) { return eq_ignore_ascii_case(a, b); }

// Bytes an authority may hold here. Anything else (a backslash, white space, controls, non-ASCII)
// could make the HTTP client see another host than this check saw.
bool authority_byte_ok(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@[]%").find(static_cast<char>(c)) != std::string_view::npos;
}

// The views point into the URL given to split_url, which must outlive them. `clean` turns false
// when the authority holds a refused byte or more than one "@".
struct UrlParts {
  std::string_view scheme;
  std::string_view host;
  bool clean = true;
};

UrlParts split_url(std::string_view url) {
  UrlParts out;
  const auto sep = url.find("://");
  // Without "://" the scheme stays empty while `clean` stays true, so a caller has to test both.
  if (sep == std::string_view::npos) return out;
  out.scheme = url.substr(0, sep);
  std::string_view authority = url.substr(sep + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  for (unsigned char c : authority) out.clean = out.clean && authority_byte_ok(c);
  // Parsers disagree on which "@" ends the user part; with one at most they cannot.
  out.clean = out.clean && authority.find('@') == authority.rfind('@');
  std::string_view host = authority;
  if (auto at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
  // Only a last colon followed by nothing but digits starts a port. "[::1]:80" becomes "[::1]",
  // while a bare "[::1]" stays whole because "1]" is not all digits. "localhost:" also loses its
  // colon.
  if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    bool digits = true;
    for (char c : port) digits = digits && c >= '0' && c <= '9';
    if (digits) host = host.substr(0, colon);
  }
  out.host = host;
  return out;
}

std::string strip_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}

// Error answers are shown as text: ill-formed UTF-8 becomes U+FFFD.
std::string valid_utf8(std::string_view s) {
  if (unicode::is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) unicode::append_utf8(out, unicode::next_code_point(s, i));
  return out;
}

// Prefers the string under "error" in a JSON object, else takes the whole trimmed text. A body
// that is too long or was cut off counts as empty, and control_request then names the status
// alone.
std::string error_message(const http::Response& r) {
  const bool unusable = r.body.size() > kMaxErrorTextBytes || !r.read_error.empty();
  std::string text = unusable ? std::string() : valid_utf8(r.body);
  if (auto v = parse_answer(text); v && v->is_object()) {
    auto it = v->find("error");
    if (it != v->end() && it->is_string()) return it->get<std::string>();
  }
  return std::string(unicode::trim(text));
}

// "64 MiB" for a whole number of MiB, else the bytes.
std::string size_text(std::size_t bytes) {
  constexpr std::size_t mib = std::size_t{1} << 20;
  if (bytes % mib == 0) return fmt::format("{} MiB", bytes / mib);
  return fmt::format("{} bytes", bytes);
}

// A success answer that arrived but could not be read whole.
std::string unread_success_text(const http::Response& r, std::size_t cap) {
  // control_request comes here only when read_error is set; body_too_long just picks the clearer
  // wording.
  if (r.body_too_long) return fmt::format("The workspace returned an answer longer than the limit of {}.", size_text(cap));
  return fmt::format("The workspace returned invalid JSON: {}", r.read_error);
}

}  // namespace

bool is_local_host(std::string_view host) {
  return iequals(host, "localhost") || host == "127.0.0.1" || host == "[::1]";
}

bool workspace_url_allowed(std::string_view url, bool exact_scheme) {
  const UrlParts p = split_url(url);
  if (p.scheme.empty() || !p.clean) return false;
  auto is = [&](std::string_view want) { return exact_scheme ? p.scheme == want : iequals(p.scheme, want); };
  if (is("https")) return !p.host.empty();
  if (is("http")) return is_local_host(p.host);
  return false;
}

bool token_has_control(std::string_view token) {
  // The bytes are read as unsigned; as negative chars, those from 0x80 up would pass for control
  // characters.
  for (unsigned char c : token) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

std::string path_segment(std::string_view id) {
  // ".." becomes "%2E%2E", while "a.b" keeps its dot.
  const bool dots_only = !id.empty() && id.find_first_not_of('.') == std::string_view::npos;
  std::string out;
  out.reserve(id.size());
  for (unsigned char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '~' || (c == '.' && !dots_only);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      // Encoding goes byte by byte, so a two-byte UTF-8 letter such as C3 A9 gives "%C3%A9".
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

http::Options workspace_agent() {
  http::Options o;
  o.connect_timeout = std::chrono::seconds(30);
  o.total_timeout = std::chrono::seconds(30);
  o.max_redirects = 5;
  // control_request reads this cap back from the link's client to word the "longer than the limit"
  // error.
  o.max_body = kMaxAnswerBytes;
  o.answer_unread_body = true;
  o.user_agent = std::string(kWorkspaceUserAgent);
  o.redirect_auth = http::RedirectAuth::DropAlways;
  o.allow_redirect = [](std::string_view, std::string_view to) -> Status {
    if (workspace_url_allowed(to)) return {};
    return fail(fmt::format("refused a redirect to {} (only https://, or http:// on this machine, is followed)", to));
  };
  return o;
}

// Nothing is checked here; a bad base or token shows only when control_request runs.
WorkspaceLink make_link(std::string base, std::string token) {
  return WorkspaceLink{std::move(base), std::move(token), http::Client(workspace_agent()), std::nullopt};
}

Result<json::Value> parse_answer(std::string_view text) { return json::parse_value(text); }

Result<json::Value> control_request(const WorkspaceLink& link, std::string_view method, std::string_view path,
                                    const std::optional<json::Value>& body) {
  if (link.token.empty()) return fail(std::string(kNotLinkedText));
  if (token_has_control(link.token)) return fail(std::string(kBadTokenText));
  // The rule is applied to the very string that is sent, not to the base alone.
  const std::string url = strip_trailing_slashes(link.base) + std::string(path);
  if (!workspace_url_allowed(url)) return fail(std::string(kHttpsOnlyText));

  http::Request req;
  req.method = std::string(method);
  req.url = url;
  req.headers = {{"accept", "application/json"},
                 {"authorization", "Bearer " + link.token},
                 {"user-agent", std::string(kWorkspaceUserAgent)}};
  if (body) {
    req.headers.push_back({"Content-Type", "application/json"});
    req.body = json::compact(*body);
  }
  auto answer = link.agent.send(req);
  if (!answer) return fail(fmt::format("Could not reach {}: {}", link.base, answer.error()));

  if (answer->status < 400) {
    // This comes before parsing because a cut body can still be valid JSON: "12" left of "123"
    // would pass as a number.
    if (!answer->read_error.empty()) return fail(unread_success_text(*answer, link.agent.options.max_body));
    auto v = parse_answer(answer->body);
    if (!v) return fail(fmt::format("The workspace returned invalid JSON: {}", v.error()));
    return std::move(*v);
  }
  // Example: status 409 with {"error":"name taken"} gives "name taken (409)".
  const std::string message = error_message(*answer);
  if (message.empty()) return fail(fmt::format("The workspace answered {}.", answer->status));
  return fail(fmt::format("{} ({})", message, answer->status));
}

}  // namespace orv
