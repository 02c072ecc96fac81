/*
 * Runs a small HTTP/1.1 server on plain sockets, with one thread that accepts and one thread per
 * connection. serve accepts and starts converse, which calls handle until the connection is to
 * close; handle reads one request, records it, calls the handler and writes the reply. mu_ guards
 * the records, the counters and the list of connection threads, while handler_mu_ lets one handler
 * call run at a time. Waiting threads poll in short slices so that they notice stopping_ soon.
 * stop joins the accept thread before the connection threads, so the list cannot grow while it is
 * being emptied.
 */
#include "standin/http_server.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <type_traits>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace orv::standin {

namespace {

// The few places where the two socket interfaces differ.
#ifdef _WIN32
constexpr int kNoSignal = 0;  // a closed peer gives an error here, never a signal
constexpr int kCloseOnExec = 0;
// Adds nothing to the poll mask; hold then notices a hang-up through POLLIN and the peek in
// peer_gone.
constexpr short kPeerHangUp = 0;
constexpr int kShutBoth = SD_BOTH;
void close_socket(int fd) { ::closesocket(static_cast<SOCKET>(fd)); }
int poll_sockets(pollfd* p, int timeout_ms) { return ::WSAPoll(p, 1, timeout_ms); }
// Maps INVALID_SOCKET to -1, so that serve can test for a negative descriptor on both platforms.
int accept_socket(int fd) {
  const SOCKET s = ::accept(static_cast<SOCKET>(fd), nullptr, nullptr);
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}
void set_send_timeout(int fd, int seconds) {
  // Winsock takes this timeout as a count of milliseconds, not as a timeval: 2 seconds become
  // 2000.
  const DWORD ms = static_cast<DWORD>(seconds) * 1000;
  ::setsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}
// Winsock calls fail until WSAStartup has run, so a namespace-scope object runs it during static
// initialisation.
struct SocketsStarted {
  SocketsStarted() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  }
} sockets_started;
#else
// Without this flag, writing to a connection the client has closed would raise SIGPIPE, which by
// default ends the process.
constexpr int kNoSignal = MSG_NOSIGNAL;
// Keeps the socket out of programs the process executes; an inherited copy would keep the port in
// use after this side has closed it.
constexpr int kCloseOnExec = SOCK_CLOEXEC;
constexpr short kPeerHangUp = POLLRDHUP;
constexpr int kShutBoth = SHUT_RDWR;
void close_socket(int fd) { ::close(fd); }
int poll_sockets(pollfd* p, int timeout_ms) { return ::poll(p, 1, timeout_ms); }
int accept_socket(int fd) { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
void set_send_timeout(int fd, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}
#endif

using Clock = std::chrono::steady_clock;

// How long one connection may take to deliver its request.
constexpr auto kReadWindow = std::chrono::seconds(5);

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The size test comes first because std::equal takes its length from `a` alone and would read past
// a shorter `b`.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A socket bound to 127.0.0.1 on `port`, or on one of the system's choosing when it is 0; -1 on
// failure.
int bind_loopback(int& port) {
  const auto raw = ::socket(AF_INET, SOCK_STREAM | kCloseOnExec, 0);
  if (raw == static_cast<std::remove_cv_t<decltype(raw)>>(-1)) return -1;
  const int fd = static_cast<int>(raw);
  // With a fixed port, SO_REUSEADDR lets a new server bind although connections of an earlier one
  // still linger in TIME_WAIT.
  if (port != 0) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof addr;
  // getsockname reads back the port the system picked when 0 was asked for; the caller receives it
  // through `port`.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close_socket(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// Readable with nothing to read is the end of the client's side; bytes sent ahead (a pipelined
// request) are not a hang-up.
bool peer_gone(int fd) {
  // The peek leaves the byte in place for handle to read later. recv would block on a quiet
  // connection, so call this only after poll has reported an event.
  char c;
  const auto n = ::recv(fd, &c, 1, MSG_PEEK);
  return n <= 0;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 413: return "Content Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    // Codes not listed still give a well-formed status line, such as "HTTP/1.1 401 Status";
    // clients go by the number.
    default: return "Status";
  }
}

// Sends in pieces of at most 1 MiB, which keeps the length within int, and goes on after a partial
// send. Failure is not reported to the caller.
void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const auto n = ::send(fd, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)), kNoSignal);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client went away or stopped reading
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The head of the answer; the body follows it as it is.
std::string render_head(const Reply& r, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  // Content-Length is added below from the body's size, so a handler that also puts it in
  // `headers` would send it twice.
  for (const HeaderLine& h : r.headers) out += h.name + ": " + h.value + "\r\n";
  if (r.send_length) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  return out;
}

