#pragma once
// A minimal HTTP/1.1 server for tests: it listens on a port of 127.0.0.1 (and nowhere
// else), answers one connection at a time through a handler, records every request it read, and
// stops when it is destroyed or when its lifetime runs out, whichever comes first. Each answer
// closes its connection.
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
  void stop();

 private:
  void serve();
  void handle(int fd);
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
