// A stand-in for the classifier service's executable, started without arguments like the real
// one. OVIX_STANDIN picks what it does:
//   idle (or unset)  print one line with its pid, then wait for a signal
//   lines            print "first line" CR LF, "second line" LF, "third line" without an end, exit 0
//   invalid          print a line with bytes that are not UTF-8 and a 20 KiB line, exit 0
//   exit:N           exit at once with code N
//   ignore-term      ignore SIGTERM, print one line with its pid, wait for SIGKILL
//   echo             copy standard input to standard output; at its end say so on standard
//                    error and exit 0
//   serve            answer POST /v1/systemone at ORVELANT_OVIX_URL (http://127.0.0.1:PORT)
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "standin/classifier.hpp"

namespace {

void put(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void wait_for_signals() {
  while (true) ::pause();
}

int serve() {
  const char* url = std::getenv("ORVELANT_OVIX_URL");
  const std::string_view prefix = "http://127.0.0.1:";
  if (!url || std::string_view(url).substr(0, prefix.size()) != prefix) {
    put(2, "ovix-serve stand-in: ORVELANT_OVIX_URL must be http://127.0.0.1:PORT\n");
    return 2;
  }
  const int port = std::atoi(url + prefix.size());
  orv::standin::HttpServer server(
      [](const orv::standin::Request& r) {
        if (r.method != "POST" || r.target != "/v1/systemone") return orv::standin::Reply{404, {}, "not found\n"};
        return orv::standin::strict_answer();
      },
      std::chrono::hours(1), port);
  if (!server.running()) {
    put(2, "ovix-serve stand-in: could not listen\n");
    return 3;
  }
  put(1, "ovix-serve stand-in listening, pid " + std::to_string(::getpid()) + "\n");
  wait_for_signals();
}

}  // namespace

int main() {
  const char* env = std::getenv("OVIX_STANDIN");
  const std::string mode = env ? env : "idle";

  if (mode == "idle") {
    put(1, "ovix-serve stand-in ready, pid " + std::to_string(::getpid()) + "\n");
    wait_for_signals();
  }
  if (mode == "lines") {
    put(1, "first line\r\n");
    put(1, "second line\n");
    put(1, "third line");
    return 0;
  }
  if (mode == "invalid") {
    put(1, "bad \xff\xfe bytes \xe2\x82\n");
    put(1, std::string(20 * 1024, 'x') + "\n");
    put(1, "after\n");
    return 0;
  }
  if (mode.rfind("exit:", 0) == 0) return std::atoi(mode.c_str() + 5);
  if (mode == "ignore-term") {
    ::signal(SIGTERM, SIG_IGN);
    put(1, "ovix-serve stand-in ignoring SIGTERM, pid " + std::to_string(::getpid()) + "\n");
    wait_for_signals();
  }
  if (mode == "echo") {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(0, buf, sizeof buf)) > 0) put(1, std::string_view(buf, static_cast<std::size_t>(n)));
    put(2, "standard input ended\n");
    return 0;
  }
  if (mode == "serve") return serve();
  put(2, "ovix-serve stand-in: unknown OVIX_STANDIN mode\n");
  return 2;
}