bool asks_to_close(const Request& req) {
  const std::string* connection = req.header("connection");
  if (!connection) return false;
  std::string value;
  for (char c : *connection) value.push_back(lower(c));
  // A substring test, so that "close" is also found in a list such as "keep-alive, Close".
  return value.find("close") != std::string::npos;
}

// Parses the head (request line and headers, without the blank line) into `req`.
bool parse_head(std::string_view head, Request& req) {
  auto eol = head.find("\r\n");
  std::string_view line = head.substr(0, eol);
  // The first and the last space delimit the target, so "GET /a b HTTP/1.1" gives the target "/a
  // b". With a single space both searches find the same one, and the line is rejected.
  const auto sp1 = line.find(' ');
  const auto sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return false;
  req.method = std::string(line.substr(0, sp1));
  req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  if (line.substr(sp2 + 1).substr(0, 5) != "HTTP/") return false;
  // The last header line has no CRLF after it: eol becomes npos there, the line is still parsed,
  // and then the loop ends.
  while (eol != std::string_view::npos) {
    head.remove_prefix(eol + 2);
    eol = head.find("\r\n");
    line = head.substr(0, eol);
    if (line.empty()) continue;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    req.headers.push_back({std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))});
  }
  return true;
}

}  // namespace

// The pointer leads into `headers`, so it holds only as long as the request lives and its headers
// are not changed.
const std::string* Request::header(std::string_view name) const {
  for (const HeaderLine& h : headers) {
    if (iequals(h.name, name)) return &h.value;
  }
  return nullptr;
}

