#pragma once
// The program's one HTTP/1.1 client: blocking, http and https only, never through a proxy.
// Redirects are followed here, hop by hop, so that the caller can refuse a hop before anything is
// sent to it. Every failure is a text value. `send` connects afresh for each request; a `Client`
// keeps its idle connections for the next request to the same host.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "core/result.hpp"

namespace orv::http {

struct Header {
  std::string name;
  std::string value;
  friend bool operator==(const Header&, const Header&) = default;
};

struct Request {
  std::string method = "GET";
  std::string url;
  // Sent in this order. A `user-agent` header here replaces the client's own.
  std::vector<Header> headers;
  // Absent: no body and no content type. Present (even empty): sent as is, with only the
  // content type the caller put in `headers`.
  std::optional<std::string> body;
};

// What happens to the `authorization` header when a redirect is followed.
enum class RedirectAuth {
  DropOnOtherOrigin,  // kept only while scheme, host and port stay the same
  DropAlways,
};

inline constexpr std::string_view kDefaultUserAgent = "orvelant/0.1.0";
inline constexpr std::size_t kDefaultMaxBody = std::size_t{64} << 20;  // 64 MiB

struct Options {
  std::chrono::milliseconds connect_timeout{30'000};
  // The whole exchange: every hop, connecting, sending and reading the answer.
  std::chrono::milliseconds total_timeout{30'000};
  // Redirects followed at most; one more fails the request.
  int max_redirects = 5;
  // An answer body longer than this stops being read.
  std::size_t max_body = kDefaultMaxBody;
  // Without it, a final answer whose body cannot be read whole (longer than `max_body`, cut
  // short, timed out while it was read) fails the request like one that never came. With it,
  // once the answer's status line and headers have arrived, the answer comes back with them and
  // `read_error` says what went wrong; past `max_body` its body is empty and `body_too_long` set.
  bool answer_unread_body = false;
  std::string user_agent{kDefaultUserAgent};
  RedirectAuth redirect_auth = RedirectAuth::DropOnOtherOrigin;
  // Asked before each hop is followed (absolute URLs); an error refuses the hop and becomes the
  // request's error. Empty: every http or https hop is allowed.
  std::function<Status(std::string_view from, std::string_view to)> allow_redirect;
  // Statuses of 400 and above fail the request (the body is dropped) instead of being answered.
  bool fail_on_error_status = false;
  // The roots a server's certificate must chain to, as PEM text, in place of the built-in list
  // (for a caller with roots of its own, such as a test). Empty: the built-in list. The system's
  // certificate store never widens it: on Linux it is not read; on Windows the system's client
  // keeps its own checks, so a root must be in both the system's store and this list.
  std::string ca_pem;
};

struct Response {
  long status = 0;
  // Of the final answer; names in lower case, in the order received.
  std::vector<Header> headers;
  std::string body;
  bool body_too_long = false;
  // Empty when the body was read whole; else why it was not (see `answer_unread_body`).
  std::string read_error;
  // The URL that gave the final answer.
  std::string url;

  // The first header of that name (any letter case), or null.
  const std::string* header(std::string_view name) const;
};

// The built-in list of trusted roots as PEM text: the public root authorities the program was
// built with, the same on every system.
std::string_view builtin_roots();

// Sends the request over connections of its own, closed when it returns, and waits for the final
// answer within the options' time-outs.
Result<Response> send(const Request& request, const Options& options = {});

// A client with its options and its pool of idle connections: a request reuses a connection that
// an earlier request to the same host left open, instead of connecting again. One request runs
// at a time; a second caller waits for the first. A copy has the same options and a pool of its
// own, empty at first.
class Client {
 public:
  explicit Client(Options settings = {});
  Client(const Client& other);
  Client& operator=(const Client& other);
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  Result<Response> send(const Request& request) const;

  Options options;

 private:
  struct Pool;
  // The system's half of `send`, with the pool's lock held.
  static Result<Response> send_pooled(Pool& pool, const Request& request, const Options& options);
  // The connections are the client's own business, not part of what it is: a const client
  // sends, and its pool changes.
  mutable std::unique_ptr<Pool> pool_;
};

}  // namespace orv::http
