#pragma once
// A minimal HTTP/1.1 server for tests: it listens on a port of 127.0.0.1 (and nowhere
// else), answers through a handler (one request at a time, whichever connection it came on),
// records every request it read, and stops when it is destroyed or when its lifetime runs out,
// whichever comes first. A connection stays open for the client's next request, as servers keep
// them, unless the client or the answer says it closes; it counts the connections it accepted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace orv::standin {

struct HeaderLine {
  std::string name;
  std::string value;
};

struct Request {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<HeaderLine> headers;
  std::string body;
  // Which connection it came on: 1 for the first the server accepted, and so on.
  std::size_t connection = 0;

  // The first header of that name (any letter case), or null.
  const std::string* header(std::string_view name) const;
  bool has_header(std::string_view name) const { return header(name) != nullptr; }
};

struct Reply {
  int status = 200;
  std::vector<HeaderLine> headers;
  std::string body;
  // Waited before anything of the answer is written.
  std::chrono::milliseconds delay{0};
  // False: no Content-Length; the end of the body is the end of the connection.
  bool send_length = true;
  // After the head and the first half of the body, waited before the rest is written: an answer
  // that stalls while it is read.
  std::chrono::milliseconds stall{0};
  // The connection closes after this answer ("Connection: close").
  bool close = false;
};

using Handler = std::function<Reply(const Request&)>;

class HttpServer {
 public:
  static constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;

  // `port` 0 lets the system choose one.
  explicit HttpServer(Handler handler, std::chrono::milliseconds lifetime = std::chrono::seconds(60), int port = 0);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // False when no socket could be opened; the test should fail then.
  bool running() const { return port_ != 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:{port}"
  std::string base_url() const;

  std::vector<Request> requests() const;
  void clear_requests();
  // Connections whose client hung up while their answer was still being held back by its delay:
  // those answers were never sent.
  std::size_t hang_ups() const;
  // Connections accepted so far.
  std::size_t connections() const;
  void stop();

 private:
  void serve();
  // Answers the requests of one connection until it closes.
  void converse(int fd, std::size_t number);
  // One request and its answer; false when the connection is to close.
  bool handle(int fd, std::size_t number, std::string& data);
  // Waits `d` before answering on `fd`; false when the server stopped or the client hung up first.
  bool hold(int fd, std::chrono::milliseconds d);

  Handler handler_;
  std::chrono::steady_clock::time_point end_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::vector<Request> requests_;
  std::size_t hang_ups_ = 0;
  std::size_t connections_ = 0;
  // Held while the handler runs: it answers one request at a time.
  std::mutex handler_mu_;
  std::vector<std::thread> conversations_;  // under mu_
  std::thread thread_;
};

// A loopback port that refuses connections: bound, so nothing else takes it, but never listening.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }
  std::string base_url() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace orv::standin