HttpServer::HttpServer(Handler handler, std::chrono::milliseconds lifetime, int port)
    : handler_(std::move(handler)), end_(Clock::now() + lifetime) {
  // bind_loopback replaces a 0 in the parameter with the real port. port_ is set only once listen
  // has succeeded, so running() stays false after either failure.
  listen_fd_ = bind_loopback(port);
  if (listen_fd_ < 0) return;
  if (::listen(listen_fd_, 16) != 0) {
    close_socket(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  port_ = port;
  thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
  // Repeating an earlier stop does no harm: the accept thread is no longer joinable and the list
  // is empty. The listening socket is closed afterwards because serve uses it until it is joined.
  stop();
  if (listen_fd_ >= 0) close_socket(listen_fd_);
}

std::string HttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<Request> HttpServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

void HttpServer::clear_requests() {
  std::lock_guard lock(mu_);
  requests_.clear();
}

void HttpServer::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Wakes the accept loop at once.
  if (listen_fd_ >= 0) ::shutdown(listen_fd_, kShutBoth);
  if (thread_.joinable()) thread_.join();
  // No conversation starts now; each ends within one poll of seeing the stop.
  std::vector<std::thread> open;
  {
    std::lock_guard lock(mu_);
    open.swap(conversations_);
  }
  // Joined without mu_, because a connection thread may still need that lock to record a request
  // or a hang-up before it can end.
  for (std::thread& t : open) t.join();
}

// Sleeps in polls of up to 20 ms to see a stop or a hang-up early. handle uses it for both the
// delay and the stall, so a hang-up during either is counted; a stop is not.
bool HttpServer::hold(int fd, std::chrono::milliseconds d) {
  const auto until = Clock::now() + d;
  while (Clock::now() < until) {
    if (stopping_.load()) return false;
    pollfd p{};
    p.fd = fd;
    p.events = POLLIN | kPeerHangUp;
    if (poll_sockets(&p, 20) > 0 && (p.revents & (kPeerHangUp | POLLHUP | POLLERR | POLLIN)) && peer_gone(fd)) {
      std::lock_guard lock(mu_);
      ++hang_ups_;
      return false;
    }
  }
  return true;
}

std::size_t HttpServer::hang_ups() const {
  std::lock_guard lock(mu_);
  return hang_ups_;
}

std::size_t HttpServer::connections() const {
  std::lock_guard lock(mu_);
  return connections_;
}

void HttpServer::serve() {
  while (!stopping_ && Clock::now() < end_) {
    pollfd p{};
    p.fd = listen_fd_;
    p.events = POLLIN;
    // The 50 ms limit makes the loop look at stopping_ and end_ again even when no client
    // connects.
    if (poll_sockets(&p, 50) <= 0) continue;
    const int fd = accept_socket(listen_fd_);
    if (fd < 0) continue;
    // The number is given and the thread stored under one lock. The thread stays in the list after
    // its connection has ended, until stop joins it.
    std::lock_guard lock(mu_);
    const std::size_t number = ++connections_;
    conversations_.emplace_back([this, fd, number] { converse(fd, number); });
  }
}

void HttpServer::converse(int fd, std::size_t number) {
  // Bounds how long a client that has stopped reading can block a send, and so how long stop may
  // wait for this thread.
  set_send_timeout(fd, 2);
  std::string data;  // what the client sent beyond the request being answered
  while (handle(fd, number, data)) {
  }
  close_socket(fd);
}

bool HttpServer::handle(int fd, std::size_t number, std::string& data) {
  // A kept connection may stay idle until the server stops; once a request has begun, it has
  // the read window to arrive whole.
  std::optional<Clock::time_point> read_end;
  std::size_t head_end = std::string::npos;
  std::size_t need = 0;  // total bytes of head and body, once the head is known
  Request req;
  Reply reply;
  bool bad = false;
  for (;;) {
    // The head is parsed once; later rounds only wait for `data` to reach `need` bytes.
    if (head_end == std::string::npos) {
      head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        if (!parse_head(std::string_view(data).substr(0, head_end), req)) {
          bad = true;
          reply = Reply{400, {}, "bad request\n"};
          break;
        }
        std::size_t length = 0;
        if (const std::string* te = req.header("transfer-encoding"); te && !iequals(*te, "identity")) {
          bad = true;
          reply = Reply{501, {}, "chunked bodies are not supported\n"};
          break;
        }
        if (const std::string* cl = req.header("content-length")) length = std::strtoull(cl->c_str(), nullptr, 10);
        // The 4 is the blank line's CRLF CRLF. For "POST /a HTTP/1.1", "Content-Length: 5" and the
        // body "hello", head_end is 35 and need is 44, so the body starts at byte 39.
        need = head_end + 4 + length;
        if (need > kMaxRequestBytes) {
          bad = true;
          reply = Reply{413, {}, "request too large\n"};
          break;
        }
      }
    }
    if (head_end != std::string::npos && data.size() >= need) break;
    // Limits a head that never ends: until its blank line arrives, need is 0 and the check above
    // cannot apply.
    if (data.size() > kMaxRequestBytes) {
      bad = true;
      reply = Reply{413, {}, "request too large\n"};
      break;
    }
    // Set once, at the first byte seen, so a client that sends slowly cannot extend its window. It
    // never reaches past the server's own lifetime.
    if (!data.empty() && !read_end) read_end = std::min(Clock::now() + kReadWindow, end_);
    const auto until = read_end ? *read_end : end_;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || stopping_) return false;
    pollfd p{};
    p.fd = fd;
    p.events = POLLIN;
    if (poll_sockets(&p, static_cast<int>(std::min<long long>(left, 50))) <= 0) continue;
    char buf[16384];
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // closed before a whole request arrived, or between requests
    data.append(buf, static_cast<std::size_t>(n));
  }
  if (!bad) {
    req.body = data.substr(head_end + 4, need - head_end - 4);
    req.connection = number;
    // Removes just this request. Bytes of a pipelined one stay in `data`, and the next call of
    // handle may answer it without reading from the socket.
    data.erase(0, need);
    {
      std::lock_guard lock(mu_);
      // Recorded before waiting for the handler, so requests() shows it while another call is
      // still running. Malformed, chunked and oversized requests are answered without being
      // recorded.
      requests_.push_back(req);
    }
    // Released at the end of this block, before any delay or write, so a slow answer does not hold
    // up other connections. A handler must not wait for another request to this same server, which
    // would need this lock.
    std::lock_guard one_at_a_time(handler_mu_);
    reply = handler_(req);
  }
  // Without a length the body ends with the connection.
  const bool close = bad || reply.close || !reply.send_length || asks_to_close(req);
  // On false nothing has been written, and converse closes the connection.
  if (reply.delay.count() > 0 && !hold(fd, reply.delay)) return false;
  const std::string head = render_head(reply, close);
  if (reply.stall.count() > 0) {
    // Rounds down: a body of 5 bytes goes out as 2 and then 3, while the head already announces
    // all 5 if it sends a length.
    const std::size_t half = reply.body.size() / 2;
    write_all(fd, head + reply.body.substr(0, half));
    if (!hold(fd, reply.stall)) return false;
    write_all(fd, std::string_view(reply.body).substr(half));
  } else {
    write_all(fd, head + reply.body);
  }
  return !close;
}

// port_ starts at 0, so the system chooses the port; if binding fails, fd_ is -1 and there is
// nothing to close.
RefusingPort::RefusingPort() { fd_ = bind_loopback(port_); }

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) close_socket(fd_);
}

std::string RefusingPort::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace orv::standin
