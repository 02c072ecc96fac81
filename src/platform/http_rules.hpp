#pragma once
// What the HTTP client checks and decides the same way on every system: which requests may be
// sent, and how a redirect changes the next hop. Included only by the client's files.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/http.hpp"

namespace orv::http::rules {

// A method or a header name that is not an HTTP token, and a URL or header value that could
// start another header or end the head, are refused before anything is sent.
Status check_request(const Request& r);

// How a refused server certificate is described, on every system.
inline constexpr std::string_view kUntrustedCertificate = "the server's certificate does not chain to a trusted root";
inline constexpr std::string_view kCertificateForAnotherName = "the server's certificate is for another name";
inline constexpr std::string_view kCertificateOutOfDate = "the server's certificate has expired or is not yet valid";
inline constexpr std::string_view kCertificateRefused = "the server's certificate was refused";

// Idle connections a client keeps, over all hosts. Requests run one at a time, so a host never
// has more than one.
inline constexpr long kMaxIdleConnections = 100;

// An answer past `max_body` bytes, and one whose head arrived but whose body did not come whole,
// with the HTTP library's own words.
std::string too_long_text(std::size_t max_body);
std::string unread_body_text(bool timed_out, std::string_view said);

bool has_header(const std::vector<Header>& hs, std::string_view name);

// One hop as it is about to be sent.
struct Hop {
  std::string method;
  std::string url;
  std::vector<Header> headers;
  std::optional<std::string> body;
};

bool is_redirect(long status);

// The request as the next hop sends it, per the usual rules for each redirect status. Origins are
// scheme, host and port as the caller's URL parser gives them; an empty one never matches.
void follow(Hop& hop, long status, std::string next_url, RedirectAuth auth, const std::string& origin_from,
            const std::string& origin_to);

// What one hop brought back: the answer, or where it redirects to (absolute, empty when it
// does not).
struct HopAnswer {
  Response response;
  std::string redirect_url;
};
using Deadline = std::chrono::steady_clock::time_point;

// Checks the request, then sends hop after hop through `perform` until an answer that is not
// a redirect, applying the options' redirect rules; `origin_of` gives scheme, host and port of a
// URL (empty when it does not parse).
Result<Response> send_following(const Request& request, const Options& options,
                                const std::function<Result<HopAnswer>(const Hop&, Deadline)>& perform,
                                const std::function<std::string(const std::string&)>& origin_of);

}  // namespace orv::http::rules
