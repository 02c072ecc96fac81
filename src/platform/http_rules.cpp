/*
 * Checks requests and follows redirects without touching the network itself: sending one hop and
 * working out an origin come in as callbacks. send_following validates the request, then
 * alternates between performing a hop and letting follow rewrite it for the next URL, until an
 * answer carries no redirect URL or a step fails.
 */
#include "platform/http_rules.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/text.hpp"

namespace orv::http {

const std::string* Response::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (eq_ignore_ascii_case(h.name, name)) return &h.value;
  }
  return nullptr;
}

namespace rules {

namespace {

bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (c <= 0x20 || c >= 0x7f) return false;
    if (std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

// The explicit length 3 keeps the NUL in the search set; a plain literal would end before it. A
// line break let through could end a header line early and start another.
bool is_safe_value(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

Status check_request(const Request& r) {
  if (!is_token(r.method)) return fail(fmt::format("invalid HTTP method \"{}\"", r.method));
  if (!is_safe_value(r.url)) return fail("invalid URL: it holds a line break or a NUL byte");
  for (const Header& h : r.headers) {
    if (!is_token(h.name)) return fail(fmt::format("invalid header name \"{}\"", h.name));
    if (!is_safe_value(h.value)) return fail(fmt::format("invalid value for header {}", h.name));
  }
  return {};
}

std::string too_long_text(std::size_t max_body) {
  return fmt::format("the answer is longer than the limit of {} bytes", max_body);
}

std::string unread_body_text(bool timed_out, std::string_view said) {
  if (timed_out) return fmt::format("the answer timed out while it was read ({})", said);
  return fmt::format("the answer was cut short ({})", said);
}

bool has_header(const std::vector<Header>& hs, std::string_view name) {
  return std::any_of(hs.begin(), hs.end(), [&](const Header& h) { return eq_ignore_ascii_case(h.name, name); });
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void follow(Hop& hop, long status, std::string next_url, RedirectAuth auth, const std::string& origin_from,
            const std::string& origin_to) {
  // Two origins that could not be parsed are both empty and compare equal, so an empty target
  // counts as another origin and loses the authorization header.
  const bool other_origin = origin_from != origin_to || origin_to.empty();
  // A POST answered with 302 goes on as a GET without its body; a PUT stays a PUT on 302 but
  // becomes a GET on 303. 307 and 308 keep method and body.
  const bool to_get = (status == 303 && hop.method != "HEAD") || ((status == 301 || status == 302) && hop.method == "POST");
  if (to_get) {
    hop.method = "GET";
    hop.body.reset();
  }
  std::erase_if(hop.headers, [&](const Header& h) {
    if (eq_ignore_ascii_case(h.name, "authorization")) return auth == RedirectAuth::DropAlways || other_origin;
    if (to_get) return eq_ignore_ascii_case(h.name, "content-type") || eq_ignore_ascii_case(h.name, "content-length");
    return false;
  });
  hop.url = std::move(next_url);
}

Result<Response> send_following(const Request& request, const Options& options,
                                const std::function<Result<HopAnswer>(const Hop&, Deadline)>& perform,
                                const std::function<std::string(const std::string&)>& origin_of) {
  ORV_TRY(check_request(request));
  // Fixed once before the first hop, so following redirects cannot stretch the total time-out.
  const Deadline deadline = std::chrono::steady_clock::now() + options.total_timeout;
  Hop hop{request.method, request.url, request.headers, request.body};
  for (int redirects = 0;; ++redirects) {
    auto r = perform(hop, deadline);
    if (!r) return std::move(r).take_error();
    if (r->redirect_url.empty()) {
      if (options.fail_on_error_status && r->response.status >= 400) {
        return fail(fmt::format("the server answered with status {}", r->response.status));
      }
      r->response.url = hop.url;
      return std::move(r->response);
    }
    // With a limit of 5, redirects is 0 to 4 for the five that are followed; the sixth redirect
    // answer finds it at 5 and fails.
    if (redirects >= options.max_redirects) {
      return fail(fmt::format("too many redirects (more than {})", options.max_redirects));
    }
    if (options.allow_redirect) ORV_TRY(options.allow_redirect(hop.url, r->redirect_url));
    // Both origins are taken before follow, which overwrites hop.url and consumes the redirect
    // URL.
    const std::string from = origin_of(hop.url), to = origin_of(r->redirect_url);
    follow(hop, r->response.status, std::move(r->redirect_url), options.redirect_auth, from, to);
  }
}

}  // namespace rules
}  // namespace orv::http
